#pragma once

#include "app/plugin/PluginProcessor.h"
#include "model/TimeMapRegistry.h"
#include "ui/editor/TrackSwitcher.h"

#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harlune::test
{

/** Runs the message loop until the condition holds (within the tests' bound, or a longer one). */
inline bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds bound = waitBound)
{
    return dispatchUntil (condition, bound);
}

/** A switcher that keeps the 13 bytes it read per editor and writes them back. */
struct RecordingSwitcher : TrackSwitcher
{
    void addTrack (uint64_t key, MainComponent& editor) override { tracks[&editor] = key; }
    void removeTrack (uint64_t, MainComponent& editor) override { tracks.erase (&editor); }
    void writeTrackState (uint64_t, MainComponent& editor, juce::OutputStream& out) override
    {
        auto it = states.find (&editor);
        if (it == states.end())
            for (int i = 0; i < stateBytes; ++i)
                out.writeByte (i < stateBytes - 1 ? (char) 0xff : 0);
        else
            out.write (it->second.data(), it->second.size());
    }
    void readTrackState (uint64_t, MainComponent& editor, juce::InputStream& in) override
    {
        std::vector<char> bytes ((size_t) stateBytes);
        in.read (bytes.data(), stateBytes);
        states[&editor] = bytes;
        ++reads;
    }
    bool isShown (uint64_t) override { return shown; }
    void show (uint64_t key, juce::Component&, bool viaButton) override
    {
        ++shows;
        shownViaButton = viaButton;
        shown = true;
        lastKey = key;
    }
    void hide (uint64_t key) override
    {
        ++hides;
        shown = false;
        lastKey = key;
    }
    bool handleKey (uint64_t, const juce::KeyPress&, bool) override { return false; }
    bool isOwnedBy (uint64_t, const juce::Component&) override { return false; }
    void layOut (uint64_t) override {}
    void clear() override { tracks.clear(); states.clear(); }

    std::map<MainComponent*, uint64_t> tracks;
    std::map<MainComponent*, std::vector<char>> states;
    int reads = 0, shows = 0, hides = 0;
    bool shown = false, shownViaButton = false;
    uint64_t lastKey = 0;   // the document key of the last show or hide
};

/** Settings in a scratch folder, the recording switcher installed and the shared time map empty,
    for one test. */
class PluginFixture
{
public:
    PluginFixture()
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        TrackSwitcher::install (&switcher);
        // Tempos an earlier test's blocks posted are taken first, so they cannot fill this one's map.
        TimeMapRegistry::getInstance().applyPendingHostTempos();
        TimeMapRegistry::getInstance().resetTimeMap (0);
    }

    ~PluginFixture()
    {
        TrackSwitcher::install (nullptr);
        setHostKindOverride (std::nullopt);
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    const juce::File folder = uniqueTestFolder ("plugin");
    RecordingSwitcher switcher;
    std::optional<std::string> previous;
};

/** A PluginFixture whose HOME is a folder of its own inside the scratch folder, so that the
    transfer files (under its music folder) are the test's alone. */
class PluginHomeFixture : public PluginFixture
{
public:
    PluginHomeFixture()
    {
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~PluginHomeFixture() { setenv ("HOME", previousHome.c_str(), 1); }

    juce::File transferFolder() const { return home.getChildFile ("Music/Harlune/Transfer"); }

    const juce::File home = folder.getChildFile ("home");
    std::string previousHome;
};

/** A host's play head with settable values. With clampsPreRoll it reports a position before 0 as
    the framework's VST3 wrapper does: the sample position and the time clamped to 0, the musical
    position as the host gave it. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto reported = clampsPreRoll ? std::max<int64_t> (0, samples) : samples;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setTimeInSamples (reported);
        info.setTimeInSeconds ((double) reported / rate);
        info.setPpqPosition ((double) samples / rate * tempo / 60.0);
        info.setIsPlaying (playing);
        return info;
    }

    double tempo = 120.0, rate = 48000.0;
    int numerator = 4, denominator = 4;
    int64_t samples = 0;
    bool playing = true;
    bool clampsPreRoll = false;
};

/** Plays the samples from `from` on (silence past their end), in both channels, as one host block
    of n samples through the processor, then moves the play head on by the block. */
inline void playHostBlock (juce::AudioProcessor& processor, FakePlayHead& head, const std::vector<float>& samples,
                           size_t from, int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, from + (size_t) i < samples.size() ? samples[from + (size_t) i] : 0.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    head.samples += n;
}

} // namespace harlune::test
