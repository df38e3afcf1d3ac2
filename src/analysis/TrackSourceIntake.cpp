/*
 * Moves finished file analyses out of the pending list and into the document, then rebuilds the
 * clips from it. Each result becomes a source record and a timeline entry, and its reader passes
 * to the editor. The closing refresh runs even when nothing was taken in or the editor is
 * host-bound.
 */
#include "analysis/TrackSourceIntake.h"

#include "analysis/PitchTrackTask.h"

namespace harlune
{

namespace
{
    void takeInFileSources (TrackSourceIntakeContext& context)
    {
        auto& pending = context.pending;
        // Runs from the back, so that erasing entry i shifts only entries already visited.
        for (auto i = pending.size(); i-- > 0;)
        {
            auto taken = PitchTrackTask::takeFinishedAnalysis (&context.editor.getAnalysisEditor(), pending[i].sourceKey);
            if (! taken.has_value())
                continue;

            auto& result = *taken;
            // Ownership moves into the unique_ptr and the result lets go of its pointer, leaving
            // one owner.
            std::unique_ptr<juce::AudioFormatReader> reader (result.reader);
            result.reader = nullptr;

            const int32_t id = analyseTrackNotes (context.sources, result, 0, {}, {});
            const auto* source = context.sources.arrangement.getSource (id);
            const double duration = source != nullptr && ! source->frameTimes.empty() ? source->frameTimes.back() : 0.0;
            context.sources.maps.hopPhase = result.frameOverhang;

            double position = 0.0, end = duration;
            // An overwriting recording lies where it was recorded: a start of 88200 and a length
            // of 441000 samples at 44100 Hz give 2 to 12 seconds. Other files start at 0 and end
            // at their last frame time.
            if (result.overwriteClips && reader != nullptr && reader->sampleRate > 0.0)
            {
                position = (double) context.recordingStartPosition / reader->sampleRate;
                end = position + (double) (int32_t) reader->lengthInSamples / reader->sampleRate;
            }

            AudioSourceEntry entry;
            entry.fadeAtHead = entry.fadeAtTail = entry.overwrite = result.overwriteClips;
            // The entry only borrows the reader. The move into keepReader below leaves this
            // address unchanged, so the entry depends on the editor keeping the reader alive.
            entry.reader = reader.get();
            entry.position = position;
            entry.end = end;
            entry.offset = 0.0;
            entry.sourceEnd = duration;
            entry.rate = 1.0;
            entry.path = result.overwriteFilePath;
            entry.sourceId = id;
            addAudioSourceEntry (context.clips, entry);

            if (reader != nullptr)
                context.editor.keepReader (std::move (reader));
            pending.erase (pending.begin() + (std::ptrdiff_t) i);
        }
    }
}

void processTrackSource (TrackSourceIntakeContext& context)
{
    context.editor.hideUndoHistory();

    // Host documents take in their sources through the host integration's restored analyses and
    // playback regions; only file sources are taken in here.
    if (! context.editor.isHostBound())
        takeInFileSources (context);

    context.editor.commandStatusChanged();
    buildTrackClips (context.sources.arrangement, context.clips, context.clipEditor, context.sources.trackPanel);
    context.editor.grabFocusIfShowing();
}

} // namespace harlune
