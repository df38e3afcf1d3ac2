#include "app/plugin/PluginProcessor.h"

#include "app/plugin/MessageThreadScope.h"
#include "app/plugin/PluginEditor.h"
#include "app/shared/SharedObjects.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/ThreadRoles.h"
#include "model/TimeMapRegistry.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostKind (detectHostKind())
{
    runAsMessageThread ([this]
    {
        acquireSharedObjects();
        startTimer (20);
    });
}

PluginProcessor::~PluginProcessor()
{
    runAsMessageThread ([this]
    {
        stopTimer();
        audioTrack = nullptr;
        const juce::ScopedLock sl (stateLock);
        if (ownTrack != nullptr)
        {
            TrackSwitcher::get().removeTrack (ownTrack->getDocumentKey(), ownTrack->editor);
            ownTrack.reset();
        }
        trackUses.clear();
        releaseSharedObjects();
    });
}

//==================================================================================================

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedRate = sampleRate;
    preparedBlockSize = maximumBlockSize;

    // A bound instance prepares the host document's tracks (with the host-document branch).
    // Called on another thread, the own track takes the new rate with the next timer tick.
    if (! extension.isBound() && ownTrack != nullptr && actsAsMessageThread())
        ownTrack->editor.preparePlayback (maximumBlockSize, getTotalNumOutputChannels() > 1, sampleRate);
    if (extension.isBound() && actsAsMessageThread())
        prepareHostDocumentTracks (maximumBlockSize, sampleRate);

    scratch.setSize (2, std::max (1, maximumBlockSize), false, false, true);
}

void PluginProcessor::releaseResources()
{
    if (ownTrack != nullptr)
        ownTrack->editor.getSession().releaseResources();
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    const auto& input = layouts.getMainInputChannelSet();
    // Ardour hands over the channels the plug-in had when it was made, whatever layout it asked
    // for since (on a mono track with strict I/O it asks for a stereo input with a mono output,
    // then passes two output channels), and the framework's VST3 wrapper clears the whole output
    // of a block whose channels do not match the layout. There the pair stays stereo, and
    // Ardour takes the channel it wants.
    if (hostKind == HostKind::ardour)
        return input == juce::AudioChannelSet::stereo() && output == juce::AudioChannelSet::stereo();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::didBindToARA()
{
    ensureOwnTrack();
}

//==================================================================================================
// Host track properties

void PluginProcessor::updateTrackProperties (const TrackProperties& properties)
{
    HostTrackProperties given;
    given.name = properties.name;
    given.colour = properties.colour.getARGB();
    applyTrackProperties (given);
}

void PluginProcessor::applyTrackProperties (const HostTrackProperties& given)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (ownTrack != nullptr)
    {
        ownTrack->setHostTrackName (given.name);
        if (given.orderIndex != -1 && given.orderIndex != ownTrack->orderIndex)
        {
            ownTrack->orderIndex = given.orderIndex;
            ownTrack->ownOrderIndex = false;
        }
        if ((given.colour >> 24) != 0 && (int32_t) given.colour != ownTrack->hostTrackColour)
        {
            ownTrack->hostTrackColour = (int32_t) given.colour;
            announceColourChange (*ownTrack);
        }
        ownTrack->setHostTrackId (given.identifier);
    }

    if (given.name.isNotEmpty())
        stored.name = given.name;
    if ((given.colour >> 24) != 0)
        stored.colour = given.colour;
    if (given.orderIndex != -1)
        stored.orderIndex = given.orderIndex;
    if (given.identifier.isNotEmpty())
        stored.identifier = given.identifier;
}

void PluginProcessor::applyStoredProperties (PluginBase& track)
{
    track.setHostTrackName (stored.name);
    if ((stored.colour >> 24) != 0 && (int32_t) stored.colour != track.hostTrackColour)
    {
        track.hostTrackColour = (int32_t) stored.colour;
        announceColourChange (track);
    }

    // In the hosts that number their tracks for the plug-in themselves, a new track takes the
    // largest index in use instead of the stored one.
    const int32_t index = isLogicHost() ? largestRegisteredOrderIndex() : stored.orderIndex;
    if (index != -1 && index != track.orderIndex)
        track.orderIndex = index;

    track.setHostTrackId (stored.identifier);
    if (track.orderIndex == -1)
        numberOwnTrack (track);
}

std::vector<PluginBase*> PluginProcessor::ownTracksOfDocument (uint64_t documentKey)
{
    std::vector<PluginBase*> tracks;
    if (auto* manager = MainComponentManager::getInstance())
        for (auto* editor : manager->getEditors())
            if (auto* base = editor->getPluginBase();
                base != nullptr && ! editor->getSession().isHostBound() && base->getDocumentKey() == documentKey)
                tracks.push_back (base);
    return tracks;
}

void PluginProcessor::numberOwnTrack (PluginBase& track)
{
    int32_t largest = -1;
    for (auto* other : ownTracksOfDocument (track.getDocumentKey()))
        if (other != &track)
            largest = std::max (largest, other->orderIndex);
    track.orderIndex = largest + 1;
    track.ownOrderIndex = true;
}

void PluginProcessor::takeStoredNumber (PluginBase& track, int32_t number)
{
    // The host's numbers stand; a stored number is taken once.
    if (! track.ownOrderIndex || track.orderIndexRestored)
        return;
    track.orderIndexRestored = true;
    if (number == track.orderIndex)
        return;
    for (auto* other : ownTracksOfDocument (track.getDocumentKey()))
    {
        if (other == &track || other->orderIndex != number)
            continue;
        if (! other->ownOrderIndex || other->orderIndexRestored)
            return;   // that number is another's for good: the track keeps the one it was given
        other->orderIndex = track.orderIndex;
    }
    track.orderIndex = number;
}

int32_t PluginProcessor::largestRegisteredOrderIndex()
{
    int32_t largest = -1;
    if (auto* manager = MainComponentManager::getInstance())
        for (auto* editor : manager->getEditors())
            if (auto* base = editor->getPluginBase())
                largest = std::max (largest, base->orderIndex);
    return largest;
}

void PluginProcessor::announceColourChange (PluginBase& track)
{
    track.editor.trackNameOrColorChanged();
    updateEveryReferenceTrack();
}

void PluginProcessor::updateEveryReferenceTrack()
{
    if (auto* manager = MainComponentManager::getInstance())
        for (auto* editor : std::vector<MainComponent*> (manager->getEditors()))
            editor->updateRefTracks();
}

//==================================================================================================
// The own track

void PluginProcessor::ensureOwnTrack()
{
    if (! actsAsMessageThread() || ownTrack != nullptr || extension.isBound())
        return;

    const juce::ScopedLock sl (stateLock);
    if (ownTrack != nullptr)
        return;

    auto* settings = GlobalPropertiesFile::getInstance() != nullptr
                         ? &GlobalPropertiesFile::getInstance()->getProperties() : nullptr;
    auto track = std::make_unique<PluginBase> (this, settings);
    applyStoredProperties (*track);
    trackUses.try_emplace (&track->editor);
    {
        const juce::ScopedWriteLock wl (TimeMapRegistry::getInstance().getLock());
        TimeMapRegistry::getInstance().getOrCreateTimeMap (track->timeMapKey);
    }
    track->editor.preparePlayback (preparedBlockSize, getTotalNumOutputChannels() > 1, preparedRate);
    TrackSwitcher::get().addTrack (track->getDocumentKey(), track->editor);

    ownTrack = std::move (track);
    updateEveryReferenceTrack();

    applyPendingState();

    // The track is complete before the audio thread may see it.
    audioTrack.store (ownTrack.get(), std::memory_order_release);
}

TrackUseRecord& PluginProcessor::getTrackUseRecord (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    return trackUses[&editor];
}

TrackUseRecord* PluginProcessor::findTrackUseRecord (MainComponent& editor) noexcept
{
    const auto it = trackUses.find (&editor);
    return it != trackUses.end() ? &it->second : nullptr;
}

void PluginProcessor::timerCallback()
{
    bool pending = false;
    {
        const juce::ScopedLock sl (stateLock);
        pending = hasPendingState;
    }
    if (pending)
    {
        ensureOwnTrack();
        applyPendingState();
    }

    if (ownTrack != nullptr && ownTrack->editor.getOutputSampleRate() != preparedRate.load())
        ownTrack->editor.preparePlayback (preparedBlockSize, getTotalNumOutputChannels() > 1, preparedRate);

    // The audio thread posts the host's tempo for a time map that has none; it is applied here,
    // and the own track's loop range is converted again by the new map.
    if (timeMapPosted.exchange (false))
    {
        TimeMapRegistry::getInstance().applyPendingHostTempos();
        if (ownTrack != nullptr)
            ownTrack->applyHostCycle();
    }
}

//==================================================================================================

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    PluginEditor* window = nullptr;
    runAsMessageThread ([this, &window]
    {
        ensureOwnTrack();
        // A bound instance shows a track of its host document (none without a renderer or view).
        auto* track = extension.isBound() ? findHostDocumentTrackToShow() : ownTrack.get();
        auto* trackEditor = track != nullptr ? &track->editor : nullptr;
        window = new PluginEditor (*this, trackEditor);
    });
    return window;
}

} // namespace harlune
