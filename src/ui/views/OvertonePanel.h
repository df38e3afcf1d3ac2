#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace harlune
{

class TrackPanel;

/** The strip below the track panel meant for an overtone picture: 400 pixels high, with the track
    panel's x and width, and moving the track panel along when it is scrolled sideways. Nothing
    produces the picture yet: the worker thread returns at once and the image stays null, so the
    panel paints nothing and the editor keeps its viewport hidden. What it offers a producer: the
    worker thread, restarted whenever the panel is resized while showing; the image lock that
    paint takes; handleAsyncUpdate, which repaints on the message thread.

    Threads: the message thread runs everything but run(), which runs on the panel's own thread;
    paint reads the image under imageLock, and a producer must write it under the same lock. */
class OvertonePanel : public juce::Component,
                      public juce::ComponentListener,
                      public juce::ChangeBroadcaster,
                      public juce::Thread,
                      public juce::AsyncUpdater
{
public:
    static constexpr int height = 400;

    /** Follows the track panel's moves and resizes. */
    explicit OvertonePanel (TrackPanel& trackPanel);
    ~OvertonePanel() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** Restarts the worker thread: stopped (waiting for it), then started again when showing. */
    void resized() override;
    /** Moves the track panel to the panel's x. */
    void moved() override;

    /** The track panel moved or was resized: its x and width, the panel's own y, height 400. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void run() override {}
    void handleAsyncUpdate() override { repaint(); }

    /** The displayed frequency range in Hz (the frequency ruler's scale). Nothing sets it yet. */
    float getLowFrequency() const noexcept { return lowFrequency; }
    float getHighFrequency() const noexcept { return highFrequency; }

    const std::set<int>& getSelectedIndices() const noexcept { return selectedIndices; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }

private:
    friend struct OvertonePanelProbe;

    TrackPanel& trackPanel;
    juce::Image overtoneImage;
    juce::CriticalSection imageLock;
    int hoveredIndex = -1;
    std::set<int> selectedIndices;
    float lowFrequency = 0.0f, highFrequency = 8000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvertonePanel)
};

} // namespace harlune
