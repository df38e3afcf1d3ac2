#pragma once

#include "model/Arrangement.h"
#include "ui/editor/project/ProjectRecord.h"

#include <set>

/** The document model's part of a project record (the analyses, the clips, the harmony
    timelines, the tempo and the reference frequency), gathered for saving and applied after
    reading. The editor gathers and applies the rest (players, panels, bars).

    Message thread; applying changes the model, so the caller holds the playback and document
    locks, as for any replacement of the document. */
namespace harlune
{

/** Fills the record's model fields from the arrangement: only the sources that some clip (live
    or waiting) uses, every live clip, both by ascending id. With a pitch drawing pending (not yet
    confirmed, so not in the undo history), a source's stored pitch curve goes into the record in
    place of the drawn one, and saving never makes a drawing permanent behind the undo history's
    back; the arrangement itself is left as it is. */
void gatherArrangement (const Arrangement& arrangement, ProjectRecord& record, bool pitchDrawingPending);

/** Replaces the arrangement's content with the record's: the model starts afresh, takes the
    analyses (moved out of the record) and the clips, of which those whose id is in waitingIds
    (tracks whose audio is missing) go to the waiting clips; then the timelines, the tempo and
    the reference frequency, and the model's derived data is rebuilt (the overlaps and each clip's
    covered frames, the clip that starts first on top: the stacking order is not stored). A
    host-bound arrangement
    keeps its analyses and clips (the host document's). */
void applyToArrangement (ProjectRecord& record, Arrangement& arrangement, const std::set<int32_t>& waitingIds);

} // namespace harlune
