#pragma once

#include "dsp/ExportFile.h"
#include "dsp/RenderEditor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace harlune
{

class Clip;
class TrackAnalysis;
class TrackPlayer;

/** The modal progress overlay of a running export ("Export..."), made by the editor's panel
    factory over the value the task gives it. Message thread only. */
class ExportProgressView
{
public:
    virtual ~ExportProgressView() = default;
    virtual bool isShowingModal() const = 0;
    /** Centres the panel on the editor, shows it and enters its modal state without focus. */
    virtual void show() = 0;
    /** Leaves the modal state and removes the panel from the editor. */
    virtual void close() = 0;
};

/** What an export needs of the editor beyond rendering. Message thread, except
    getRenderEditor and getBackgroundReader, which the export thread calls while playback and
    the render step of the editor are stopped. */
class ExportEditor
{
public:
    virtual ~ExportEditor() = default;
    virtual RenderEditor& getRenderEditor() = 0;
    /** The loaded background file's reader; null when none is loaded. */
    virtual juce::AudioFormatReader* getBackgroundReader() = 0;
    /** The editor's panel factory: the export's progress panel, watching progress (0 .. 1). */
    virtual std::unique_ptr<ExportProgressView> createExportProgressView (double& progress) = 0;
    /** The editor's information window. */
    virtual void showInformation (const juce::String& title, const juce::String& reason) = 0;
};

/** One export as the dialog sets it up. Positions are output samples at the writer's rate. */
struct ExportJob
{
    std::unique_ptr<ExportFile> file;
    const Clip* clip = nullptr;
    TrackPlayer* player = nullptr;
    int32_t trackId = 0;
    int32_t start = 0;
    int32_t length = 0;
    bool includeBackground = false;
    bool fadeIn = false;
    bool fadeOut = false;
};

/** Start, length and fades of an export (the dialog's step 10). */
struct ExportRange
{
    int32_t start = 0;
    int32_t length = 0;
    bool fadeIn = false;
    bool fadeOut = false;
};

/** The whole edited track at the writer's rate, lengthened to the background file when it is
    mixed in and longer, or only the cycle area when asked and a cycle exists. backgroundLength
    is in samples of the background file at backgroundRate (0 without one). */
ExportRange computeExportRange (const TrackAnalysis& analysis, const Clip& clip, double trackRate, double writerRate,
                                juce::int64 backgroundLength, double backgroundRate, const CycleRange& cycle,
                                bool cycleOnly);

/** Renders the edited audio of one track offline on its own thread ("Export Thread") with the
    segment rendering of playback, on a private player at the writer's rate, and streams it to
    an ExportFile block by block: memory stays bounded whatever the length. The background is
    mixed in when asked, a cycle export is faded at its ends, and the progress is shown in the
    editor's modal progress panel. The source is read through the player's reader, which the
    editor had from the one opener: a read that ends early fails the export and keeps the file.

    Threads: prepare, start, timerCallback and the destructor run on the message thread; run
    and getNextAudioBlock on the export thread, which uses engine set 0 of the editor and the
    private player alone, relying on the dialog having stopped playback and the render step.
    The export thread writes an atomic progress after every block; the timer copies it into
    the value the progress bar polls. */
class ExportTask : private juce::Thread,
                   public juce::AudioSource,
                   private juce::Timer
{
public:
    explicit ExportTask (ExportEditor& editor);
    ~ExportTask() override;

    /** Takes over the job (not while an export runs). */
    void prepare (ExportJob job);

    /** Shows the progress panel (unless it is modal already) and starts the thread at the middle priority
        and the timer at 100 ms. */
    void start();

    /** Runs the prepared export on the calling thread: render, write, commit. True when the
        file was written and has replaced the chosen one. */
    bool runExport();

    bool isExporting() const { return isThreadRunning(); }
    /** Asks a running export to end and waits until its thread has: the file is not committed
        (an existing file of its name stays), the progress panel closes and the cut is reported
        like a failure. The export thread never waits for the message thread, so this returns
        within one render hop. Message thread; nothing happens while no export runs. */
    void cancel();
    double getProgress() const noexcept { return progress.load(); }
    /** The reason of the last failed export (empty after a success). */
    juce::String getFailure() const;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    /** The next info.numSamples samples of the export (silence past its end); consecutive calls
        deliver consecutive stretches. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Closes the panel once the export has ended, then reports a failure. */
    void timerCallback() override;

    static constexpr int blockLength = 8192;
    static constexpr int fadeLength = 128;

private:
    struct Session;

    void run() override;
    void beginRendering();
    void endRendering();
    /** True once the private player's source failed to deliver what it held (export thread). */
    bool sourceReadFailed() const;
    bool renderChunk();
    void applyFades (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int firstIndex) const;
    void setFailure (const juce::String& reason);

    ExportEditor& editor;
    ExportJob job;
    std::unique_ptr<Session> session;
    std::atomic<double> progress { 0.0 };
    double shownProgress = 0.0;
    std::unique_ptr<ExportProgressView> progressView;
    std::vector<float> fadeWindow;

    juce::CriticalSection failureLock;
    juce::String failure;
    bool failureReported = true;

    JUCE_DECLARE_NON_COPYABLE (ExportTask)
};

} // namespace harlune
