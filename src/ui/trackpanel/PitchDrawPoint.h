#pragma once

namespace harlune
{

/** One point of a pending pitch drawing: where it lies, its hit box in panel pixels and the
    analysis frame of the current clip's source that it sets. */
struct PitchDrawPoint
{
    float time = 0.0f; // timeline seconds, never past the end of the content
    float row = 0.0f;  // semitone rows from the top: y / pixels per semitone
    int boxX = 0;
    int boxY = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    int frame = 0;
    bool hovered = false;
};

} // namespace harlune
