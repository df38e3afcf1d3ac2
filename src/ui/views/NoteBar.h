#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace harlune
{

class TrackPanel;

/** The 36-pixel column left of the track panel that names the pitch of every semitone row: one
    label (note name and octave) and one separator line per row, labels outside the chosen scale
    greyed, and a highlight on the row of the note being dragged. It has the track panel's y and
    height, so it scrolls with it, and it forwards the wheel to the panel's viewport as vertical
    scrolling only.

    Threads: message thread only. */
class NoteBar : public juce::Component,
                public juce::ComponentListener,
                public juce::ChangeListener
{
public:
    static constexpr int width = 36;

    /** Listens to the track panel's moves and resizes and to its drag-pitch broadcaster. */
    NoteBar (TrackPanel& trackPanel, juce::Viewport& trackViewport);
    ~NoteBar() override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    /** Follows the track panel: (0, panel y, 36, panel height). */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    /** The lowest and highest pitch whose row a paint of [top, top + height) draws (panel
        coordinates), as the track panel finds them; the first is above the second when none. */
    static std::pair<int, int> paintedRows (int lowestPitch, int highestPitch, float pixelsPerSemitone, int top, int height);
    /** The label font's height: 9.5 up to 20 pixels per semitone, 11.5 above. */
    static float labelFontHeight (float pixelsPerSemitone) noexcept { return pixelsPerSemitone > 20.0f ? 11.5f : 9.5f; }

private:
    TrackPanel& trackPanel;
    juce::Viewport& viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteBar)
};

} // namespace harlune
