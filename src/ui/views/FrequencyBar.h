#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

class OvertonePanel;

/** The 36-pixel kilohertz scale left of the overtone panel: a label and a line for every whole
    kilohertz of the frequency range the panel displays. It has the overtone panel's y and height.

    Threads: message thread only. */
class FrequencyBar : public juce::Component,
                     public juce::ComponentListener,
                     public juce::ChangeListener
{
public:
    static constexpr int width = 36;

    /** Follows the overtone panel's moves and resizes and listens to its change messages. */
    explicit FrequencyBar (OvertonePanel& overtonePanel);
    ~FrequencyBar() override;

    void paint (juce::Graphics& g) override;
    /** (0, panel y, 36, panel height). */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    OvertonePanel& overtonePanel;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyBar)
};

} // namespace harlune
