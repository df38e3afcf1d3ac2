#pragma once

#include "dsp/ExportTask.h"
#include "ui/views/ProgressPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The export's progress panel ("Export...", no indeterminate text) shown modal over the editor:
    what the editor's panel factory hands the export task. Message thread only. */
class ExportProgressOverlay final : public ExportProgressView
{
public:
    ExportProgressOverlay (juce::Component& editor, double& progress);
    ~ExportProgressOverlay() override;

    bool isShowingModal() const override;
    void show() override;
    void close() override;

    ProgressPanel& getPanel() noexcept { return panel; }

private:
    juce::Component& editor;
    ProgressPanel panel;
};

} // namespace harlune
