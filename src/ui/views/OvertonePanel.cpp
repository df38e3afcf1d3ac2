/*
 * Keeps the overtone pane aligned sideways with the track panel, restarts its worker thread when
 * its size changes, and draws the finished image. Horizontal position is passed both ways between
 * the two panels; this settles because setting unchanged bounds triggers no further callback.
 */
#include "ui/views/OvertonePanel.h"

#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

OvertonePanel::OvertonePanel (TrackPanel& panel)
    : juce::Thread ({}), trackPanel (panel)
{
    trackPanel.addComponentListener (this);
}

OvertonePanel::~OvertonePanel()
{
    trackPanel.removeComponentListener (this);
    cancelPendingUpdate();
    // Waits without a time limit, so the thread is finished before the members it may use are
    // destroyed.
    stopThread (-1);
}

void OvertonePanel::componentMovedOrResized (juce::Component& component, bool, bool)
{
    setBounds (component.getX(), getY(), component.getWidth(), height);
    repaint();
}

void OvertonePanel::moved()
{
    // Scrolling the panel's viewport sideways scrolls the track panel with it.
    trackPanel.setBounds (trackPanel.getBounds().withX (getX()));
}

void OvertonePanel::resized()
{
    // The old run must end first, because startThread does nothing while a thread is running.
    stopThread (-1);
    if (isShowing())
        startThread();
}

void OvertonePanel::paint (juce::Graphics& g)
{
    // No background: without an image the panel is transparent.
    const juce::ScopedLock sl (imageLock);
    if (overtoneImage.isValid())
        g.drawImageAt (overtoneImage, 0, 0);
}

void OvertonePanel::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void OvertonePanel::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the right button clears the whole selection; other buttons only repaint.
    if (e.mods.isRightButtonDown())
        selectedIndices.clear();
    repaint();
}

} // namespace harlune
