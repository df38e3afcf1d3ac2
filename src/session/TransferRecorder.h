#pragma once

#include "model/TempoRecord.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace harlune
{

/** Records the host's audio of a plug-in track into a transfer file: 32-bit float WAV at the
    host's rate, in the editor's transfer folder, named by the local time when recording starts.

    The audio thread only copies each played block into two lock-free FIFOs (samples, and one
    small header per block) that arm() allocates; the recorder's writer thread names, opens and
    writes the file and keeps the level curve and the tempo changes. A file that cannot be made
    disarms the recorder and is reported once; a full FIFO ends the recording (the file keeps
    what reached it) and is reported once.

    Threads:
    - message thread: arm, finish, the getters, the callbacks (onFinished, onProblem);
    - audio thread: recordBlock, requestFinish, isArmed, isRecording (lock-free, no allocation,
      no I/O);
    - the writer thread: everything with the file, and the level and tempo lists under a lock
      of their own that the audio thread never takes. */
class TransferRecorder : private juce::Thread
{
public:
    TransferRecorder();
    ~TransferRecorder() override;

    /** What the host said about one block. */
    struct HostBlock
    {
        int64_t rawPosition = 0;        // samples; negative during a pre-roll
        int numSamples = 0;
        double sampleRate = 44100.0;    // the host's (the file's) rate
        double editorRate = 44100.0;    // the editor's output rate (level step)
        bool fillsGaps = false;         // the hosts that leave gaps in their positions
        bool skipsOneMore = false;      // the hosts whose pre-roll is one sample longer
        TempoRecord timing;             // time, quarters, tempo, signature; flag unused
    };

    // Message thread ---------------------------------------------------------------------------

    /** Allocates the FIFOs for the channel count and starts the writer thread; false when already
        armed or when the folder cannot be made. */
    bool arm (const juce::File& transferFolder, int numChannels, int fifoSamples = defaultFifoSamples);
    /** Ends a running recording: what is queued is written, the file closed, the writer thread
        stopped and the FIFOs freed; disarms. onFinished follows for a file that was written. */
    void finish();

    /** The file was closed (message thread, after the recording ended). */
    std::function<void (const juce::File&)> onFinished;
    /** Something went wrong (title, text): called once per arming. */
    std::function<void (const juce::String&, const juce::String&)> onProblem;

    juce::File getTransferFile() const;
    std::vector<float> getLevelCurve() const;
    int getLevelStep() const;
    std::vector<TempoRecord> getTempoChanges() const;
    double getRecordingSampleRate() const;
    int32_t getStartPosition() const noexcept { return startPosition.load (std::memory_order_relaxed); }
    /** Samples written to the file so far (gaps included); any thread. */
    int64_t getRecordedSamples() const noexcept { return recordedSamples.load (std::memory_order_relaxed); }

    // Audio thread -----------------------------------------------------------------------------

    bool isArmed() const noexcept;
    bool isRecording() const noexcept { return phase.load() == Phase::recording; }
    /** Queues the block from host sample 0 on (the pre-roll is skipped). A take's first block
        that the host reports at 0 may have begun before it (the VST3 wrapper clamps a pre-roll's
        position to 0), so its place is taken from the block after it: when that one starts less
        than the first block's length later, the first began that much before 0. Samples before 0
        are not written; a first block that no block follows is not written either. */
    void recordBlock (const juce::AudioBuffer<float>& buffer, const HostBlock& block) noexcept;
    /** The host stopped or jumped: the writer ends the recording after the queued blocks. */
    void requestFinish() noexcept;

    static constexpr int defaultFifoSamples = 0x400000;

    /** The first free name for base in the folder: base ".wav", then base "_1.wav" and on, skipping
        names that exist on disk or that a recording of this process has taken. The name stays
        taken for the life of the process. Any thread (a mutex of its own). */
    static juce::File claimTransferFile (const juce::File& folder, const juce::String& base);

private:
    enum class Phase { idle, armed, recording, finishing, failed };

    struct BlockHeader
    {
        int count = 0;          // samples queued for the block
        int drop = 0;           // of them, not written: they lie before host sample 0
        int gap = 0;            // silence before it
        bool startsFile = false;
        double sampleRate = 0.0;
        double editorRate = 0.0;
        TempoRecord timing;
    };

    // Audio thread.
    /** Queues a block's samples, and its header unless the header is to wait (a held block);
        false, and the recording ends, when the FIFOs are full. */
    bool queue (const juce::AudioBuffer<float>& buffer, const BlockHeader& header, bool withHeader) noexcept;
    void queueHeader (const BlockHeader& header) noexcept;
    /** Places the held first block by the position and length of the block after it, and queues
        its header. */
    void placeHeldBlock (int64_t nextPosition, int nextCount) noexcept;
    /** The take's first sample is at the position: the header starts the file. */
    void anchor (BlockHeader& header, int64_t position) noexcept;
    void run() override;
    void writeQueued();
    bool startFile (const BlockHeader& header);
    void writeGap (int gap);
    void meter (const float* const* channels, int numChannels, int count);
    void endFile();
    void report (const juce::String& title, const juce::String& text);
    void postFinished();

    std::atomic<Phase> phase { Phase::idle };
    std::atomic<bool> finishRequested { false }, overflowed { false };

    // FIFOs (allocated by arm, freed by finish).
    int channels = 0;
    juce::AudioBuffer<float> sampleFifo;
    std::unique_ptr<juce::AbstractFifo> sampleIndex;
    std::vector<BlockHeader> headers;
    std::unique_ptr<juce::AbstractFifo> headerIndex;

    // Audio thread's bookkeeping. Until the take's first sample has its place (anchored), a
    // first block reported at 0 is held: its samples are queued, its header waits.
    int64_t nextHostPosition = 0, previousBlockPosition = 0;
    bool anchored = false;
    bool holding = false;
    BlockHeader held;
    std::atomic<int32_t> startPosition { 0 };
    std::atomic<int64_t> recordedSamples { 0 };   // written by the writer thread

    // Counts the armings (message thread; the writer reads it, set before it started).
    uint32_t arming = 0;

    // Writer thread's.
    juce::File folder;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> writeBuffer;
    int levelHop = 256, levelStep = 256;
    int64_t samplesCounted = 0;
    float hopPeak = 0.0f;
    std::vector<float> peakWindow;
    TempoRecord lastTempo;
    bool reported = false;

    // Read by the message thread.
    mutable juce::CriticalSection resultLock;
    juce::File transferFile;
    std::vector<float> levelCurve;
    std::vector<TempoRecord> tempoChanges;
    double recordingSampleRate = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransferRecorder)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferRecorder)
};

} // namespace harlune
