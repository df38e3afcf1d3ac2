/*
 * A DocumentEditor for tests that keeps each call from the model in public fields, so that a test
 * can read them afterwards or set hostBound beforehand.
 */
#pragma once

#include "model/Arrangement.h"
#include "model/DocumentEditor.h"

#include <functional>
#include <thread>

namespace harlune::test
{

/** A stand-in for the editor: records what the model tells it. */
class FakeDocumentEditor : public DocumentEditor
{
public:
    bool isHostBound() const override { return hostBound; }
    juce::CriticalSection& getDocumentLock() override { return documentLock; }

    void markDocumentChanged (int32_t sourceId, bool notify) override
    {
        changedSources.push_back (sourceId);
        lastNotify = notify;
        // Runs on the caller's thread, after the call has been recorded and whatever notify says,
        // so a test can look at the state the model is in at that moment.
        if (onNotify)
            onNotify();
    }

    void syncTrackPlayer (int32_t clipId) override { syncedClips.push_back (clipId); }
    void setRangeList (const std::vector<std::pair<float, float>>& ranges) override { rangeLists.push_back (ranges); }
    void refreshMenuBar() override { ++menuRefreshes; }

    /** True when another thread cannot take the document lock right now. */
    bool documentLockIsHeldElsewhere()
    {
        bool taken = false;
        // The lock is re-entrant: tryEnter on the calling thread would succeed even while that
        // thread holds it, so a second thread has to try. That thread also has to release it.
        std::thread probe ([this, &taken] {
            taken = documentLock.tryEnter();
            if (taken)
                documentLock.exit();
        });
        // The join comes before taken is read, so the two threads never use it at once.
        probe.join();
        return ! taken;
    }

    bool hostBound = false;
    juce::CriticalSection documentLock;
    std::vector<int32_t> changedSources;
    bool lastNotify = false;
    std::vector<int32_t> syncedClips;
    std::vector<std::vector<std::pair<float, float>>> rangeLists;
    int menuRefreshes = 0;
    std::function<void()> onNotify;
};

} // namespace harlune::test
