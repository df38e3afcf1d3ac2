/*
 * Sets the editor's changed flag first, then tells at most one owner: a bound host document ends
 * the call, so the plug-in instance is asked for only without one.
 */
#include "session/DocumentChanges.h"

namespace harlune
{

void markDocumentChanged (DocumentChangeEditor& editor, int32_t trackId, bool sendNow)
{
    editor.setDocumentChangedFlag();

    if (auto* host = editor.getHostDocument())
    {
        // A track with no bound source falls through to a wider notice.
        if (! host->notifyTrackSourceChanged (trackId, trackContentUnchangedFlags))
        {
            if (host->hostTakesOnlyRecordedChanges())
            {
                host->recordChangeDue();
                // Id -2 also notifies here; any other id, -1 included, leaves just the recorded
                // change.
                if (trackId == everySourceTrack)
                    host->notifyEverySourcesModifications (HostContentUnchanged::everythingChanged);
            }
            else
            {
                host->notifyAllModificationsChanged (HostContentUnchanged::everythingChanged);
            }
        }
        if (sendNow)
            host->sendPendingNotifications();
        return;
    }

    if (auto* plugin = editor.getPluginInstance())
    {
        auto* marker = plugin->getChangeMarker();
        if (plugin->isStandaloneWrapper() && marker != nullptr)
        {
            // 0.0 becomes 1.0 and 0.5 or more becomes 0.0, so the value sent always differs from
            // the current one.
            const float flipped = marker->getValue() < 0.5f ? 1.0f : 0.0f;
            marker->setValueNotifyingHost (flipped);
            plugin->rememberChangeMarker (flipped);
        }
        else
        {
            plugin->notifyProcessorChanged();
        }
    }
}

} // namespace harlune
