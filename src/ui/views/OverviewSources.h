#pragma once

#include <set>
#include <utility>
#include <vector>

namespace harlune
{

/** The level curve of a transfer recording as the overview draws it: one value every stepSamples
    samples at sampleRate, the first value startSamples into the timeline. */
struct RecordingLevels
{
    const std::vector<float>* values = nullptr;
    int stepSamples = 0;
    double sampleRate = 0.0;
    double startSamples = 0.0;
    bool beingWritten = false;   // a recording is running: the curve reaches the play head

    bool isEmpty() const noexcept { return values == nullptr || values->empty() || stepSamples <= 0 || sampleRate <= 0.0; }
};

/** What the overview asks of the editor whose document it shows. The editor's link
    (EditorViewLinks) answers for a MainComponent; tests use a fake.

    Threads: message thread only. */
class OverviewEditor
{
public:
    virtual ~OverviewEditor() = default;

    /** The transfer recording's level curve (plug-in without a host document); empty otherwise. */
    virtual RecordingLevels getRecordingLevels() const = 0;
};

/** The view settings a track switcher keeps for all of its rows, which the overview of a row
    (row mode) draws with in place of its own track panel's: the view flags and scale of the
    editor that shows the switcher, the pitch range and level reference over all the document's
    tracks. The track switcher implements it.

    Threads: message thread only. */
class OverviewRowSettings
{
public:
    virtual ~OverviewRowSettings() = default;

    virtual bool isPitchTrackView() const = 0;
    virtual bool isScaleChosen() const = 0;
    virtual std::set<int> getScaleHighlight() const = 0;
    /** Lowest and highest note pitch in semitones. */
    virtual std::pair<float, float> getNotesPitchRange() const = 0;
    virtual float getLevelReference() const = 0;
};

} // namespace harlune
