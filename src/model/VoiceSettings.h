#pragma once

namespace harlune
{

/** One harmony voice's settings as its voice strip holds them: the slider values and the solo
    and mute flags. A plain value; the render step reads a fresh copy for every hop. */
struct VoiceSettings
{
    float volume = 100.0f;  // percent, 0 .. 100
    float pan = 0.0f;       // percent, -100 (left) .. 100 (right)
    float pitch = 0.0f;     // semitones, -12 .. 12 in steps of 0.1
    float formant = 0.0f;   // semitones, -12 .. 12 in steps of 0.1
    float phase = 0.0f;     // radians
    bool solo = false;
    bool mute = false;
};

} // namespace harlune
