#pragma once

// A generated sung line taken through the real analysis road (the pitch-track task and job on the
// pool, then the intake and clip building) and filed into a document: what the panel shows of a
// real recording.

#include "analysis/SyntheticVoice.h"
#include "session/intake/IntakeTestEditor.h"

#include "analysis/PitchTrackThreadJob.h"
#include "foundation/GlobalThreadPool.h"
#include "model/Arrangement.h"

#include <chrono>
#include <memory>
#include <thread>

namespace harlune::test
{

/** A melody of notes of 0.25 to 0.85 s with short breaths between them, from a fixed seed, over
    the given length: the pitches walk a major scale around 200 to 400 Hz. */
inline std::vector<SungNote> generatedMelody (double length, unsigned seed = 11)
{
    static const int steps[] = { 0, 2, 4, 5, 7, 9, 11, 12, 14 };
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> degree (0, 8);
    std::uniform_real_distribution<double> noteLength (0.25, 0.85), gap (0.05, 0.3);

    std::vector<SungNote> notes;
    double t = 0.3;
    while (true)
    {
        const double l = noteLength (random);
        if (t + l > length - 0.3)
            break;
        const double midi = 55.0 + steps[degree (random)];
        notes.push_back ({ 440.0 * std::pow (2.0, (midi - 69.0) / 12.0), t, l });
        t += l + gap (random);
    }
    return notes;
}

/** Analyses the line and files its source (id 0) and clip (id 1) into the document. Returns false
    when the analysis did not finish within two minutes. */
inline bool analyseInto (Arrangement& document, const std::vector<SungNote>& line, double length)
{
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    IntakeTestEditor editor;
    PitchTrackTask::registerEditor (&editor);
    editor.arrangement.initialise();
    editor.openFile ("/takes/generated-vocal.wav", sungLine (line, 44100.0, length));

    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    bool done = false;
    while (! (done = ! editor.arrangement.clips.empty()) && std::chrono::steady_clock::now() < end)
    {
        task.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (done)
    {
        const auto& analysed = *editor.arrangement.clips.begin()->second;
        auto source = std::make_unique<TrackAnalysis> (*editor.arrangement.getSource (analysed.sourceId));
        source->sourceId = 0;
        source->owner = &document;
        document.insertSource (0, std::move (source));
        auto& clip = document.addClip (1, std::make_unique<Clip> (document, 0, analysed.position, analysed.endTime,
                                                                  analysed.offset, analysed.rate, analysed.name));
        clip.firstFrame = analysed.firstFrame;
        clip.lastFrame = analysed.lastFrame;
        document.updateMaxSourceAmplitude();
    }

    PitchTrackTask::unregisterEditor (&editor);
    return done;
}

} // namespace harlune::test
