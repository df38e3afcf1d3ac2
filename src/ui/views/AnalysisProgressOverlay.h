#pragma once

#include "analysis/AnalysisProgress.h"
#include "ui/views/ProgressPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

/** One editor's analysis progress overlay: a `ProgressPanel` titled "Detecting Notes..." with
    the waiting text "Waiting...", centred over the editor, above a blocker that covers the whole
    editor so that it takes no mouse input while its analyses run. The pitch-track task publishes
    the editor's progress to it (`PitchTrackTask` is built with `create` as its display factory).

    Threads: message thread only. */
class AnalysisProgressOverlay final : public AnalysisProgressDisplay
{
public:
    explicit AnalysisProgressOverlay (juce::Component& editorComponent);
    ~AnalysisProgressOverlay() override;

    /** The overlay of an editor that is a component; none for one that is not. */
    static std::unique_ptr<AnalysisProgressDisplay> create (AnalysisEditor& editor);

    /** Sets the bar, centres the panel on the editor and lays panel and blocker over it; brings
        the panel to the front once per showing, when the editor is on screen. */
    void showProgress (double value) override;

    /** Takes panel and blocker off the editor (those that are its children). */
    void hideProgress() override;

    double getProgress() const noexcept { return progress; }
    ProgressPanel& getPanel() noexcept { return panel; }
    juce::Component& getBlocker() noexcept { return blocker; }

private:
    juce::Component& editor;
    double progress = 0.0;          // what the bar shows: 0..1, or -1 for indeterminate
    bool raised = false;            // the panel was brought to the front in this showing
    ProgressPanel panel { progress, "Detecting Notes...", "Waiting..." };
    juce::Component blocker;

    JUCE_DECLARE_NON_COPYABLE (AnalysisProgressOverlay)
};

} // namespace harlune
