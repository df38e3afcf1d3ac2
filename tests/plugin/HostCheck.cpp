// Loads the plug-in's VST3 bundle as a host would, runs it at 44100, 48000 and 96000 Hz with
// blocks of 1, 64, 511 and 2048 frames, checks that every output sample is finite, and restores
// its state into a second instance. Exits non-zero on the first failure.
//
// With --window (needs a display) it opens the hosted editor in a window instead, plays the
// host's signal through the instance's own track (which must pass unchanged while the document
// has no audio), saves a picture of the screen with ffmpeg's X11 grabber, and restores the
// track's state into a second instance.
//
//   harlune_host_check <path of the bundle's .so, or of the .vst3 folder> [--window <png>]

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{

// The folder test looks at the disk, so a bundle folder has to exist to be returned as it is. Any
// other path counts as the binary and loses three levels: Harlune.so, then x86_64-linux, then
// Contents.
juce::File bundleFolderOf (const juce::File& path)
{
    // .../Harlune.vst3/Contents/x86_64-linux/Harlune.so -> .../Harlune.vst3
    if (path.isDirectory())
        return path;
    return path.getParentDirectory().getParentDirectory().getParentDirectory();
}

// Gives back 1 so that a check can print its reason and leave in one statement. The number travels
// up unchanged and becomes the exit code of the process; 2 is kept for wrong arguments.
int fail (const juce::String& message)
{
    std::cerr << "host check failed: " << message << std::endl;
    return 1;
}

// Stops at the first NaN or infinity. A buffer without channels or samples passes.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// Returns null when the format refuses, after printing the format's own reason. The callers then
// add through fail() which step was under way, so a failure leaves two lines.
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

// Every pair of rate and block size gets a new instance, so nothing left over from one
// configuration can hide a fault in the next. The state is taken along the way and compared at the
// end.
int runHostCheck (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // Scans the bundle and adds a description for each plug-in type found. Only the first is used,
    // and an empty list ends the check before getFirst() could return null.
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + bundle.getFullPathName());

    const auto& description = *descriptions.getFirst();
    std::cout << "found " << description.name << " (" << description.pluginFormatName << ")" << std::endl;

    // The fixed seed gives the same noise on each run, so a failing block can be reproduced. The
    // generator is not reset between configurations.
    juce::Random random (1234);
    juce::MemoryBlock state;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 511, 2048 })
        {
            auto instance = createInstance (format, description, sampleRate, blockSize);
            if (instance == nullptr)
                return fail ("instance at " + juce::String (sampleRate) + " Hz");

            // The channel layout, rate and block size are set before prepareToPlay, which may size
            // its buffers by them.
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);

            // processBlock works in place, so the buffer has to hold the two inputs as well as all
            // outputs, whichever is more.
            juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            // About a quarter of a second of audio: at 44100 Hz that is 11025 frames, so 11025
            // blocks of 1, 172 of 64, 21 of 511 or 5 of 2048. The floor of 4 would take effect
            // only for blocks above 2756 frames at that rate.
            const int blocks = juce::jmax (4, static_cast<int> (sampleRate / 4) / blockSize);

            for (int block = 0; block < blocks; ++block)
            {
                // Noise from -1 up to 1 is written anew for each block, because the previous call
                // replaced the buffer's content with output.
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

            // The first state that is not empty is kept. If an instance gives no bytes, the next
            // configuration is asked again, so the check below fails only when none of the twelve
            // gave any.
            if (state.isEmpty())
                instance->getStateInformation (state);
        }
    }

    if (state.isEmpty())
        return fail ("the plug-in stored an empty state");

    // This instance is never prepared or played: restoring a state must not depend on that.
    auto restored = createInstance (format, description, 44100.0, 512);
    if (restored == nullptr)
        return fail ("second instance");

    // The comparison is a round trip. The restored instance writes its state again, and both
    // blocks must match in size and in every byte, so a state holding a time stamp or a random
    // value would fail here.
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    if (restoredState != state)
        return fail ("the second instance did not restore the state of the first");

    std::cout << "state of " << state.getSize() << " bytes restored into a second instance" << std::endl;
    std::cout << "host check passed" << std::endl;
    return 0;
}

/** A host transport that plays from 0 at 120 beats per minute. */
struct PlayingHead : juce::AudioPlayHead
{
    // At 120 beats per minute two quarters pass each second, so the quarter position is twice the
    // time: sample 24000 at 48000 Hz is 0.5 s and quarter 1.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        info.setPpqPosition ((double) samples / rate * 2.0);
        info.setIsPlaying (true);
        return info;
    }

    // Has to equal the rate given to prepareToPlay, or the seconds and quarters would drift from
    // the samples.
    double rate = 48000.0;
    // Start of the next block, moved on by whoever calls processBlock. It is a plain integer
    // without a lock, so both must happen on one thread.
    int64_t samples = 0;
};

// Needs ffmpeg on the search path and a display. The exit code is tested as well as the file,
// because a picture left by an earlier run would satisfy the file test alone.
bool grabScreen (const juce::File& png)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return false;
    juce::ChildProcess ffmpeg;
    // Without -y ffmpeg would ask before replacing an existing picture. One frame of 1600 x 1000
    // is taken from the display's top left corner, so the screen must be at least that large.
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-y", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                            "1600x1000", "-i", display, "-frames:v", "1", png.getFullPathName() }))
        return false;
    ffmpeg.waitForProcessToFinish (20000);
    return ffmpeg.getExitCode() == 0 && png.existsAsFile();
}

// Call it on the message thread. Window events, timers and repaints of the hosted editor run only
// while this loop does, so each wait in the window check goes through here instead of sleeping.
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Audio, editor and messages share one thread here: blocks are processed between short turns of
// the message loop. The picture and the state are taken while the editor is still open, and the
// editor is removed before the instance that made it.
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
    // The instance keeps this pointer, so the head must stay alive for as long as blocks are
    // processed.
    instance->setPlayHead (&head);
    instance->setPlayConfigDetails (2, 2, rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    // The caller owns the editor returned here and deletes it by hand further down.
    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
        return fail ("the plug-in made no editor");
    std::cout << "editor " << editor->getWidth() << " x " << editor->getHeight() << std::endl;

    juce::DocumentWindow window ("Harlune in a host", juce::Colours::black, 0, true);
    // With no native title bar and a height of 0 the editor fills the window from its top edge,
    // and the position 0, 0 puts it inside the area that the picture covers.
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    // The window only shows the editor and will not delete it; the second argument makes the
    // window take the editor's size.
    window.setContentNonOwned (editor, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    runMessageLoop (1500);

    // The document has no audio yet: the host's signal passes through the own track unchanged.
    juce::Random random (99);
    // processBlock overwrites its input, so the fed samples are kept in a second buffer to compare
    // with.
    juce::AudioBuffer<float> buffer (2, blockSize), fed (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                fed.setSample (channel, i, random.nextFloat() - 0.5f);
        buffer.makeCopyOf (fed, true);
        instance->processBlock (buffer, midi);
        // Moved on after the call, so a block sees the position of its own first sample: the
        // fourth block starts at 1536.
        head.samples += blockSize;
        // Compares bits, not values within a tolerance: even a gain of 1 applied with rounding
        // would fail.
        for (int channel = 0; channel < 2; ++channel)
            if (std::memcmp (buffer.getReadPointer (channel), fed.getReadPointer (channel), sizeof (float) * blockSize) != 0)
                return fail ("the host's signal changed in block " + juce::String (block));
        // Ten times in the 200 blocks the message thread gets 5 ms, so that editor and playback
        // are exercised together.
        if (block % 20 == 0)
            runMessageLoop (5);
    }
    std::cout << "200 played blocks passed unchanged" << std::endl;

    // Lets the editor paint the state after playback before the screen is grabbed.
    runMessageLoop (500);
    if (! grabScreen (png))
        return fail ("no picture of the screen in " + png.getFullPathName());
    std::cout << "picture of the hosted editor: " << png.getFullPathName() << std::endl;

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    // The order matters: the window lets go of the editor, then the processor forgets it as its
    // active editor, and only then is it deleted. The framework asserts in the editor's destructor
    // that the processor was told.
    window.clearContentComponent();
    instance->editorBeingDeleted (editor);
    delete editor;
    runMessageLoop (100);

    auto restored = createInstance (format, description, rate, blockSize);
    if (restored == nullptr)
        return fail ("second instance");
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    if (restoredState != state)
        return fail ("the second instance did not restore the track of the first");
    std::cout << "track state of " << state.getSize() << " bytes restored into a second instance" << std::endl;

    // The instances end here, while the play head and the message manager still exist. Locals are
    // destroyed in reverse order, which would take the head away before the instance that points
    // to it.
    restored.reset();
    instance.reset();
    std::cout << "window check passed" << std::endl;
    return 0;
}

/** Under an X server without a window manager only a JUCEApplication survives (the framework
    installs its X error handler there): the window check runs from inside initialise(). */
class WindowCheckApplication : public juce::JUCEApplicationBase
{
public:
    // The framework creates the application through a function without arguments, so main() leaves
    // the two paths here before it starts the framework.
    static inline juce::File bundle, picture;

    const juce::String getApplicationName() override { return "Harlune host check"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    // The whole check runs inside this call. Its result is stored before quit(), because the
    // framework's main() returns that value once the loop has ended.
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
    // The flag counts only as the second of exactly three arguments; other combinations end in the
    // usage line and exit code 2.
    const bool window = argc == 4 && juce::String (argv[2]) == "--window";
    if (argc != 2 && ! window)
    {
        std::cerr << "usage: harlune_host_check <plug-in bundle or .so> [--window <png>]" << std::endl;
        return 2;
    }

    const auto bundle = bundleFolderOf (juce::File (juce::String::fromUTF8 (argv[1])));
    if (window)
    {
        WindowCheckApplication::bundle = bundle;
        // A relative name is resolved against the working directory, an absolute one is taken as
        // it is, so ffmpeg gets a full path.
        WindowCheckApplication::picture = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[3]));
        // Must be set before the framework's main(), which calls this function to make the
        // application.
        juce::JUCEApplicationBase::createInstance = &createWindowCheckApplication;
        return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    }

    // Keeps the message manager alive until runHostCheck has returned and its instances are gone.
    juce::ScopedJuceInitialiser_GUI framework;
    return runHostCheck (bundle);
}
