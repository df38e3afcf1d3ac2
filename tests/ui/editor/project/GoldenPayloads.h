/*
 * Spells out project payloads one typed value at a time, giving tests a fixed set of bytes to read
 * and to compare with what is saved. The order of the calls is the order of the fields, and the
 * call chosen sets the type, so moving a line or changing f32 to f64 describes a different format.
 * Each payload function fills a PayloadBuilder from the version onwards and returns it; the two
 * helpers append to a builder passed by reference, so they have to be called at the right place in
 * the sequence.
 */
#pragma once

// The two hand-written project payloads the tests pin the format with: an empty standalone
// document, and one track with a three-frame analysis, a clip, two voices and a one-note MIDI
// reference. Field numbers are those of the file's field list.

#include "PayloadBuilder.h"

namespace harlune::test
{

// Shared by both payloads, so they differ in content but not in document id.
inline const char* const goldenDocumentId = "0123456789abcdef0123456789abcdef";

/** Fields 9 to 41 of an untouched document (as a new editor holds them), from the reserved word. */
inline void addDefaultTail (PayloadBuilder& b)
{
    // A list is written as its count followed by its items, so the zero counts in fields 25, 31
    // and 38 have nothing after them. Field 10 is different: there is one timeline, and its own
    // count of points is 0. Some settings appear twice in different forms, such as the tempo, a
    // number in field 11 and text in field 19. The two volumes are on different scales: field 27
    // holds 100 for the main voice, field 37 holds 1.0.
    b.i32 ("9 reserved", 0)
     .i32 ("10 timelines: count", 1).i32 ("10 timeline 0: points", 0)
     .f64 ("11 tempo", 120.0)
     .f32 ("12 reference frequency", 440.0f)
     .f64 ("13 horizontal zoom", 0.0).f64 ("13 amplitude zoom", 0.0).f64 ("13 vertical zoom", 0.0)
     .i32 ("14 x", 0).i32 ("14 y", 0)
     .flag ("15 colour relative to note", false)
     .flag ("16 initial vertical zoom done", false)
     .flag ("17 beats", false)
     .flag ("18 use host tempo", false)
     .str ("19 beat text", "4/4").str ("19 bpm text", "120")
     .i32 ("20 grid id", 0)
     .flag ("21 chromatic", true)
     .str ("22 reference frequency text", "440")
     .i32 ("23 scale note id", 1).i32 ("23 scale id", 1)
     .i32 ("24 detected root", 0).i32 ("24 detected scale", 0)
     .i32 ("25 detected scales: count", 0)
     .i32 ("26 double-click snap id", 1)
     .f32 ("27 main voice pitch", 0.0f).f32 ("27 main voice formant", 0.0f)
     .f32 ("27 main voice volume", 100.0f).f32 ("27 main voice pan", 0.0f)
     .str ("28 MIDI path", "")
     .f64 ("29 MIDI tempo", 120.0)
     .i32 ("30 MIDI numerator", 4).i32 ("30 MIDI denominator", 4)
     .i32 ("31 MIDI tracks: count", 0)
     .i32 ("32 MIDI track id", 0)
     .flag ("33 show MIDI reference", false)
     .f64 ("34 MIDI transpose", 0.0)
     .flag ("35 cycle", false).flag ("35 link playback", false)
     .flag ("36 note mode", true)
     .f64 ("37 volume", 1.0)
     .i32 ("38 voices: count", 0)
     .i32 ("39 last analysis value", 0)
     .i32 ("40 voice count", 0)
     .flag ("41 track builder ran", false);
}

// Fields 1 to 8 with every list empty, then the default tail. Field 5.2 is left out because it has
// no count of its own: it describes the tracks counted in 5.1, and there are none.
inline PayloadBuilder emptyStandalonePayload()
{
    PayloadBuilder b;
    b.i32 ("1 version", 1)
     .str ("2 document id", goldenDocumentId)
     .f64 ("3 output sample rate", 44100.0)
     .str ("4 source audio path", "")
     .i32 ("5.1 tracks: count", 0)
     .i32 ("5.3 bindings: count", 0)
     .i32 ("5.4 key-to-track: count", 0)
     .i32 ("5.5 region tracks: count", 0)
     .i32 ("6 processing regions: count", 0)
     .i32 ("7 analyses: count", 0)
     .i32 ("8 clips: count", 0);
    addDefaultTail (b);
    return b;
}

/** A three-frame analysis of source 0 with one note (A1 to A29). */
inline void addThreeFrameAnalysis (PayloadBuilder& b)
{
    // The lists with a value for each frame hold three entries, and a new one would need the same
    // length. The note runs from frame 0 to 2, the last of the three. It has one transition, whose
    // fade-in starts and ends at 0 and whose fade-out starts and ends at 2, so the whole note is
    // core with no fade. The analysed and the current curves are equal and the edit counts are 0,
    // which is the state before any edit.
    b.i32 ("A1 source id", 0)
     .floats ("A2 analysed amplitude", { 0.5f, 0.25f, 0.125f })
     .floats ("A3 amplitude", { 0.5f, 0.25f, 0.125f })
     .floats ("A4 mute gain", { 1.0f, 1.0f, 1.0f })
     .floats ("A5 raw pitch", { 93.0f, 94.0f, 95.0f })
     .floats ("A6 analysed pitch", { 60.0f, 60.5f, 61.0f })
     .floats ("A7 pitch", { 60.0f, 60.5f, 61.0f })
     .floats ("A8 formant shift", { 0.0f, 0.0f, 0.0f })
     .floats ("A9 frame times", { 0.0f, 0.005f, 0.01f })
     .ints ("A10 frame lengths", { 256, 256, 256 })
     .floats ("A11 auxiliary curve", {})
     .floats ("A12 peak level", { 0.5f, 0.5f, 0.5f })
     .flags ("A13 voiced", { true, true, false })
     .flags ("A14 quiet mask", { false, false, false })
     .ints ("A15 sibilant ranges", {})
     .ints ("A16 edit counts", { 0, 0, 0 })
     .i32 ("A17 notes: count", 1)
        .i32 ("A17 note first frame", 0).i32 ("A17 note last frame", 2).f32 ("A17 note value", 60.25f)
        .flag ("A17 note flag", true).flag ("A17 note flag", false)
     .i32 ("A18 base notes: count", 0)
     .floats ("A19 boundary score", {})
     .i32 ("A20 transitions: count", 1)
        .i32 ("A20 fade-in start", 0).i32 ("A20 fade-in end", 0).i32 ("A20 fade-out start", 2)
        .i32 ("A20 fade-out end", 2).i32 ("A20 core start", 0).i32 ("A20 core end", 2)
     .i32 ("A21 curve lists: count", 0)
     .i32 ("A22 curve lists: count", 0)
     .flag ("A23", false)
     .flag ("A24", false)
     .f64 ("A25 sample rate", 48000.0)
     .flag ("A26", false)
     .i32 ("A27 hop size", 256)
     .i32 ("A28 FFT size", 4096)
     .f32 ("A29 time shift", 0.0f);
}

// The track and the clip have id 1 but the source has id 0, so code that takes one for the other
// finds nothing or the wrong entry. The clip end of 768 samples is three frames of 256.
// ArrangementRecordTest expects several of these values by number, among them the tempo 96, the
// reference frequency 442 and the clip name, so a change here has to be made there too.
inline PayloadBuilder oneTrackPayload()
{
    PayloadBuilder b;
    b.i32 ("1 version", 1)
     .str ("2 document id", goldenDocumentId)
     .f64 ("3 output sample rate", 48000.0)
     .str ("4 source audio path", "/audio/take.wav")
     .i32 ("5.1 tracks: count", 1)
        .i32 ("5.1 track id", 1).str ("5.1 path", "/audio/take.wav")
     .i32 ("5.2 frame size", 4096).i32 ("5.2 hop size", 256).f64 ("5.2 sample rate", 48000.0)
        .i32 ("5.2 source id", 0).i32 ("5.2 clip start", 0).i32 ("5.2 clip end", 768)
        .i32 ("5.2 source offset", 0).i32 ("5.2 next clip position", 768).i32 ("5.2 lead-in", 128)
        .i32 ("5.2 tail length", 64).flag ("5.2 fade in at start", true).flag ("5.2 fade out at end", false)
        .flag ("5.2 source flag", true)
     .i32 ("5.3 bindings: count", 1).i32 ("5.3 track id", 1).str ("5.3 source key", "")
     .i32 ("5.4 key-to-track: count", 1).str ("5.4 key", "take").i32 ("5.4 track id", 1)
     .i32 ("5.5 region tracks: count", 1).i32 ("5.5 track id", 1)
     .floats ("6 processing regions", { 0.5f, 1.0f })
     .i32 ("7 analyses: count", 1).i32 ("7 source id", 0);
    // The source id is written twice, as the key in field 7 and again as A1 by the helper. Both
    // are 0, and the clip in field 8 refers to the same id.
    addThreeFrameAnalysis (b);
    // The clip's times agree with each other: position 0.25 plus 0.015 s of source at rate 1.0
    // gives the end time 0.265. The fields from 9 on are written out here, not taken from
    // addDefaultTail, because many differ from the defaults. Each timeline in field 10 has its own
    // count ahead of its points, one point and then two. Neighbouring values differ, such as the
    // zooms 100, 200 and 300 and the positions -10 and -20, so swapping two of them changes the
    // bytes. Field 40 repeats the count of voices in field 38.
    b.i32 ("8 clips: count", 1)
        .i32 ("8 clip id", 1).i32 ("8 source id", 0)
        .f64 ("8 position", 0.25).f64 ("8 end time", 0.265).f64 ("8 host end time", 0.265)
        .f64 ("8 source offset", 0.0).f64 ("8 source end", 0.015).f64 ("8 rate", 1.0)
        .i32 ("8 first frame", 0).i32 ("8 last frame", 2).str ("8 name", "take")
     .i32 ("9 reserved", 0)
     .i32 ("10 timelines: count", 2)
        .i32 ("10 timeline 0: points", 1).f32 ("10 time", 0.0f).f32 ("10 pitch", 60.0f)
        .i32 ("10 timeline 1: points", 2).f32 ("10 time", 0.25f).f32 ("10 pitch", 62.0f)
                                         .f32 ("10 time", 0.5f).f32 ("10 pitch", 64.0f)
     .f64 ("11 tempo", 96.0)
     .f32 ("12 reference frequency", 442.0f)
     .f64 ("13 horizontal zoom", 100.0).f64 ("13 amplitude zoom", 200.0).f64 ("13 vertical zoom", 300.0)
     .i32 ("14 x", -10).i32 ("14 y", -20)
     .flag ("15 colour relative to note", true)
     .flag ("16 initial vertical zoom done", true)
     .flag ("17 beats", true)
     .flag ("18 use host tempo", false)
     .str ("19 beat text", "3/4").str ("19 bpm text", "96")
     .i32 ("20 grid id", 2)
     .flag ("21 chromatic", false)
     .str ("22 reference frequency text", "442")
     .i32 ("23 scale note id", 3).i32 ("23 scale id", 2)
     .i32 ("24 detected root", 2).i32 ("24 detected scale", 0)
     .i32 ("25 detected scales: count", 2)
        .i32 ("25 root", 2).i32 ("25 scale index", 0).f32 ("25 score", 0.75f)
        .i32 ("25 root", 9).i32 ("25 scale index", 1).f32 ("25 score", 0.5f)
     .i32 ("26 double-click snap id", 2)
     .f32 ("27 main voice pitch", 1.0f).f32 ("27 main voice formant", -2.0f)
     .f32 ("27 main voice volume", 90.0f).f32 ("27 main voice pan", -50.0f)
     .str ("28 MIDI path", "/midi/ref.mid")
     .f64 ("29 MIDI tempo", 100.0)
     .i32 ("30 MIDI numerator", 6).i32 ("30 MIDI denominator", 8)
     .i32 ("31 MIDI tracks: count", 1)
        .str ("31 track name", "Lead").i32 ("31 notes: count", 1)
        .f32 ("31 start", 0.5f).f32 ("31 length", 0.25f).i32 ("31 note number", 64).f32 ("31 velocity", 0.75f)
     .i32 ("32 MIDI track id", 1)
     .flag ("33 show MIDI reference", true)
     .f64 ("34 MIDI transpose", -12.0)
     .flag ("35 cycle", true).flag ("35 link playback", false)
     .flag ("36 note mode", false)
     .f64 ("37 volume", 0.8)
     .i32 ("38 voices: count", 2)
        .f32 ("38 volume", 80.0f).f32 ("38 pan", -30.0f).f32 ("38 pitch", 3.0f).f32 ("38 formants", 0.0f)
        .f32 ("38 phase", 0.5f).flag ("38 solo", false).flag ("38 mute", true)
        .f32 ("38 volume", 70.0f).f32 ("38 pan", 30.0f).f32 ("38 pitch", -5.0f).f32 ("38 formants", 2.0f)
        .f32 ("38 phase", 3.0f).flag ("38 solo", true).flag ("38 mute", false)
     .i32 ("39 last analysis value", 7)
     .i32 ("40 voice count", 2)
     .flag ("41 track builder ran", true);
    return b;
}

} // namespace harlune::test
