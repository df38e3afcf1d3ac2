/*
 * Turns the host's loop range from quarter notes into seconds and samples through the track's time
 * map, and moves the track to another time map and switcher entry when the host identifies it. The
 * range goes in through setHostCycle and comes out whole through getCycle, both under cycleLock;
 * changes to the shared time-map registry are made under its write lock. The constructor enters
 * the editor in a process-wide map and the destructor takes it out, so code holding only a pointer
 * can ask whether the editor still exists. A beginUse that returned true is to be paired with one
 * endUse.
 */
#include "ui/editor/PluginBase.h"

#include "ui/editor/MainComponentManager.h"

#include "foundation/Rounding.h"
#include "foundation/ThreadRoles.h"
#include "model/TempoListStream.h"
#include "model/TimeMapRegistry.h"
#include "platform/HostText.h"
#include "ui/editor/TrackSwitcher.h"

#include <map>
#include <memory>
#include <mutex>

namespace harlune
{

namespace
{
    // The editor pointers serve only as keys and are never dereferenced here, so asking about a
    // destroyed editor is harmless.
    struct LiveEditorMap
    {
        juce::SpinLock lock;
        std::map<const MainComponent*, std::unique_ptr<std::atomic<int>>> uses;
    };

    LiveEditorMap& liveEditors()
    {
        static LiveEditorMap map;
        return map;
    }
}

// Members initialise in declaration order: commandManager and settings exist when the editor is
// built, but processor and hostKind are set only afterwards, so the editor's constructor must not
// read them through this.
PluginBase::PluginBase (juce::AudioProcessor* owningProcessor, juce::PropertiesFile* settingsFile)
    : settings (settingsFile),
      editor (nullptr, this, nullptr, &commandManager, settingsFile, true),
      processor (owningProcessor),
      hostKind (detectHostKind())
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    recentFiles.setMaxNumberOfItems (25);
    LiveEditors::add (&editor);
}

PluginBase::~PluginBase()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Runs before the editor member is destroyed, so beginUse already refuses the editor while it
    // is being torn down.
    LiveEditors::remove (&editor);
}

bool PluginBase::isStandaloneWrapper() const
{
    return processor != nullptr && processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void PluginBase::notifyProcessorChanged()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The VST3 wrapper turns this into the host's "set dirty".
    if (processor != nullptr)
        processor->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void PluginBase::setHostCycle (bool cycleOn, double start, double end)
{
    {
        // This lock ends before the conversion, which goes to the time-map registry; holding it
        // longer would keep getCycle spinning meanwhile.
        const juce::SpinLock::ScopedLockType sl (cycleLock);
        if (start == cycle.hostStart && end == cycle.hostEnd && cycleOn == cycle.hostOn)
            return;
    }

    const double startSeconds = secondsForQuarter (start);
    const double endSeconds = secondsForQuarter (end);
    const double rate = editor.getOutputSampleRate();

    const juce::SpinLock::ScopedLockType sl (cycleLock);
    // Equal ends pass and store an empty range; only a reversed one leaves the old seconds and
    // samples in place.
    if (endSeconds >= startSeconds)
    {
        cycle.start = (float) startSeconds;
        cycle.end = (float) endSeconds;
        // Samples come from the float just stored, not from the double, so both forms describe the
        // same position: 0.5 s at 44100 Hz gives 22050.
        cycle.startSample = roundHalfAwayFromZero (rate * (double) cycle.start);
        cycle.endSample = roundHalfAwayFromZero (rate * (double) cycle.end);
    }
    cycle.hostStart = start;
    cycle.hostEnd = end;
    cycle.hostOn = cycleOn;
    // Raised while the lock is still held, so a reader that takes the flag and then calls getCycle
    // gets this range or a later one.
    cycleChanged.store (true);
}

void PluginBase::forgetHostCycle()
{
    // Only the quarters are cleared; the flag and the converted range stay readable until the next
    // conversion.
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    cycle.hostStart = cycle.hostEnd = 0.0;
}

PluginBase::Cycle PluginBase::getCycle() const
{
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    return cycle;
}

double PluginBase::secondsForQuarter (double quarters)
{
    return TimeMapRegistry::getInstance().timeMapSecondsForQuarter (timeMapKey, quarters);
}

void PluginBase::notifyOtherInstances (MainComponent& editor)
{
    // Iterates over a copy, since updating one editor may change the registered list, and rechecks
    // each pointer because an earlier update may have unregistered it.
    if (auto* manager = MainComponentManager::getInstance())
        for (auto* other : std::vector<MainComponent*> (manager->getEditors()))
            if (other != &editor && manager->isRegistered (other))
                other->updateRefTracks();
}

void PluginBase::applyHostCycle()
{
    // The copy must be taken first, because forgetHostCycle zeroes the very quarters that are set
    // again below.
    const auto stored = getCycle();
    forgetHostCycle();
    setHostCycle (stored.hostOn, stored.hostStart, stored.hostEnd);
}

void PluginBase::setHostTrackName (const juce::String& given)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto name = given;
    // Stripping comes before the comparison, so a name that differs from the stored one only in
    // decorations counts as unchanged.
    if (hostKind == HostKind::logicPro)
        stripHostTrackNameDecorations (name);
    if (name.isEmpty() || name == hostTrackName)
        return;
    hostTrackName = name;

    // The track's views show the new name, and every editor's reference tracks follow.
    editor.trackNameOrColorChanged();
    if (auto* manager = MainComponentManager::getInstance())
        for (auto* other : std::vector<MainComponent*> (manager->getEditors()))
            other->updateRefTracks();
}

void PluginBase::readTempoRecords (juce::InputStream& in)
{
    auto& registry = TimeMapRegistry::getInstance();
    // One write lock spans reading and rebuilding, so no reader that takes the lock finds new
    // records beside the old tempo map.
    const juce::ScopedWriteLock wl (registry.getLock());
    readTempoList (in, registry.getOrCreateTimeMap (timeMapKey));
    registry.rebuildTempoMap (timeMapKey);
}

uint64_t PluginBase::keyForTrackIdentifier (const juce::String& identifier)
{
    static std::mutex lock;
    static std::map<juce::String, uint64_t> keys;
    const std::lock_guard<std::mutex> sl (lock);
    // The size is read before the insertion and entries are never erased, so keys count up without
    // reuse: a first text gets 1, a second 2, and the first text again still 1.
    const auto [it, added] = keys.try_emplace (identifier, (uint64_t) keys.size() + 1);
    return it->second;
}

void PluginBase::setHostTrackId (const juce::String& identifier)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (identifier.isEmpty() || identifier == hostTrackIdentifier)
        return;
    hostTrackIdentifier = identifier;

    const auto oldKey = timeMapKey;
    const auto newKey = keyForTrackIdentifier (identifier);
    if (newKey == oldKey)
        return;

    auto& registry = TimeMapRegistry::getInstance();
    {
        const juce::ScopedWriteLock wl (registry.getLock());
        auto& target = registry.getOrCreateTimeMap (newKey);
        // A map that already has records keeps them, so a track joining a known identifier adopts
        // that tempo list instead of overwriting it.
        if (target.records.empty())
            if (auto* source = registry.findTimeMap (oldKey); source != nullptr && ! source->records.empty())
            {
                target.records = source->records;
                target.initialised = source->initialised;
                registry.rebuildTempoMap (newKey);
            }
    }

    auto& switcher = TrackSwitcher::get();
    juce::MemoryBlock state;
    {
        // The inner scope matters: the stream trims the block to the written size when it is
        // destroyed, and the block is read back below.
        juce::MemoryOutputStream out (state, false);
        switcher.writeTrackState (oldKey, editor, out);
    }
    // The state has to be saved before this removal, and the new key's entry has to exist before
    // the state is read into it.
    switcher.removeTrack (oldKey, editor);
    timeMapKey = newKey;
    switcher.addTrack (newKey, editor);
    juce::MemoryInputStream in (state, false);
    switcher.readTrackState (newKey, editor, in);
}

//==================================================================================================

void LiveEditors::add (const MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Allocated before the lock is taken, to shorten the time others spin; an editor already in
    // the map keeps its present count.
    auto count = std::make_unique<std::atomic<int>> (0);
    auto& map = liveEditors();
    const juce::SpinLock::ScopedLockType sl (map.lock);
    map.uses.try_emplace (editor, std::move (count));
}

void LiveEditors::remove (const MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Declared outside the locked scope, so the counter is freed only after the lock is released.
    std::unique_ptr<std::atomic<int>> count;
    auto& map = liveEditors();
    {
        const juce::SpinLock::ScopedLockType sl (map.lock);
        if (auto it = map.uses.find (editor); it != map.uses.end())
        {
            count = std::move (it->second);
            map.uses.erase (it);
        }
    }
}

bool LiveEditors::contains (const MainComponent* editor)
{
    auto& map = liveEditors();
    const juce::SpinLock::ScopedLockType sl (map.lock);
    return map.uses.count (editor) != 0;
}

bool LiveEditors::isKnownGone (const MainComponent* editor)
{
    auto& map = liveEditors();
    // A failed try yields false, so false means either live or undecided; only true is a definite
    // answer.
    const juce::SpinLock::ScopedTryLockType sl (map.lock);
    return sl.isLocked() && map.uses.count (editor) == 0;
}

bool LiveEditors::beginUse (const MainComponent* editor)
{
    auto& map = liveEditors();
    // Finding and raising happen under one lock, so remove cannot erase the entry between the two.
    const juce::SpinLock::ScopedTryLockType sl (map.lock);
    if (! sl.isLocked())
        return false;
    auto it = map.uses.find (editor);
    if (it == map.uses.end())
        return false;
    it->second->fetch_add (1);
    return true;
}

void LiveEditors::endUse (const MainComponent* editor)
{
    auto& map = liveEditors();
    // Waits for the lock instead of trying it, because a skipped decrement would leave the count
    // raised for good.
    const juce::SpinLock::ScopedLockType sl (map.lock);
    if (auto it = map.uses.find (editor); it != map.uses.end())
        it->second->fetch_sub (1);
}

int LiveEditors::getUseCount (const MainComponent* editor)
{
    auto& map = liveEditors();
    const juce::SpinLock::ScopedLockType sl (map.lock);
    auto it = map.uses.find (editor);
    // -1 tells an editor that is not in the map from a live one that nobody is using, which gives
    // 0.
    return it == map.uses.end() ? -1 : it->second->load();
}

} // namespace harlune
