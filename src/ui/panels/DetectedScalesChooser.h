#pragma once

#include "analysis/ScaleDetection.h"
#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace harlune
{

/** What the scale choosers (the detected-scales popup and the scale combo boxes' menus) need of
    their side bar: the scale preview, the scale controls and their apply step, the detected
    candidates, and the button that opens the popup with the time it was last closed.

    Threads: message thread only. */
class ScaleChooserOwner
{
public:
    virtual ~ScaleChooserOwner() = default;

    /** The side bar itself (the popup is shown as its child) and its editor. */
    virtual juce::Component& getSideBarComponent() = 0;
    virtual juce::Component& getEditorComponent() = 0;
    /** The clock of the popup's close time and reopen guard. */
    virtual const Clock& getClock() const = 0;

    /** Shows a scale on the track panel: -2 in either place keeps the side bar's choice there;
        -1 in either place shows the side bar's committed scale again. */
    virtual void setScale (int32_t root, int32_t scaleIndex) = 0;
    /** Applies the scale controls to the track panel (marking the document changed, storing
        the project properties as asked). */
    virtual void updateScaleControls (bool markChanged, bool writeProperties) = 0;

    /** The root box (1 "-", 2 to 13 "C" to "B"), the scale box (1 "-", 2 up the scale list) and
        the "Scale" toggle. */
    virtual juce::ComboBox& getScaleNoteComboBox() = 0;
    virtual juce::ComboBox& getScaleComboBox() = 0;
    virtual juce::Button& getScaleButton() = 0;

    /** The analysis's candidates, best first. */
    virtual const std::vector<ScaleCandidate>& getDetectedScales() const = 0;
    /** "Show Detected Scales" and the time (milliseconds) at which its popup was last closed. */
    virtual juce::Button& getShowDetectedScalesButton() = 0;
    virtual int64_t getDetectedScalesClosedAt() const = 0;
    virtual void setDetectedScalesClosedAt (int64_t milliseconds) = 0;
};

class DetectedScalesChooser;

/** The list of the detected-scales popup: one row per candidate, "<note> - <scale name>" and its
    score in percent. Hovering a row or reaching it with the arrow keys previews its scale on the
    track panel; a click or Return chooses it.

    Threads: message thread only. */
class DetectedScalesChooserComponent : public juce::Component
{
public:
    DetectedScalesChooserComponent (DetectedScalesChooser& popup, ScaleChooserOwner& sideBar);

    /** Copies the candidates and builds their texts. */
    void setCandidates (const std::vector<ScaleCandidate>& newCandidates);

    const std::vector<juce::String>& getNames() const noexcept { return names; }
    const std::vector<juce::String>& getScores() const noexcept { return scores; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    int getRowHeight() const noexcept { return rowHeight; }
    /** The row at a height in the list: the top margin counts as row 0. */
    int rowAt (int y) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    bool isValidRow (int row) const noexcept { return row >= 0 && row < (int) candidates.size(); }
    /** Previews the hovered row's scale, or shows the committed one when no row is hovered. */
    void previewHoveredRow();
    void chooseHoveredRow();

    DetectedScalesChooser& popup;
    ScaleChooserOwner& sideBar;
    std::vector<ScaleCandidate> candidates;
    std::vector<juce::String> names, scores;
    int hoveredRow = -1;
    const int rowHeight = 18;
    juce::Font font { juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectedScalesChooserComponent)
};

/** The popup under "Show Detected Scales": a frame and a viewport over the candidate list, modal
    while open. A click outside, Escape or a choice closes it; closing shows the side bar's scale
    again (a choice has set it first and marks the document changed).

    Threads: message thread only. */
class DetectedScalesChooser : public juce::Component
{
public:
    explicit DetectedScalesChooser (ScaleChooserOwner& sideBar);
    ~DetectedScalesChooser() override;

    /** The handler of "Show Detected Scales": unless the button is on or the popup closed less
        than 301 ms ago, fills the list, sizes the popup below the button within the editor less
        20 px and shows it modally with the focus. */
    void open();
    /** Leaves the modal state and the side bar, records the close time, applies the scale
        controls (marking the document changed after a choice) and turns the button off. */
    void close (bool afterChoice);

    DetectedScalesChooserComponent& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    ScaleChooserOwner& sideBar;
    juce::Viewport viewport;
    DetectedScalesChooserComponent list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectedScalesChooser)
};

} // namespace harlune
