#include "app/plugin/document/MusicalContextTimelines.h"

#include "model/HostTimelineCursors.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    using ContentType = HostMusicalContextAccess::ContentType;

    constexpr double shortestHorizon = 60.0;
    constexpr double longestMargin = 5.0;

    // However the host's tempo map runs, a grid holds no more than 1000 beats per second of its
    // horizon (60000 beats per minute) and never more than about six days at 120.
    constexpr double mostBeatsPerSecond = 1000.0;
    constexpr double mostBeats = 1048576.0;

    /** Seconds at a quarter position by the tempo pairs, as the tempo cursor reads the other way:
        linear along the pairs, or 120 quarters per minute from a single pair. */
    double secondsAtQuarter (const ContextTiming& timing, double quarters)
    {
        if (timing.tempoPairs.size() == 1)
        {
            const auto& only = timing.tempoPairs.front();
            return only.seconds + (quarters - only.quarters) * 0.5;
        }
        return contextSecondsForQuarter (&timing, quarters);
    }

    /** The beat position of a quarter position by the signature in force there. */
    double beatAtQuarter (SignatureCursor& signatures, double quarters)
    {
        signatures.moveTo (quarters);
        const auto& signature = signatures.getSignature();
        return signatures.getBeatCount() + (quarters - signature.position) * signature.denominator / 4.0;
    }

    /** The quarter position of a beat by the current signature. */
    double quarterAtBeat (const SignatureCursor& signatures, double beat)
    {
        const auto& signature = signatures.getSignature();
        return signature.position + (beat - signatures.getBeatCount()) * 4.0 / signature.denominator;
    }

    /** Every beat from time 0 to the horizon with its downbeat flag, and the bar starts. */
    void buildGrid (ContextTiming& timing, TempoCursor& tempo, SignatureCursor& signatures)
    {
        const double q0 = tempo.quarterForTime (0.0);
        const double qh = tempo.quarterForTime ((double) timing.length);
        if (! std::isfinite (q0) || ! std::isfinite (qh))
            return;

        const double first = std::ceil (beatAtQuarter (signatures, q0));
        double last = std::floor (beatAtQuarter (signatures, qh));
        if (! (first <= last))
            return;
        const double limit = std::min (mostBeats, std::ceil ((double) timing.length * mostBeatsPerSecond) + 1.0);
        const auto count = (int64_t) std::min (last - first + 1.0, limit);

        signatures.moveTo (q0);
        for (int64_t i = 0; i < count; ++i)
        {
            const double beat = first + (double) i;
            // The signature in force at the beat: the current one's reading of the beat's quarter
            // position lies at or past the next signature's start exactly when the beat does.
            signatures.moveTo (quarterAtBeat (signatures, beat));
            const double quarters = quarterAtBeat (signatures, beat);
            const auto seconds = (float) secondsAtQuarter (timing, quarters);

            const auto numerator = (int64_t) signatures.getSignature().numerator;
            const auto fromSignature = (int64_t) std::llround (beat - signatures.getBeatCount());
            const bool downbeat = ((fromSignature % numerator) + numerator) % numerator == 0;

            timing.grid.beats.push_back (seconds);
            timing.grid.downbeats.push_back (downbeat);
            if (downbeat)
                timing.grid.bars.push_back (seconds);
        }
    }
}

float MusicalContextTimelines::computeHorizon (const HostDocumentController& document) const
{
    double horizon = shortestHorizon;
    for (auto* sequence : document.getRegionSequences())
    {
        if (records.count (sequence->musicalContext) == 0)
            continue;
        for (auto* region : document.getPlaybackRegionsOf (*sequence))
        {
            const double end = region->startInPlaybackTime + region->durationInPlaybackTime;
            if (std::isfinite (end))
                horizon = std::max (horizon, end);
        }
    }
    return (float) (horizon + std::min (longestMargin, 0.1 * horizon));
}

void MusicalContextTimelines::update (const HostDocumentController& document, HostMusicalContextAccess* access,
                                      const HostMusicalContext* given)
{
    {
        const juce::ScopedWriteLock wl (lock);
        sequenceContexts.clear();
        for (auto* sequence : document.getRegionSequences())
            sequenceContexts[sequence] = sequence->musicalContext;
    }
    if (access == nullptr)
        return;

    const float horizon = computeHorizon (document);
    for (auto* context : document.getMusicalContexts())
    {
        auto found = records.find (context);
        if (found == records.end())
        {
            const juce::ScopedWriteLock wl (lock);
            found = records.emplace (context, std::make_unique<ContextTiming>()).first;
        }
        auto& record = *found->second;
        if (context != given && ! (horizon > record.length))
            continue;

        // The host is asked under the write side, so a reader never sees a record half made.
        const juce::ScopedWriteLock wl (lock);
        record = buildTiming (*context, *access, horizon);
    }
}

ContextTiming MusicalContextTimelines::buildTiming (const HostMusicalContext& context,
                                                    HostMusicalContextAccess& access, float horizon) const
{
    ContextTiming timing;
    timing.length = horizon;

    if (! access.isContentAvailable (context, ContentType::tempoEntries))
        return timing;
    auto* tempoReader = access.createContentReader (context, ContentType::tempoEntries);
    if (tempoReader == nullptr)
        return timing;

    const int32_t tempoCount = access.getEventCount (tempoReader);
    if (tempoCount >= 1)
    {
        for (int32_t i = 0; i < tempoCount; ++i)
        {
            const auto entry = access.getTempoEntry (tempoReader, i);
            timing.tempoPairs.push_back ({ entry.timePosition, entry.quarterPosition });
        }

        if (access.isContentAvailable (context, ContentType::barSignatures))
            if (auto* signatureReader = access.createContentReader (context, ContentType::barSignatures))
            {
                TempoCursor tempo (access, tempoReader);
                SignatureCursor signatures (access, signatureReader);
                if (! signatures.isEmpty())
                    buildGrid (timing, tempo, signatures);
                access.destroyContentReader (signatureReader);
            }
    }

    access.destroyContentReader (tempoReader);
    return timing;
}

void MusicalContextTimelines::erase (const HostMusicalContext& context)
{
    std::unique_ptr<ContextTiming> gone;
    {
        const juce::ScopedWriteLock wl (lock);
        auto found = records.find (&context);
        if (found == records.end())
            return;
        gone = std::move (found->second);
        records.erase (found);
    }
}

const ContextTiming* MusicalContextTimelines::find (const HostMusicalContext* context) const
{
    auto found = records.find (context);
    return found != records.end() ? found->second.get() : nullptr;
}

const ContextTiming* MusicalContextTimelines::findForSequence (const HostRegionSequence* sequence) const
{
    const auto found = sequenceContexts.find (sequence);
    return found != sequenceContexts.end() ? find (found->second) : nullptr;
}

std::optional<ContextTiming> MusicalContextTimelines::copyTiming (const HostMusicalContext* context) const
{
    const juce::ScopedReadLock rl (lock);
    if (const auto* timing = find (context))
        return *timing;
    return std::nullopt;
}

} // namespace harlune
