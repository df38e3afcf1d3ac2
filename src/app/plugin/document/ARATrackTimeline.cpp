// ARATrack: what the track's editor asks of the document's timeline: the beat grid of the
// track's musical context, and the other tracks whose clips share one timeline length.

#include "app/plugin/document/ARATrack.h"

#include "app/plugin/document/ARADocumentController.h"

namespace harlune
{

BeatGrid ARATrack::getBeatGrid() const
{
    if (documentController == nullptr)
        return {};
    const auto& timelines = documentController->getTimelines();
    const juce::ScopedReadLock rl (timelines.getLock());
    const auto* timing = timelines.findForSequence (regionSequence);
    if (timing == nullptr && ! documentController->getMusicalContexts().empty())
        timing = timelines.find (documentController->getMusicalContexts().front());
    return timing != nullptr ? timing->grid : BeatGrid {};
}

std::vector<MainComponent*> ARATrack::getDocumentEditors() const
{
    std::vector<MainComponent*> editors;
    if (documentController != nullptr)
        for (auto* track : documentController->getTracks())
            editors.push_back (&track->editor);
    return editors;
}

} // namespace harlune
