/*
 * Links an editor to the other editors of its document, for the track switcher, reference tracks
 * and timeline companions. Switcher queries go to the one shared TrackSwitcher and pass the
 * document key, which is how it tells documents apart. The key comes from the host binding or from
 * the time map, depending on the session. Standalone sessions get empty lists of reference tracks
 * and companions.
 */
#include "ui/editor/MainComponent.h"

#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

uint64_t MainComponent::getDocumentKey() const
{
    return session.isHostBound() ? hostBinding->getDocumentKey() : getTimeMapKey();
}

juce::String MainComponent::getTrackSwitchShortcutLabel() const
{
    return TrackSwitcher::get().getShortcutTypeLabel (getDocumentKey());
}

bool MainComponent::hasTrackSwitcherTracks()
{
    return TrackSwitcher::get().hasRows (getDocumentKey());
}

void MainComponent::showTrackSwitcher()
{
    // The track panel's switcher button: the switcher opens over the plug-in window that shows
    // this editor.
    if (auto* window = dynamic_cast<PluginWindow*> (getParentComponent()))
        TrackSwitcher::get().show (getDocumentKey(), window->getWindowComponent(), true);
}

// True only when this document's switcher is open and owned by this editor's direct parent. An
// editor without a parent gives false.
bool MainComponent::isTrackSwitcherShownOverEditor() const
{
    auto* window = getParentComponent();
    auto& switcher = TrackSwitcher::get();
    const auto key = getDocumentKey();
    return window != nullptr && switcher.isShown (key) && switcher.isOwnedBy (key, *window);
}

bool MainComponent::isMouseButtonDownOnAnyTrackSwitcher() const
{
    return TrackSwitcher::get().isRowMouseDown();
}

std::vector<TrackPanelEditor*> MainComponent::getReferenceTracks (int& colourMode)
{
    // The standalone program has no track switcher: the caller's colour mode stands.
    if (session.isStandaloneSession())
        return {};

    auto& switcher = TrackSwitcher::get();
    const auto key = getDocumentKey();
    // Overwrites the caller's colour mode even when the list comes back empty.
    colourMode = switcher.getRefTrackColorType (key);
    std::vector<TrackPanelEditor*> result;
    for (auto* editor : switcher.getReferenceRows (key))
        if (editor != this)
            result.push_back (editor);
    return result;
}

void MainComponent::moveToReferenceTrack (TrackPanelEditor& other)
{
    auto* target = dynamic_cast<MainComponent*> (&other);
    if (target == nullptr || target == this)
        return;
    // Climbs through all ancestors, so the editor may be nested deeper than a direct child. The
    // nearest plug-in window takes the move and ends the search; without one nothing happens.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<PluginWindow*> (parent))
        {
            window->moveTrackToThisEditor (target, true);
            return;
        }
}

std::vector<const Arrangement*> MainComponent::getTimelineCompanions()
{
    std::vector<const Arrangement*> companions;
    if (session.isHostBound())
    {
        // The binding's list is taken without comparing keys; only this editor is left out. The
        // pointers returned are borrowed from the other editors and must not outlive them.
        for (auto* editor : hostBinding->getDocumentEditors())
            if (editor != this)
                companions.push_back (&editor->getArrangement());
        return companions;
    }
    auto* manager = MainComponentManager::getInstance();
    if (session.isStandaloneSession() || manager == nullptr)
        return companions;
    const auto key = getDocumentKey();
    // The manager's list can hold editors of other documents, so each must be an own-track session
    // with the same key.
    for (auto* editor : manager->getEditors())
        if (editor != this && editor->getSession().getHosting() == SessionHosting::ownTrack
            && editor->getDocumentKey() == key)
            companions.push_back (&editor->getArrangement());
    return companions;
}

} // namespace harlune
