// Loads the plug-in's VST3 bundle as a host would, runs it at 44100, 48000 and 96000 Hz with
// blocks of 1, 64, 511 and 2048 frames, checks that every output sample is finite, and restores
// its state into a second instance. Exits non-zero on the first failure.
//
// With --window (needs a display) it opens the hosted editor in a window instead and works it as
// a user would:
// - the host's signal passes through the instance's own track unchanged while the document has
//   no audio; a picture of the screen is saved with ffmpeg's X11 grabber;
// - a generated vocal is recorded at every rate and block size above, each take armed by a click
//   on the editor's record button: every transfer file holds the fed samples, and the editor ends
//   with the notes that analysing the last take in this process gives;
// - its state, with a note edited, restores into a second instance, whose editor plays the
//   document and stores the notes and the edit again.
//
//   harlune_host_check <path of the bundle's .so, or of the .vst3 folder> [--window <png>]

#include "ScreenPointer.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/SyntheticVoice.h"
#include "app/plugin/PluginProcessor.h"
#include "app/plugin/PluginStateReader.h"
#include "foundation/SerializationStreams.h"
#include "support/Waiting.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/project/ProjectPayload.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{

juce::File bundleFolderOf (const juce::File& path)
{
    // .../Harlune.vst3/Contents/x86_64-linux/Harlune.so -> .../Harlune.vst3
    if (path.isDirectory())
        return path;
    return path.getParentDirectory().getParentDirectory().getParentDirectory();
}

int fail (const juce::String& message)
{
    std::cerr << "host check failed: " << message << std::endl;
    return 1;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                           const juce::PluginDescription& description,
                                                           double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        std::cerr << "could not create an instance: " << error << std::endl;
    return instance;
}

int runHostCheck (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + bundle.getFullPathName());

    const auto& description = *descriptions.getFirst();
    std::cout << "found " << description.name << " (" << description.pluginFormatName << ")" << std::endl;

    juce::Random random (1234);
    juce::MemoryBlock state;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 511, 2048 })
        {
            auto instance = createInstance (format, description, sampleRate, blockSize);
            if (instance == nullptr)
                return fail ("instance at " + juce::String (sampleRate) + " Hz");

            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            const int blocks = juce::jmax (4, static_cast<int> (sampleRate / 4) / blockSize);

            for (int block = 0; block < blocks; ++block)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

                instance->processBlock (buffer, midi);

                if (! allFinite (buffer))
                    return fail ("non-finite output at " + juce::String (sampleRate) + " Hz, block size "
                                 + juce::String (blockSize) + ", block " + juce::String (block));
            }

            instance->releaseResources();
            std::cout << "processed " << blocks << " blocks of " << blockSize << " at " << sampleRate << " Hz" << std::endl;

            if (state.isEmpty())
                instance->getStateInformation (state);
        }
    }

    if (state.isEmpty())
        return fail ("the plug-in stored an empty state");

    // A host that asks for mono in and out (a mono track) gets it through the wrapper, and the
    // unedited plug-in leaves the track's signal as it was.
    {
        auto mono = createInstance (format, description, 48000.0, 512);
        if (mono == nullptr)
            return fail ("mono instance");
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        if (! mono->setBusesLayout (layout) || mono->getTotalNumInputChannels() != 1
            || mono->getTotalNumOutputChannels() != 1)
            return fail ("the plug-in refused a mono track's layout");
        mono->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (1, 512), fed (1, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 512; ++i)
                fed.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
            buffer.makeCopyOf (fed);
            mono->processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                if (buffer.getSample (0, i) != fed.getSample (0, i))
                    return fail ("a mono track's signal changed at block " + juce::String (block) + ", sample " + juce::String (i));
        }
        mono->releaseResources();
        std::cout << "mono in and out: the signal passes as it was" << std::endl;
    }

    auto restored = createInstance (format, description, 44100.0, 512);
    if (restored == nullptr)
        return fail ("second instance");

    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    if (restoredState != state)
        return fail ("the second instance did not restore the state of the first");

    std::cout << "state of " << state.getSize() << " bytes restored into a second instance" << std::endl;
    std::cout << "host check passed" << std::endl;
    return 0;
}

/** A host transport at 120 beats per minute, playing unless told otherwise. */
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        info.setPpqPosition ((double) samples / rate * 2.0);
        info.setIsPlaying (playing);
        return info;
    }

    double rate = 48000.0;
    int64_t samples = 0;
    bool playing = true;
};

bool grabScreen (const juce::File& png)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return false;
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-y", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                            "1600x1000", "-i", display, "-frames:v", "1", png.getFullPathName() }))
        return false;
    ffmpeg.waitForProcessToFinish (20000);
    return ffmpeg.getExitCode() == 0 && png.existsAsFile();
}

using harlune::test::dispatchPendingMessages;
using harlune::test::dispatchUntil;

//==================================================================================================
// Takes recorded through the bundle

constexpr int takeCount = 12;

/** Where take k begins on the host's timeline: two seconds apart, the first at one second. */
double takeStartSeconds (int take)
{
    return 1.0 + 2.0 * take;
}

/** The generated vocal at a rate: two sung notes, the second channel at half the level. */
juce::AudioBuffer<float> vocalAt (double rate)
{
    const auto line = harlune::test::sungLine ({ { 220.0, 0.15, 0.5 }, { 247.0, 0.85, 0.5 } }, rate, 1.5);
    juce::AudioBuffer<float> vocal (2, (int) line.size());
    for (int i = 0; i < vocal.getNumSamples(); ++i)
    {
        vocal.setSample (0, i, line[(size_t) i]);
        vocal.setSample (1, i, 0.5f * line[(size_t) i]);
    }
    return vocal;
}

juce::File transferFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Harlune/Transfer");
}

std::unique_ptr<juce::AudioFormatReader> readTake (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

/** The take that was not there before, once its header tells the whole length. */
juce::File waitForTake (const juce::Array<juce::File>& before, int64_t length)
{
    juce::File take;
    dispatchUntil ([&]
    {
        for (const auto& f : transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav"))
            if (! before.contains (f))
                if (auto reader = readTake (f); reader != nullptr && reader->lengthInSamples == length)
                    take = f;
        return take != juce::File();
    }, harlune::test::waitBound, std::chrono::milliseconds (20));
    return take;
}

/** The editor's record button, where the plug-in's window draws it: under the 20-pixel menu bar,
    the control bar's button at (30 + 178, 14), 30 x 24, whose background shows its state. */
struct RecordButton
{
    explicit RecordButton (juce::Component& hostedEditor)
        : centre (hostedEditor.getScreenPosition() + juce::Point<int> (30 + 178 + 15, 20 + 14 + 12)),
          background (centre + juce::Point<int> (-12, 0))
    {
    }

    /** The button's background on the screen, the pointer moved off the window so that nothing
        hovers (the plug-in's own window shows that once the plug-in has seen the pointer leave
        and painted: callers wait for the colour they expect). */
    bool readBackground (uint32_t& rgb) const
    {
        movePointerTo (1500, 950);
        dispatchPendingMessages();
        return readScreenPixel (background.x, background.y, rgb);
    }

    /** Whether the button's background shows the colour (or, with showing false, another one)
        before long: the screen shows a state once the plug-in has painted it and the server has
        drawn it. */
    bool shows (uint32_t colour, bool showing) const
    {
        uint32_t now = 0;
        return dispatchUntil ([&] { return readBackground (now) && (now == colour) == showing; },
                              harlune::test::waitBound, std::chrono::milliseconds (40));
    }

    /** Waits until the button shows off (the plug-in ended the last take), then clicks until it
        shows on: a click the framework saw arms it, so a second is made only when the first never
        showed. */
    bool arm (uint32_t offColour) const
    {
        if (! shows (offColour, true))
            return false;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! clickOnScreen (centre.x, centre.y))
                return false;
            if (shows (offColour, false))
            {
                if (attempt > 0)
                    std::cout << "the record button took " << attempt + 1 << " clicks" << std::endl;
                return true;
            }
        }
        return false;
    }

    juce::Point<int> centre, background;
};

/** What the framework's VST3 hosting keeps of an instance: its component's state (the plug-in's
    own bytes, then the framework wrapper's private data) and its controller's, as XML. */
struct HostKeptState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock own, wrapperTail;
};

HostKeptState splitHostState (const juce::MemoryBlock& block)
{
    HostKeptState kept;
    kept.xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* component = kept.xml != nullptr ? kept.xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return kept;
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (component->getAllSubText());

    // The wrapper's tail: an int64 0, its private data, that data's size as int64, and a name.
    const juce::String name ("JUCEPrivateData");
    const auto size = bytes.getSize(), nameSize = (size_t) name.length();
    if (size >= nameSize + 16
        && juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + size - nameSize, (int) nameSize) == name)
    {
        juce::int64 privateSize = 0;
        std::memcpy (&privateSize, static_cast<const char*> (bytes.getData()) + size - nameSize - 8, 8);
        const auto tail = nameSize + 16 + (size_t) juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateSize);
        if (tail <= size)
        {
            kept.own.replaceAll (bytes.getData(), size - tail);
            kept.wrapperTail.replaceAll (static_cast<const char*> (bytes.getData()) + size - tail, tail);
            return kept;
        }
    }
    kept.own = bytes;
    return kept;
}

/** The host's block again, with other bytes of the plug-in's own in it. */
juce::MemoryBlock joinHostState (const HostKeptState& kept, const juce::MemoryBlock& own)
{
    auto xml = std::make_unique<juce::XmlElement> (*kept.xml);
    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock bytes (own);
    bytes.append (kept.wrapperTail.getData(), kept.wrapperTail.getSize());
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** The stored state taken apart by the plug-in's own reader. */
harlune::StoredPluginState readState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    const auto kept = splitHostState (block);
    return harlune::readStoredPluginState (kept.own.getData(), kept.own.getSize());
}

/** The clip of the stored document that starts at the time, and its analysis. */
const harlune::TrackAnalysis* analysisAt (const harlune::ProjectRecord& record, double seconds)
{
    for (const auto& [id, clip] : record.clips)
        if (std::abs (clip.position - seconds) < 1.0e-3)
            if (const auto it = record.analyses.find (clip.sourceId); it != record.analyses.end())
                return it->second.get();
    return nullptr;
}

juce::String compareNotes (const harlune::TrackAnalysis& got, const harlune::TrackAnalysis& expected)
{
    if (expected.notes.size() < 2)
        return "the vocal analysed into " + juce::String ((int) expected.notes.size()) + " notes";
    if (got.notes.size() != expected.notes.size())
        return juce::String ((int) got.notes.size()) + " notes instead of " + juce::String ((int) expected.notes.size());
    for (size_t k = 0; k < expected.notes.size(); ++k)
    {
        const auto& a = got.notes[k];
        const auto& b = expected.notes[k];
        if (a.start != b.start || a.end != b.end || std::abs (a.pitch - b.pitch) > 1.0e-4f)
            return "note " + juce::String ((int) k) + " differs: " + juce::String (a.start) + ".." + juce::String (a.end)
                   + " at " + juce::String (a.pitch) + " instead of " + juce::String (b.start) + ".." + juce::String (b.end)
                   + " at " + juce::String (b.pitch);
    }
    return {};
}

/** The notes that this process's own analysis finds in a file, through an own track as the
    plug-in has one. */
std::unique_ptr<harlune::TrackAnalysis> analyseDirectly (const juce::File& take, double rate)
{
    harlune::PluginProcessor direct;
    direct.prepareToPlay (rate, 512);
    direct.ensureOwnTrack();
    auto& editor = direct.getOwnTrack()->editor;
    if (! harlune::openFile (editor, take, false))
        return nullptr;
    std::unique_ptr<harlune::TrackAnalysis> analysis;
    dispatchUntil ([&]
    {
        harlune::PitchTrackTask::getInstance()->timerCallback();
        auto& arrangement = editor.getArrangement();
        if (! editor.getSession().hasPendingSources() && arrangement.clips.size() == 1)
            if (const auto* source = arrangement.getSource (arrangement.clips.begin()->second->sourceId))
                analysis = std::make_unique<harlune::TrackAnalysis> (*source);
        return analysis != nullptr;
    }, std::chrono::minutes (2), std::chrono::milliseconds (20));
    return analysis;
}

/** One take per rate and block size, each armed by a click on the record button; then the notes
    of the last one. */
int recordTakes (juce::AudioPluginInstance& instance, juce::Component& hostedEditor, PlayingHead& head,
                 uint32_t offColour)
{
    const RecordButton recordButton (hostedEditor);

    juce::MidiBuffer midi;
    juce::File lastTake;
    double lastRate = 0.0;
    int take = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto vocal = vocalAt (rate);
        for (const int blockSize : { 1, 64, 511, 2048 })
        {
            const auto what = juce::String (rate) + " Hz in blocks of " + juce::String (blockSize);
            instance.releaseResources();
            instance.setPlayConfigDetails (2, 2, rate, blockSize);
            instance.prepareToPlay (rate, blockSize);
            head.rate = rate;
            head.playing = false;
            head.samples = (int64_t) std::llround (takeStartSeconds (take) * rate);
            dispatchPendingMessages();

            const auto before = transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
            if (! recordButton.arm (offColour))
                return fail ("the record button did not arm for the take at " + what);

            head.playing = true;
            const int blocks = (vocal.getNumSamples() + blockSize - 1) / blockSize;
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                const int from = b * blockSize;
                const int n = std::min (blockSize, vocal.getNumSamples() - from);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, vocal, c, from, n);
                instance.processBlock (buffer, midi);
                head.samples += blockSize;
            }
            head.playing = false;
            buffer.clear();
            instance.processBlock (buffer, midi);   // stopped: the take ends

            const auto file = waitForTake (before, (int64_t) blocks * blockSize);
            if (file == juce::File())
            {
                grabScreen (juce::File::getCurrentWorkingDirectory().getChildFile ("hosted-editor-no-take.png"));
                return fail ("no whole transfer file for the take at " + what);
            }
            auto reader = readTake (file);
            juce::AudioBuffer<float> back (2, blocks * blockSize);
            reader->read (&back, 0, back.getNumSamples(), 0, true, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < back.getNumSamples(); ++i)
                    if (back.getSample (c, i) != (i < vocal.getNumSamples() ? vocal.getSample (c, i) : 0.0f))
                        return fail ("the take at " + what + " differs from the fed vocal at sample "
                                     + juce::String (i) + " of channel " + juce::String (c));
            std::cout << "take " << take + 1 << " at " << what << ": " << file.getFileName() << " holds the fed vocal"
                      << std::endl;
            lastTake = file;
            lastRate = rate;
            ++take;

            // The editor takes a finished take on its registry's next tick and holds one at a
            // time: the next take is armed once this one is in the document (analysed, where it
            // was recorded), as a user's next take comes long after the tick.
            const bool opened = dispatchUntil ([&]
            {
                const auto state = readState (instance);
                return state.status == harlune::StoredPluginState::Status::read
                    && (int) state.record->clips.size() == take;
            }, std::chrono::minutes (2), std::chrono::milliseconds (100));
            if (! opened)
                return fail ("the editor did not open the take at " + what);
        }
    }

    // Every take is opened for analysis where it was recorded; the last one's notes are those of
    // analysing it here.
    const harlune::TrackAnalysis* taken = nullptr;
    harlune::StoredPluginState state;
    dispatchUntil ([&]
    {
        state = readState (instance);
        if (state.status == harlune::StoredPluginState::Status::read && (int) state.record->clips.size() == takeCount)
            taken = analysisAt (*state.record, takeStartSeconds (takeCount - 1));
        return taken != nullptr;
    }, std::chrono::minutes (2), std::chrono::milliseconds (100));
    if (taken == nullptr)
    {
        juce::String clips = " (state " + juce::String ((int) state.status) + ", payload "
                             + juce::String ((int) state.payloadStatus) + ")";
        if (state.status == harlune::StoredPluginState::Status::read)
            for (const auto& [id, clip] : state.record->clips)
                clips << " " << clip.position << ".." << clip.endTime;
        return fail ("the editor did not open every take where it was recorded; its clips:" + clips);
    }
    const auto expected = analyseDirectly (lastTake, lastRate);
    if (expected == nullptr)
        return fail ("the last take could not be analysed here");
    if (const auto difference = compareNotes (*taken, *expected); difference.isNotEmpty())
        return fail ("the editor's notes of the last take: " + difference);
    std::cout << "the editor holds " << takeCount << " takes; the last one's " << expected->notes.size()
              << " notes are those of analysing it directly" << std::endl;
    return 0;
}

//==================================================================================================
// The state, edited, in a second instance

/** A stored state with its document's last take edited: note 1 two semitones higher. */
struct EditedState
{
    harlune::StoredPluginState parts;         // the document, which holds the edited analysis
    const harlune::TrackAnalysis* edited = nullptr;
    juce::MemoryBlock hostBlock;              // the state as the host gives it back
};

EditedState editState (const juce::MemoryBlock& state)
{
    EditedState result;
    const auto kept = splitHostState (state);
    result.parts = harlune::readStoredPluginState (kept.own.getData(), kept.own.getSize());
    if (result.parts.status != harlune::StoredPluginState::Status::read)
        return result;
    auto* take = const_cast<harlune::TrackAnalysis*> (analysisAt (*result.parts.record, takeStartSeconds (takeCount - 1)));
    if (take == nullptr || take->notes.size() < 2)
        return result;
    take->applyNotePitchOffset (1, true, false, false, 2.0f);
    result.edited = take;

    juce::MemoryBlock own;
    {
        juce::MemoryOutputStream out (own, false);
        harlune::SerializationOutputStream container (out);
        harlune::writeProjectPayload (container, *result.parts.record);
        container.write (result.parts.rest.getData(), result.parts.rest.getSize());
        container.flush();
    }
    result.hostBlock = joinHostState (kept, own);
    return result;
}

int restoreEditedState (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                        const juce::MemoryBlock& state)
{
    const auto editedState = editState (state);
    const auto& given = editedState.hostBlock;
    const auto* edited = editedState.edited;
    if (edited == nullptr)
        return fail ("the first instance's state holds no last take to edit");

    constexpr double rate = 96000.0;
    constexpr int blockSize = 512;
    auto restored = createInstance (format, description, rate, blockSize);
    if (restored == nullptr)
        return fail ("second instance");
    PlayingHead head;
    head.rate = rate;
    restored->setPlayHead (&head);
    restored->setNonRealtime (true);
    restored->setPlayConfigDetails (2, 2, rate, blockSize);
    restored->prepareToPlay (rate, blockSize);
    restored->setStateInformation (given.getData(), (int) given.getSize());

    // The editor plays the restored document: over the last take, silence from the host turns
    // into the take's audio.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, blockSize);
    bool sounding = false;
    dispatchUntil ([&]
    {
        head.samples = (int64_t) std::llround (takeStartSeconds (takeCount - 1) * rate);
        for (int b = 0; b < (int) (1.5 * rate) / blockSize && ! sounding; ++b)
        {
            buffer.clear();
            restored->processBlock (buffer, midi);
            head.samples += blockSize;
            sounding = buffer.getMagnitude (0, blockSize) > 1.0e-3f;
        }
        return sounding;
    }, harlune::test::waitBound, std::chrono::milliseconds (100));
    if (! sounding)
        return fail ("the second instance does not play the restored document");

    // Its editor stores the notes with the edit again.
    const auto back = readState (*restored);
    const auto* restoredTake = back.status == harlune::StoredPluginState::Status::read
                                   ? analysisAt (*back.record, takeStartSeconds (takeCount - 1)) : nullptr;
    if (restoredTake == nullptr)
        return fail ("the second instance's editor holds no last take");
    if (const auto difference = compareNotes (*restoredTake, *edited); difference.isNotEmpty())
        return fail ("the second instance's notes: " + difference);
    if (restoredTake->pitch != edited->pitch)
        return fail ("the second instance's pitch curve is not the edited one");
    if ((int) back.record->clips.size() != takeCount)
        return fail ("the second instance holds " + juce::String ((int) back.record->clips.size()) + " clips");
    std::cout << "the edited state restored into a second instance, which plays it and stores the edit again"
              << std::endl;
    restored.reset();
    return 0;
}

int runWindowCheck (const juce::File& bundle, const juce::File& png)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + bundle.getFullPathName());
    const auto& description = *descriptions.getFirst();

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto instance = createInstance (format, description, rate, blockSize);
    if (instance == nullptr)
        return fail ("instance for the window");
    PlayingHead head;
    instance->setPlayHead (&head);
    instance->setPlayConfigDetails (2, 2, rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
        return fail ("the plug-in made no editor");
    std::cout << "editor " << editor->getWidth() << " x " << editor->getHeight() << std::endl;

    juce::DocumentWindow window ("Harlune in a host", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (editor, true);
    window.setTopLeftPosition (0, 0);
    // The pointer off the window before it shows, so that the editor's first picture has
    // nothing hovered: the record button's background there is its colour when off.
    movePointerTo (1500, 950);
    window.setVisible (true);
    const RecordButton shownButton (*editor);
    uint32_t offColour = 0;
    if (! dispatchUntil ([&] { return shownButton.readBackground (offColour) && offColour != 0; },
                         harlune::test::waitBound, std::chrono::milliseconds (40)))
        return fail ("the hosted editor never showed on the screen (where the black window was)");

    // The document has no audio yet: the host's signal passes through the own track unchanged.
    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, blockSize), fed (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                fed.setSample (channel, i, random.nextFloat() - 0.5f);
        buffer.makeCopyOf (fed, true);
        instance->processBlock (buffer, midi);
        head.samples += blockSize;
        for (int channel = 0; channel < 2; ++channel)
            if (std::memcmp (buffer.getReadPointer (channel), fed.getReadPointer (channel), sizeof (float) * blockSize) != 0)
                return fail ("the host's signal changed in block " + juce::String (block));
        if (block % 20 == 0)
            dispatchPendingMessages();
    }
    std::cout << "200 played blocks passed unchanged" << std::endl;

    dispatchPendingMessages();
    if (! grabScreen (png))
        return fail ("no picture of the screen in " + png.getFullPathName());
    std::cout << "picture of the hosted editor: " << png.getFullPathName() << std::endl;

    if (const int failed = recordTakes (*instance, *editor, head, offColour); failed != 0)
        return failed;
    const auto takesPicture = png.getSiblingFile (png.getFileNameWithoutExtension() + "-takes.png");
    if (! grabScreen (takesPicture))
        return fail ("no picture of the screen in " + takesPicture.getFullPathName());
    std::cout << "picture of the editor with its takes: " << takesPicture.getFullPathName() << std::endl;

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    window.clearContentComponent();
    instance->editorBeingDeleted (editor);
    delete editor;
    dispatchPendingMessages();

    if (const int failed = restoreEditedState (format, description, state); failed != 0)
        return failed;

    instance.reset();
    std::cout << "window check passed" << std::endl;
    return 0;
}

/** Under an X server without a window manager only a JUCEApplication survives (the framework
    installs its X error handler there): the window check runs from inside initialise(). */
class WindowCheckApplication : public juce::JUCEApplicationBase
{
public:
    static inline juce::File bundle, picture;

    const juce::String getApplicationName() override { return "Harlune host check"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (runWindowCheck (bundle, picture));
        quit();
    }
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};

juce::JUCEApplicationBase* createWindowCheckApplication()
{
    return new WindowCheckApplication();
}

} // namespace

int main (int argc, char** argv)
{
    const bool window = argc == 4 && juce::String (argv[2]) == "--window";
    if (argc != 2 && ! window)
    {
        std::cerr << "usage: harlune_host_check <plug-in bundle or .so> [--window <png>]" << std::endl;
        return 2;
    }

    const auto bundle = bundleFolderOf (juce::File (juce::String::fromUTF8 (argv[1])));
    if (window)
    {
        // A home and settings of the check's own: the takes go to its music folder.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("harlune-host-check-", "", false);
        home.getChildFile ("Music").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        WindowCheckApplication::bundle = bundle;
        WindowCheckApplication::picture = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[3]));
        juce::JUCEApplicationBase::createInstance = &createWindowCheckApplication;
        const int result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
        home.deleteRecursively();
        return result;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return runHostCheck (bundle);
}
