#include "session/Session.h"

#include "foundation/ThreadRoles.h"
#include "model/EditRecord.h"
#include "session/PlaybackAndDocumentLock.h"

namespace harlune
{

Session::Session (SessionHosting kind) : hosting (kind)
{
    // The document with one harmony-voice slot.
    arrangement.initialise();
    arrangement.harmonyRanges.emplace_back();
    arrangement.workingHarmonyRanges.emplace_back();
    arrangement.clearHarmonyVoiceTimeline (0, false);

    // Buffers, and the weak reference that posted display updates find the session by (made
    // here, so that no other thread makes it first).
    fftWork.assign (6, std::vector<float> ((size_t) fftSize, 0.0f));
    playbackBlock.clear();
    previewBuffer.clear();
    fft = std::make_unique<VdspFft> (VdspFft::forLength (fftSize));
    [[maybe_unused]] const juce::WeakReference<Session> self (this);

    // A finished take waits with what opening it needs (the recorder forgets that when it is
    // armed again, which may happen before the take is opened), and its notice is queued.
    transferRecorder.onFinished = [this] (const juce::File& file)
    {
        finishedTakes.push_back ({ file, transferRecorder.getTempoChanges(), transferRecorder.getStartPosition() });
        notices.recordingFinished();
    };
}

Session::~Session()
{
    // An editor has done all of this already; a session without one does it here. The preview
    // thread reads the players, so it ends first.
    previewRendering.reset();
    setBackgroundReader (nullptr);
    backgroundTransport.setSource (nullptr);
    {
        const PlaybackAndDocumentLock locks (*this);
        clearTrackData();
        readers.clear();
    }
}

//==================================================================================================
// What the session asks of its editor

void Session::getVoiceSettings (std::vector<VoiceSettings>& voices) const
{
    if (shownBy != nullptr)
        shownBy->getVoiceSettings (voices);
    else
        voices.clear();
}

//==================================================================================================
// Transport values

CycleRange Session::getCycleRange() const
{
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    return cycle;
}

void Session::setCycleRange (CycleRange range)
{
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    cycle = range;
}

void Session::setMainControlValue (int32_t editKind, float value)
{
    switch (editKind)
    {
        case editMainPitchShift:   mainPitch = value; break;
        case editMainFormantShift: formantShift = value; break;
        case editMainVolume:       volumePercent = value; break;
        case editMainPan:          mainPan = value; break;
        default: break;
    }
}

//==================================================================================================
// The background track

BackgroundMix Session::getBackgroundTrack()
{
    // The render step's call: the transport guards the exchange of its source with its own lock.
    const int channels = backgroundChannels.load();
    if (channels == 0)
        return {};
    BackgroundMix mix;
    mix.source = &backgroundTransport;
    mix.numChannels = channels;
    mix.pan = backgroundPan.load();
    return mix;
}

void Session::setBackgroundReader (juce::AudioFormatReader* reader)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    backgroundReader = reader;
    backgroundChannels.store (reader != nullptr ? (int) reader->numChannels : 0);
}

} // namespace harlune
