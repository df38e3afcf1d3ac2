/*
 * An in-memory host for tests: it holds the document objects that a test adds, serves their
 * samples and musical content through readers, and records what is asked of it or reported to it.
 * A test adds objects and gets references to them; the code under test passes those references
 * back to create a reader, reads through the returned ref and then destroys it. One lock guards
 * the shared state, so a test can change access or inspect records while other threads read.
 * Playback requests and model updates have no effect beyond the records, which the test fetches as
 * copies.
 */
#include "support/SimulatedHost.h"

#include "support/Waiting.h"

#include <algorithm>
#include <cstring>

namespace harlune
{

SimulatedHost::SimulatedHost() = default;
SimulatedHost::~SimulatedHost() = default;

// The returned reference stays valid as more sources are added, because the list holds pointers
// and growing it moves only those. The sample count comes from the first channel and is the bound
// that reads are checked against, so the other channels must be at least as long.
HostAudioSource& SimulatedHost::addAudioSource (const juce::String& persistentId, double sampleRate,
                                                std::vector<std::vector<float>> channels, bool sampleAccessEnabled)
{
    jassert (! channels.empty());
    auto data = std::make_unique<SourceData>();
    data->source = std::make_unique<HostAudioSource>();
    data->source->name = persistentId;
    data->source->persistentId = persistentId;
    data->source->sampleRate = sampleRate;
    data->source->channelCount = (int) channels.size();
    data->source->sampleCount = channels.empty() ? 0 : (int64_t) channels.front().size();
    data->source->sampleAccessEnabled = sampleAccessEnabled;
    // Moved last, since the channel and sample counts above are still read from the argument.
    data->channels = std::move (channels);

    const juce::ScopedLock sl (lock);
    sources.push_back (std::move (data));
    return *sources.back()->source;
}

HostAudioModification& SimulatedHost::addAudioModification (HostAudioSource& source, const juce::String& persistentId)
{
    auto modification = std::make_unique<HostAudioModification>();
    modification->name = persistentId;
    modification->persistentId = persistentId;
    modification->audioSource = &source;

    const juce::ScopedLock sl (lock);
    modifications.push_back (std::move (modification));
    return *modifications.back();
}

HostRegionSequence& SimulatedHost::addRegionSequence (const juce::String& name, int32_t orderIndex,
                                                      HostMusicalContext* context)
{
    auto sequence = std::make_unique<HostRegionSequence>();
    sequence->name = name;
    sequence->orderIndex = orderIndex;
    sequence->musicalContext = context;

    const juce::ScopedLock sl (lock);
    sequences.push_back (std::move (sequence));
    return *sequences.back();
}

HostPlaybackRegion& SimulatedHost::addPlaybackRegion (HostAudioModification& modification, HostRegionSequence& sequence,
                                                      double startInPlaybackTime, double durationInPlaybackTime)
{
    auto region = std::make_unique<HostPlaybackRegion>();
    region->audioModification = &modification;
    region->regionSequence = &sequence;
    region->startInPlaybackTime = startInPlaybackTime;
    region->durationInPlaybackTime = durationInPlaybackTime;
    // Equal durations in both times: the region plays its modification at unchanged speed.
    region->durationInModificationTime = durationInPlaybackTime;

    const juce::ScopedLock sl (lock);
    regions.push_back (std::move (region));
    return *regions.back();
}

// A missing list and an empty one differ: without a list the content is reported as unavailable
// and gets no reader, while an empty list is available and gives a reader with zero events.
HostMusicalContext& SimulatedHost::addMusicalContext (const juce::String& name,
                                                      std::optional<std::vector<HostTempoEntry>> tempoEntries,
                                                      std::optional<std::vector<HostBarSignature>> barSignatures)
{
    auto data = std::make_unique<ContextData>();
    data->context = std::make_unique<HostMusicalContext>();
    data->context->name = name;
    data->tempoEntries = std::move (tempoEntries);
    data->barSignatures = std::move (barSignatures);

    const juce::ScopedLock sl (lock);
    contexts.push_back (std::move (data));
    return *contexts.back()->context;
}

// Replaces both lists at once, so passing nothing for one of them withdraws that content. Readers
// already open keep the copies they were created with. A context that this host did not create is
// ignored.
void SimulatedHost::setMusicalContextContent (HostMusicalContext& context,
                                              std::optional<std::vector<HostTempoEntry>> tempoEntries,
                                              std::optional<std::vector<HostBarSignature>> barSignatures)
{
    const juce::ScopedLock sl (lock);
    if (auto* data = findContext (context))
    {
        data->tempoEntries = std::move (tempoEntries);
        data->barSignatures = std::move (barSignatures);
    }
}

// Acts on readers that are already open as well: their reads fail while access is off, and a held
// read stops waiting. The readers themselves stay alive until they are destroyed.
void SimulatedHost::setSampleAccessEnabled (HostAudioSource& source, bool enabled)
{
    const juce::ScopedLock sl (lock);
    source.sampleAccessEnabled = enabled;
}

// Affects reads only; readers can still be created. A held read looks at this flag after its wait,
// not during it.
void SimulatedHost::setReadsFail (bool fail)
{
    const juce::ScopedLock sl (lock);
    readsFail = fail;
}

void SimulatedHost::setReadsHeld (bool held)
{
    const juce::ScopedLock sl (lock);
    readsHeld = held;
}

void SimulatedHost::setAudioReaderDestroyCallback (std::function<void()> callback)
{
    const juce::ScopedLock sl (lock);
    destroyCallback = std::move (callback);
}

// Counts the readers created and not yet destroyed, so zero at the end of a test means that each
// one was given back.
int SimulatedHost::getLiveAudioReaderCount() const
{
    const juce::ScopedLock sl (lock);
    return (int) audioReaders.size();
}

int SimulatedHost::getLiveContentReaderCount() const
{
    const juce::ScopedLock sl (lock);
    return (int) contentReaders.size();
}

// Counts attempts, including reads that fail or are still being held, so a test can wait for this
// number to rise to know that a read has begun.
int SimulatedHost::getSampleReadCount() const
{
    const juce::ScopedLock sl (lock);
    return sampleReadCount;
}

// The copy is made while the lock is held, so the caller can go through it while other threads add
// requests.
std::vector<SimulatedHost::PlaybackRequestRecord> SimulatedHost::getPlaybackRequests() const
{
    const juce::ScopedLock sl (lock);
    return playbackRequests;
}

std::vector<SimulatedHost::AnalysisNotification> SimulatedHost::getAnalysisNotifications() const
{
    const juce::ScopedLock sl (lock);
    return analysisNotifications;
}

std::vector<SimulatedHost::ContentChange> SimulatedHost::getContentChanges() const
{
    const juce::ScopedLock sl (lock);
    return contentChanges;
}

int SimulatedHost::getDocumentDataChangedCount() const
{
    const juce::ScopedLock sl (lock);
    return documentDataChangedCount;
}

// Matches by address, not by persistent ID. The caller must hold the lock; the result may be kept
// after that, as readers do, because no method here removes a source.
const SimulatedHost::SourceData* SimulatedHost::findSource (const HostAudioSource& source) const
{
    for (const auto& data : sources)
        if (data->source.get() == &source)
            return data.get();
    return nullptr;
}

SimulatedHost::ContextData* SimulatedHost::findContext (const HostMusicalContext& context)
{
    for (auto& data : contexts)
        if (data->context.get() == &context)
            return data.get();
    return nullptr;
}

//============================================================================= audio access
HostAudioAccess::ReaderRef SimulatedHost::createAudioReader (const HostAudioSource& source, bool use64BitSamples)
{
    const juce::ScopedLock sl (lock);
    const auto* data = findSource (source);
    // Reads deliver float samples only, so a request for 64-bit samples is refused like an unknown
    // source or one without access.
    if (data == nullptr || use64BitSamples || ! source.sampleAccessEnabled)
        return nullptr;

    auto reader = std::make_unique<AudioReader>();
    reader->data = data;
    // The reader's address serves as its ref and as the map's key, and is taken before the move
    // empties the pointer. Later calls look the ref up instead of following it, so a destroyed one
    // is noticed.
    auto* ref = reader.get();
    audioReaders.emplace (ref, std::move (reader));
    return ref;
}

bool SimulatedHost::readAudioSamples (ReaderRef readerRef, int64_t firstSample, int64_t count,
                                      float* const* channelBuffers)
{
    {
        const juce::ScopedLock sl (lock);
        // Counted in a scope of its own, so that the lock is free again before the wait below.
        ++sampleReadCount;
    }
    // A held read lets the lock go while it waits, so that the test can withdraw the access; a
    // read that nothing releases gives up after the waits' bound and goes on.
    const auto end = std::chrono::steady_clock::now() + test::waitBound;
    // Evaluated anew on each round under a short lock. The wait ends when the test releases the
    // reads, withdraws the access or destroys the reader.
    const auto held = [this, readerRef]
    {
        const juce::ScopedLock sl (lock);
        const auto it = audioReaders.find (readerRef);
        return readsHeld && it != audioReaders.end() && it->second->data->source->sampleAccessEnabled;
    };
    while (held() && std::chrono::steady_clock::now() < end)
        juce::Thread::yield();

    // The reader is looked up again, since it may have been destroyed during the wait. The lock is
    // then kept through the copy, so access cannot be withdrawn halfway through it.
    const juce::ScopedLock sl (lock);
    auto it = audioReaders.find (readerRef);
    if (it == audioReaders.end() || readsFail)
        return false;

    const auto& data = *it->second->data;
    // The range must lie wholly inside the source; there are no partial reads or padding. With 100
    // samples, 10 from 90 are read, while 10 from 91 would end at 101 and fail with the buffers
    // untouched.
    if (! data.source->sampleAccessEnabled || firstSample < 0 || count < 0
        || firstSample + count > data.source->sampleCount)
        return false;

    for (size_t channel = 0; channel < data.channels.size(); ++channel)
    {
        // The caller supplies one buffer per source channel, each with room for the requested
        // count.
        jassert (channelBuffers[channel] != nullptr);
        std::memcpy (channelBuffers[channel], data.channels[channel].data() + firstSample,
                     (size_t) count * sizeof (float));
    }
    return true;
}

void SimulatedHost::destroyAudioReader (ReaderRef readerRef)
{
    std::function<void()> callback;
    {
        const juce::ScopedLock sl (lock);
        // Copied under the lock but called without it, so the callback may wait for another thread
        // that uses this host without a deadlock. The reader still exists and counts as live while
        // the callback runs.
        callback = destroyCallback;
    }
    if (callback)
        callback();

    const juce::ScopedLock sl (lock);
    // Each ref is to be destroyed exactly once; a second time trips this assertion in debug
    // builds.
    jassert (audioReaders.count (readerRef) == 1);
    audioReaders.erase (readerRef);
}

//============================================================================= musical context content
bool SimulatedHost::isContentAvailable (const HostMusicalContext& context, ContentType type)
{
    const juce::ScopedLock sl (lock);
    const auto* data = findContext (context);
    if (data == nullptr)
        return false;
    return type == ContentType::tempoEntries ? data->tempoEntries.has_value() : data->barSignatures.has_value();
}

// The reader takes a copy of the list, so its event count and events stay consistent if the test
// changes the context's content meanwhile. The result is null for an unknown context or content
// that is not there.
HostMusicalContextAccess::ContentReaderRef SimulatedHost::createContentReader (const HostMusicalContext& context,
                                                                               ContentType type)
{
    const juce::ScopedLock sl (lock);
    const auto* data = findContext (context);
    if (data == nullptr)
        return nullptr;

    auto reader = std::make_unique<ContentReader>();
    reader->type = type;
    if (type == ContentType::tempoEntries)
    {
        if (! data->tempoEntries)
            return nullptr;
        reader->tempoEntries = *data->tempoEntries;
    }
    else
    {
        if (! data->barSignatures)
            return nullptr;
        reader->barSignatures = *data->barSignatures;
    }
    auto* ref = reader.get();
    contentReaders.emplace (ref, std::move (reader));
    return ref;
}

int32_t SimulatedHost::getEventCount (ContentReaderRef readerRef)
{
    const juce::ScopedLock sl (lock);
    auto it = contentReaders.find (readerRef);
    if (it == contentReaders.end())
        return 0;
    const auto& reader = *it->second;
    return (int32_t) (reader.type == ContentType::tempoEntries ? reader.tempoEntries.size()
                                                               : reader.barSignatures.size());
}

// The member pointer picks the list to read from. A reader has only the list of its own type
// filled, so asking it for the other kind of event fails the range check like a bad index. With
// three entries, indices 0 to 2 are valid; anything else asserts in debug builds and gives a
// default event.
template <typename Event>
Event SimulatedHost::eventAt (ContentReaderRef readerRef, std::vector<Event> ContentReader::*events, int32_t index)
{
    const juce::ScopedLock sl (lock);
    auto it = contentReaders.find (readerRef);
    const bool valid = it != contentReaders.end() && index >= 0 && (size_t) index < ((*it->second).*events).size();
    jassert (valid);
    return valid ? ((*it->second).*events)[(size_t) index] : Event {};
}

HostTempoEntry SimulatedHost::getTempoEntry (ContentReaderRef readerRef, int32_t index)
{
    return eventAt (readerRef, &ContentReader::tempoEntries, index);
}

HostBarSignature SimulatedHost::getBarSignature (ContentReaderRef readerRef, int32_t index)
{
    return eventAt (readerRef, &ContentReader::barSignatures, index);
}

void SimulatedHost::destroyContentReader (ContentReaderRef readerRef)
{
    const juce::ScopedLock sl (lock);
    contentReaders.erase (readerRef);
}

//============================================================================= playback control
void SimulatedHost::addPlaybackRequest (PlaybackRequestRecord record)
{
    const juce::ScopedLock sl (lock);
    playbackRequests.push_back (record);
}

void SimulatedHost::requestStartPlayback()                     { addPlaybackRequest ({ PlaybackRequest::start }); }
void SimulatedHost::requestStopPlayback()                      { addPlaybackRequest ({ PlaybackRequest::stop }); }
void SimulatedHost::requestSetPlaybackPosition (double seconds) { addPlaybackRequest ({ PlaybackRequest::setPosition, seconds }); }

void SimulatedHost::requestSetCycleRange (double startSeconds, double durationSeconds)
{
    addPlaybackRequest ({ PlaybackRequest::setCycleRange, startSeconds, durationSeconds });
}

void SimulatedHost::requestEnableCycle (bool enable)
{
    // The flag is stored as 1.0 or 0.0 in the number that holds the position or the cycle start
    // for other requests.
    addPlaybackRequest ({ PlaybackRequest::enableCycle, enable ? 1.0 : 0.0 });
}

//============================================================================= model updates
void SimulatedHost::notifyAudioSourceAnalysisProgress (const HostAudioSource& source, HostAnalysisProgressState state,
                                                       float value)
{
    const juce::ScopedLock sl (lock);
    // Keeps the address of the source, so a test can tell which object was meant by comparing it
    // with the reference it got when adding it.
    analysisNotifications.push_back ({ &source, state, value });
}

void SimulatedHost::notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags)
{
    const juce::ScopedLock sl (lock);
    // Changes of sources, modifications and regions share one list in order of arrival; the tag
    // says which type of object the address belongs to.
    contentChanges.push_back ({ ContentObject::audioSource, &source, unchangedFlags });
}

void SimulatedHost::notifyAudioModificationContentChanged (const HostAudioModification& modification,
                                                           uint32_t unchangedFlags)
{
    const juce::ScopedLock sl (lock);
    contentChanges.push_back ({ ContentObject::audioModification, &modification, unchangedFlags });
}

void SimulatedHost::notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags)
{
    const juce::ScopedLock sl (lock);
    contentChanges.push_back ({ ContentObject::playbackRegion, &region, unchangedFlags });
}

void SimulatedHost::notifyDocumentDataChanged()
{
    const juce::ScopedLock sl (lock);
    ++documentDataChangedCount;
}

} // namespace harlune
