#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/SmallLookAndFeels.h"

#include <memory>

namespace harlune
{

/** A small floating panel with a caption and a progress bar bound to a progress value that its
    owner keeps and updates (0..1; below 0 the bar is indeterminate and shows the second text).
    The owner adds it
    to a parent, shows it while the work runs and hides or destroys it afterwards; the value must
    outlive the panel. The bar is shown only while the panel is visible in a parent: a shown bar
    runs the framework's animation timer, which a panel kept for later would run for nothing.
    Message thread only.
*/
class ProgressPanel : public juce::Component
{
public:
    ProgressPanel (double& progress, const juce::String& caption, const juce::String& secondText);
    ~ProgressPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    const juce::String& getSecondText() const noexcept  { return secondText; }
    juce::Label& getCaption() noexcept                   { return caption; }
    juce::ProgressBar& getBar() noexcept                 { return *bar; }

private:
    void updateBarVisibility();

    ProgressBarLookAndFeel barLookAndFeel;   // shows the second text while the bar is indeterminate
    juce::String secondText;
    juce::DropShadower shadower;
    juce::Label caption;
    std::unique_ptr<juce::ProgressBar> bar;

    JUCE_DECLARE_NON_COPYABLE (ProgressPanel)
};

} // namespace harlune
