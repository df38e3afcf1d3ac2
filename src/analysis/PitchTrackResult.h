#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "model/FrameRange.h"
#include "model/NoteRange.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace harlune
{

class AnalysisEditor;
class AnalysisProgressReports;   // the host document's analysis progress reports
struct HostAudioSource;          // an audio source of the host document

/** One pitch analysis: at once the request (the first members, set by whoever asks for the
    analysis) and the result (the rest, filled by the job). Cached by `PitchTrackTask` under the
    UTF-8 text of `sourceKey`.

    Reader ownership: a file request's reader passes with the result to the editor that asked
    (exactly once, through `PitchTrackTask::takeFinishedAnalysis`); the job never deletes it. An
    ARA request's reader belongs to the job, and the cached copy carries none.
*/
struct PitchTrackResult
{
    // Request ----------------------------------------------------------------
    juce::AudioFormatReader* reader = nullptr;  // the audio to analyse; its length is the job's weight

    // Result: analysis geometry -------------------------------------------------
    double analysisRate = 0.0;                  // 44100, 48000, 88200 or 96000 Hz
    int32_t frameSize = 0;                      // analysis frame length N
    int32_t hopSize = 0;                        // samples between frames
    int32_t frameOverhang = 0;                  // N - (analysed samples mod hop); requester sets 0

    // Request ----------------------------------------------------------------
    HostAudioSource* araAudioSource = nullptr;  // the host's audio source; null for files
    juce::String sourceKey;                     // the file's full path or the source's persistent id
    AnalysisProgressReports* araDocumentController = nullptr;  // the progress reports of the host
                                                // document controller that asked (which it also
                                                // identifies); null for files
    AnalysisEditor* editor = nullptr;           // the editor that asked; null for ARA requests

    // Result: per-frame curves -------------------------------------------------
    std::vector<float> pitch;                   // in FFT bins of N: f0 = value x analysisRate / N
    std::vector<bool> voiced;
    std::vector<bool> silentFrames;
    std::vector<FrameRange> sibilantRanges;     // inclusive frame ranges of unvoiced audible sound
    std::vector<float> crossingRate;            // mean-crossing rate, low-passed
    std::vector<float> framePeak;               // peak of the mono signal around the frame centre
    std::vector<float> frameLevel;              // a second per-frame peak curve
    std::vector<NoteRange> notes;               // the segmented notes
    std::vector<float> boundaryScore;           // note-boundary score 0..1, plus one trailing 0
    bool channelsDiffer = false;                // stereo source with differing channels

    // Request ----------------------------------------------------------------
    bool overwriteClips = false;                // lay the new clip over the document's clips
    juce::String overwriteFilePath;             // the file's path when overwriteClips is set

    /** The job's weight in the combined progress: the reader's length in samples (0 without a
        reader). 64-bit, so that long sources neither wrap nor overflow the sums. */
    int64_t weight() const noexcept
    {
        return reader != nullptr ? std::max<int64_t> (0, reader->lengthInSamples) : 0;
    }

    /** A ready empty record for look-ups that find nothing. */
    static const PitchTrackResult& empty()
    {
        static const PitchTrackResult none;
        return none;
    }
};

} // namespace harlune
