#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace harlune
{

class TrackPanel;

/** One row of the clip-order menu: a clip of the track's overlapping clips, by its name. It draws
    itself as an ordinary menu item. While the pointer is over it the track panel shows its clip
    on top; leaving it puts the order back as the menu found it. A click closes the whole menu
    (from a sub-menu too) with the row's item.

    The framework's highlight setter of custom rows cannot be overridden, so the row follows the
    pointer itself (mouseEnter, mouseExit), which is how the menu highlights it by mouse.

    Threads: message thread only. */
class ClipOrderMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ClipOrderMenuItem (TrackPanel& panel, int32_t clipId, const juce::String& clipName);

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    /** Stores the highlight and repaints; on, the panel shows the row's clip on top, off, it puts
        the order back. */
    void setRowHighlighted (bool highlighted);

    TrackPanel& panel;
    const int32_t clipId;
    const juce::String clipName;
};

} // namespace harlune
