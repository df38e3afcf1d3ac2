#pragma once

#include "ui/editor/EditorPanels.h"
#include "ui/views/VoicePanel.h"
#include "ui/widgets/HarmonyButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace harlune
{

class MainComponent;
class TrackPanel;

/** The harmony voices of one document: one VoicePanel strip per voice, each with a delete
    button at its left, column headers above and an add button below the last strip. Adding or
    deleting a voice, and every finished change of a strip's slider or pitch menu, is one undo
    step (id -1).

    Threads: message thread. The strip list, the editor's harmony voice count and the editor's
    render resources change together under the document lock; the render step holds that lock
    while it reads getNumVoices and getVoiceSettings on a processing thread, so it never sees a
    strip list and a voice count that disagree. The undo steps are pushed outside the lock. */
class HarmonizerPanel : public juce::Component,
                        public juce::Button::Listener,
                        public HarmonyPanel,
                        private juce::ComponentListener
{
public:
    HarmonizerPanel (TrackPanel& trackPanel, MainComponent& editor, juce::Viewport& viewport,
                     juce::CriticalSection& documentLock);
    ~HarmonizerPanel() override;

    /** Appends a voice with default settings; withUndoStep records it (kind 14). */
    void addVoice (bool withUndoStep);
    /** Puts a voice with default settings at the index (clamped to the strips; later voices move
        down and their delete buttons are renumbered) without an undo step, and scrolls it into
        view: undo of a deleted voice and redo of an added one put the voice back where it was. */
    void insertVoice (int index) override;
    /** Deletes the voice at the index without an undo step (an index without a strip changes
        nothing): undo of an added voice and redo of a deleted one. */
    void removeVoice (int index) override;
    /** A delete button's click deletes its voice with an undo step (kind 15, its five values);
        with no button the last voice goes without one. */
    void buttonClicked (juce::Button* button) override;
    /** Records a finished change of one control of a strip (kinds 16 to 20: old and new value);
        a strip that is no longer listed is ignored. */
    void pushVoiceChange (VoicePanel* strip, int control, float oldValue, float newValue);

    const std::vector<VoicePanel*>& getStrips() const noexcept { return stripPointers; }
    VoiceMinusButton& getDeleteButton (int voice) { return *deleteButtons[(size_t) voice]; }
    VoicePlusButton& getAddButton() noexcept { return addButton; }

    // HarmonyPanel
    juce::Component& getComponent() override { return *this; }
    void addVoice (int flags) override { addVoice (flags != 0); }
    void removeLastVoice() override { buttonClicked (nullptr); }
    int getNumVoices() const override;
    VoiceSettings getVoiceSettings (int voice) const override;
    void setVoiceSettings (int voice, const VoiceSettings& settings) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The panel's size after a voice came or went, or its viewport was resized, then its
        layout: the viewport's width, and at least the viewport's height. */
    void updateSize();
    /** Makes a strip and its delete button and puts both at the index under the document lock;
        returns the index taken. */
    int makeVoiceAt (int index);
    /** Takes strip i and its delete button out under the document lock and renumbers the rest. */
    void eraseVoice (int i);
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    /** Sets the editor's voice count to the strip count and rebuilds its render resources. The
        caller holds the document lock. */
    void voicesChanged();

    TrackPanel& trackPanel;
    MainComponent& editor;
    juce::Viewport& viewport;
    juce::CriticalSection& documentLock;

    std::vector<std::unique_ptr<VoicePanel>> strips;   // under the document lock
    std::vector<VoicePanel*> stripPointers;            // the same, for the strips' solo action
    VoicePlusButton addButton;
    std::vector<std::unique_ptr<VoiceMinusButton>> deleteButtons;
    std::array<juce::Label, 5> columnLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonizerPanel)
};

} // namespace harlune
