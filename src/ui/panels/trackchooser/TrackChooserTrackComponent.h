#pragma once

#include "ui/views/OverviewPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace harlune
{

class MainComponent;
class TrackChooser;

/** One row of the track switcher: the track's overview in a dark frame, a tab with the track's
    name in its colour, the badges of its track key and the reference toggle. Hovering the
    overview previews the track, a click selects it, and in the custom order the handle at the
    left edge drags the row to a new place.

    The row keeps the track's switcher state: its number (place in the custom order), when it
    was last used, and the reference toggle; the shortcut index is the layout's.

    Threads: message thread only. */
class TrackChooserTrackComponent : public juce::Component,
                                   private OverviewEditor
{
public:
    static constexpr int handleWidth = 22;
    static constexpr int toggleZone = 24;

    /** The row of a track numbered number (-1 for none): last used starts at 131072 - number. */
    TrackChooserTrackComponent (TrackChooser& chooser, MainComponent& editor, int32_t number);
    ~TrackChooserTrackComponent() override;

    MainComponent& getEditor() const noexcept { return editor; }
    OverviewPanel& getOverview() noexcept { return overview; }
    juce::ToggleButton& getReferenceToggle() noexcept { return referenceToggle; }

    int32_t number;
    int64_t lastUsed;
    int shortcutIndex = -1;
    juce::String name;
    juce::uint32 colour = 0;

    bool isDragging() const noexcept { return dragging; }
    bool isHoveringOverview() const noexcept { return hoverOverview; }
    bool isHoveringHandle() const noexcept { return hoverHandle; }
    /** The text of the row's track key as its badge shows it ("F3", "7"); empty without a key. */
    juce::String getShortcutText() const;
    /** The badge width for a badge text (at least 27, 30 for two or more characters, wider when
        the text needs it). */
    static int badgeWidthFor (const juce::String& text);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    // OverviewEditor
    RecordingLevels getRecordingLevels() const override;

    bool isCustomOrder() const;
    void referenceToggleClicked();
    void paintHandle (juce::Graphics& g);
    void paintOverviewFrame (juce::Graphics& g);

    TrackChooser& chooser;
    MainComponent& editor;
    OverviewPanel overview;
    juce::ToggleButton referenceToggle;
    bool hoverOverview = false, hoverHandle = false, dragging = false;
    juce::Point<int> mouseDownPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackChooserTrackComponent)
};

} // namespace harlune
