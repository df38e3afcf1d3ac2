// The time bar's edits of the covered-range list, and the child windows of the editor.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"

#include <algorithm>

namespace harlune
{

void MainComponent::moveProcessingRegionBound (int index, bool moveStart, bool commit, float t)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The inner max keeps the upper bound from falling below 0 when the timeline length is
    // negative. On a 10 second timeline a t of 12 becomes 10.
    t = juce::jlimit (0.0f, std::max (0.0f, trackPanel->timelineLength), t);
    session.moveProcessingRegionBound (index, moveStart, commit, t);
    trackPanel->repaint();
}

void MainComponent::cutProcessingRegion (bool commit, float start, float end)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    session.cutProcessingRegion (commit, start, end);
    // An uncommitted cut goes to the session alone; the panel and the ruler are redrawn once it is
    // committed.
    if (commit)
    {
        trackPanel->repaint();
        timeRuler->getComponent().repaint();
    }
}

void MainComponent::closeChildWindow (juce::Component* child, int result)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (child == nullptr)
        return;
    if (child->isCurrentlyModal (false))
        child->exitModalState (result);
    removeChildComponent (child);
    // Must come before the delete, since the cast reads the live object.
    infoWindows.erase (dynamic_cast<InfoWindow*> (child));
    // Only a child listed in ownedOverlays is deleted here; for others this just detaches them.
    if (ownedOverlays.erase (child) != 0)
        delete child;
}

} // namespace harlune
