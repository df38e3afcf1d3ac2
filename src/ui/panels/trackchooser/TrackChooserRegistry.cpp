/*
 * Keeps one switcher per document key and carries the plug-ins' calls to it. A call comes in
 * through TrackChooserSwitcher, looks its switcher up with find and works on that switcher's rows,
 * one per editor. collectTracksSorted gives the single order that the row layout, the track keys
 * and the reference list share, so the index shown on a row selects that row's track. The stored
 * state goes through the stream in the same form whether or not a switcher exists, which keeps the
 * data after it readable.
 */
#include "ui/panels/trackchooser/TrackChooser.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/EditorHosts.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"
#include "ui/editor/TrackSwitcher.h"

#include <algorithm>

namespace harlune
{

namespace
{
    /** Document key to its switcher, which the map owns (deleteAll frees them). */
    std::map<uint64_t, TrackChooser*>& registry()
    {
        // The map holds plain pointers, so its own destruction at exit frees no switcher. They are
        // components and have to go through deleteAll while the framework is still running.
        static std::map<uint64_t, TrackChooser*> map;
        return map;
    }

    // A switcher keeps a reference to the clock it was created with, so that clock must outlive
    // it, and a change here leaves the existing switchers on their old one.
    const Clock* switchersClock = &Clock::system();

    // Only these keys count in a match; other flags that ModifierKeys can carry, such as mouse
    // buttons, are masked out first.
    constexpr int shortcutModifierMask = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                       | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
}

TrackChooser* TrackChooser::find (uint64_t key)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto& map = registry();
    const auto it = map.find (key);
    return it != map.end() ? it->second : nullptr;
}

int TrackChooser::getNumRegistered()
{
    return (int) registry().size();
}

void TrackChooser::deleteAll()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& map = registry();
    for (auto& [key, chooser] : map)
        delete chooser;
    map.clear();
}

void TrackChooser::useClock (const Clock& clock)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    switchersClock = &clock;
}

void TrackChooser::createForDocument (uint64_t key)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& map = registry();
    // A second call for a key keeps the switcher and its rows, which is why addTrack can call this
    // every time.
    if (map.count (key) == 0)
        map[key] = new TrackChooser (*switchersClock);
}

//==================================================================================================
// Tracks

std::function<std::optional<TrackChooserTrackInfo> (MainComponent&)>& TrackChooser::trackInfoReader()
{
    static std::function<std::optional<TrackChooserTrackInfo> (MainComponent&)> reader;
    return reader;
}

TrackChooserTrackInfo TrackChooser::readTrackInfo (MainComponent& editor)
{
    // The test covers a reader that was never set. A reader that answers nothing falls through to
    // the PluginBase, and without one of those the defaults stand: no name, colour 0, order -1.
    if (auto& reader = trackInfoReader())
        if (auto info = reader (editor))
            return *info;
    if (auto* track = editor.getPluginBase())
        return { track->hostTrackName, (juce::uint32) track->hostTrackColour, track->orderIndex };
    return {};
}

double TrackChooser::meanVoicedPitch (MainComponent& editor)
{
    auto& arrangement = editor.getArrangement();
    float sum = 0.0f;
    int count = 0;
    for (auto& [id, clip] : arrangement.clips)
    {
        const auto* source = arrangement.getSource (clip->sourceId);
        if (source == nullptr)
            continue;
        // The end is exclusive and both ends are clamped to the frames that have a voiced flag and
        // a pitch: a clip from -5 to 120 over 100 frames reads 0 to 99. The mean is over frames,
        // not clips, so longer clips weigh more, and frames used by two clips count twice.
        const int32_t end = editor.isHostBound() ? clip->frameAtTime ((float) clip->hostEndTime) : clip->lastFrame;
        const auto frames = (int32_t) std::min (source->voiced.size(), source->pitch.size());
        for (int32_t f = std::max (0, clip->firstFrame); f < std::min (end, frames); ++f)
            if (source->voiced[(size_t) f])
            {
                sum += source->pitch[(size_t) f];
                ++count;
            }
    }
    // Without this test a track with no voiced frames would divide by zero.
    return count > 0 ? (double) (sum / (float) count) : 0.0;
}

void TrackChooser::insertRow (MainComponent* editor, int32_t number)
{
    auto* row = new TrackChooserTrackComponent (*this, *editor, number);
    // The rows map owns the row: adding a component to its parent does not hand over ownership, so
    // eraseRow has to delete it.
    rows[editor] = row;
    row->setVisible (true);
    content.addAndMakeVisible (row);
}

void TrackChooser::eraseRow (MainComponent* editor)
{
    const auto it = rows.find (editor);
    if (it == rows.end())
        return;
    content.removeChildComponent (it->second);
    delete it->second;
    rows.erase (it);
}

void TrackChooser::addTrack (uint64_t key, MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (editor == nullptr)
        return;
    createForDocument (key);
    auto& chooser = *find (key);
    // A second row for the same editor would replace the first in the map and leave that one
    // without an owner.
    if (chooser.rows.count (editor) != 0)
        return;

    chooser.insertRow (editor, readTrackInfo (*editor).orderIndex);
    if (editor->isConstructed())
        editor->rebuildShortcutEntries();
}

void TrackChooser::removeTrack (uint64_t key, MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* chooser = find (key);
    if (chooser == nullptr)
        return;
    // The hide must not select the track that goes now (nor a hide deferred to a mouse-up).
    if (chooser->previewedTrack == editor)
        chooser->previewedTrack = nullptr;
    chooser->hide (nullptr);

    auto* row = chooser->getRow (editor);
    if (row == nullptr)
        return;
    const auto removedNumber = row->number;
    chooser->eraseRow (editor);

    // Closes the gap in the custom order: after removing 1 from 0, 1, 2, 3, the rows 2 and 3
    // become 1 and 2. The number is part of the stored state, so each renumbered document is
    // marked changed.
    for (auto& [other, otherRow] : chooser->rows)
        if (otherRow->number > removedNumber)
        {
            --otherRow->number;
            other->markDocumentChanged (-1, false);
        }
}

//==================================================================================================
// Stored state

void TrackChooser::writeTrackStateTo (TrackChooser* chooser, MainComponent* editor, juce::OutputStream& out)
{
    // Without a switcher or a row the default state is written all the same, so the stream has the
    // same layout for the reader. The braces fill number, last use and reference flag in that
    // order.
    TrackSwitcherState state;
    if (auto* row = chooser != nullptr ? chooser->getRow (editor) : nullptr)
        state = { row->number, row->lastUsed, row->getReferenceToggle().getToggleState() };
    state.write (out);
}

void TrackChooser::writeTrackState (uint64_t key, MainComponent* editor, juce::OutputStream& out)
{
    writeTrackStateTo (find (key), editor, out);
}

void TrackChooser::readTrackState (uint64_t key, MainComponent* editor, juce::InputStream& in)
{
    // Read before any early return: the bytes must be consumed even when no switcher takes them,
    // or the next read would start inside them.
    const auto state = TrackSwitcherState::read (in);
    auto* chooser = find (key);
    if (chooser == nullptr)
        return;

    if (auto* row = chooser->getRow (editor); row != nullptr && state.isApplicable())
    {
        row->number = state.number;
        row->lastUsed = state.lastUsed;
        // Set without a notification, so loading does not run the toggle's click handling; the
        // reference tracks are updated once below.
        row->getReferenceToggle().setToggleState (state.reference, juce::dontSendNotification);
    }
    chooser->updateAllReferenceTracks();
}

//==================================================================================================
// Showing, keys and queries

void TrackChooser::hideForDocument (uint64_t key)
{
    if (auto* chooser = find (key))
        chooser->hide (nullptr);
}

bool TrackChooser::isShown (uint64_t key)
{
    auto* chooser = find (key);
    return chooser != nullptr && chooser->getParentComponent() != nullptr;
}

bool TrackChooser::handleTrackShortcut (uint64_t key, PluginWindow* window, const juce::KeyPress& press, bool perform)
{
    auto* chooser = find (key);
    if (chooser == nullptr)
        return false;

    const auto& scheme = chooser->getShortcutScheme();
    const int modifiers = press.getModifiers().getRawFlags() & shortcutModifierMask;
    const int code = press.getKeyCode();
    // For a scheme starting at '1' with highest index 8, '1' to '9' match and '3' gives index 2,
    // the third track in the current order. A matching key beyond the last track selects nothing
    // but still returns true, and with perform false the call only tests the key.
    const bool matches = modifiers == scheme.modifierFlags && code >= scheme.firstKeyCode
                         && code <= scheme.firstKeyCode + scheme.highestIndex;
    if (matches && perform)
    {
        const auto tracks = collectTracksSorted (*chooser, false);
        const auto index = (size_t) (code - scheme.firstKeyCode);
        if (index < tracks.size())
            chooser->selectTrack (window, tracks[index], 1);
    }
    return matches;
}

bool TrackChooser::hasRows (uint64_t key)
{
    auto* chooser = find (key);
    return chooser != nullptr && ! chooser->rows.empty();
}

std::vector<MainComponent*> TrackChooser::getReferenceRows (uint64_t key)
{
    auto* chooser = find (key);
    if (chooser == nullptr)
        return {};
    auto tracks = collectTracksSorted (*chooser, true);
    // Reversed against the display order: rows sorted A, B, C come back as C, B, A.
    std::reverse (tracks.begin(), tracks.end());
    return tracks;
}

int TrackChooser::getRefTrackColorType (uint64_t key)
{
    auto* chooser = find (key);
    return chooser != nullptr ? chooser->refColorType : 0;
}

juce::String TrackChooser::getShortcutTypeLabel (uint64_t key)
{
    auto* chooser = find (key);
    if (chooser == nullptr || chooser->shortcutType < 0 || chooser->shortcutType >= (int) chooser->schemes.size())
        return {};
    return chooser->schemes[(size_t) chooser->shortcutType].label;
}

bool TrackChooser::isRowMouseDown()
{
    // Takes no key: a button held on a row of whichever switcher is shown counts, whatever its
    // document.
    for (auto& [key, chooser] : registry())
    {
        if (chooser->getParentComponent() == nullptr || chooser->rows.empty())
            continue;
        for (auto& [editor, row] : chooser->rows)
            for (auto& source : juce::Desktop::getInstance().getMouseSources())
            {
                auto* under = source.getComponentUnderMouse();
                if (under != nullptr && (under == row || row->isParentOf (under)) && source.isDragging())
                    return true;
            }
    }
    return false;
}

std::vector<MainComponent*> TrackChooser::collectTracksSorted (TrackChooser& chooser, bool onlyReferences)
{
    const auto sorting = chooser.getSorting();
    // The keys are computed once per row before sorting, because the pitch key walks through the
    // voiced frames and would be far too slow inside the comparison.
    std::vector<std::pair<MainComponent*, double>> keyed;
    for (auto& [editor, row] : chooser.rows)
    {
        if (onlyReferences && ! row->getReferenceToggle().getToggleState())
            continue;
        double sortKey = 0.0;
        switch (sorting)
        {
            case Sorting::daw:    sortKey = (double) readTrackInfo (*editor).orderIndex; break;
            case Sorting::recent: sortKey = (double) row->lastUsed; break;
            case Sorting::pitch:  sortKey = meanVoicedPitch (*editor); break;
            case Sorting::custom: sortKey = (double) row->number; break;
        }
        keyed.emplace_back (editor, sortKey);
    }

    // The latest use and the highest pitch come first, the host order and the custom numbers count
    // upwards. Equal keys, such as several tracks with order -1, keep the order of the rows map,
    // which goes by editor address and can differ between sessions.
    const bool descending = sorting == Sorting::recent || sorting == Sorting::pitch;
    std::stable_sort (keyed.begin(), keyed.end(), [descending] (const auto& a, const auto& b)
                      { return descending ? a.second > b.second : a.second < b.second; });

    std::vector<MainComponent*> result;
    result.reserve (keyed.size());
    for (auto& [editor, sortKey] : keyed)
        result.push_back (editor);
    return result;
}

//==================================================================================================
// The plug-ins' switcher calls

namespace
{
    // Adapts the TrackSwitcher interface to the static operations: references become pointers and
    // a plain component becomes a PluginWindow. It holds no state of its own, so the registry
    // stays the only place that knows the switchers.
    class TrackChooserSwitcher final : public TrackSwitcher
    {
    public:
        void createForDocument (uint64_t key) override { TrackChooser::createForDocument (key); }
        void addTrack (uint64_t key, MainComponent& editor) override { TrackChooser::addTrack (key, &editor); }
        void removeTrack (uint64_t key, MainComponent& editor) override { TrackChooser::removeTrack (key, &editor); }
        void writeTrackState (uint64_t key, MainComponent& editor, juce::OutputStream& out) override
        {
            TrackChooser::writeTrackState (key, &editor, out);
        }
        void readTrackState (uint64_t key, MainComponent& editor, juce::InputStream& in) override
        {
            TrackChooser::readTrackState (key, &editor, in);
        }
        bool isShown (uint64_t key) override { return TrackChooser::isShown (key); }
        void show (uint64_t key, juce::Component& window, bool viaButton) override
        {
            // A component that is no PluginWindow casts to null, and show then does nothing.
            TrackChooser::show (key, dynamic_cast<PluginWindow*> (&window), viaButton);
        }
        void hide (uint64_t key) override { TrackChooser::hideForDocument (key); }
        bool handleKey (uint64_t key, const juce::KeyPress& press, bool mayReact) override
        {
            // With no window given, a matching key still stamps the track's last use and zooms it,
            // but moves it into no window.
            return TrackChooser::handleTrackShortcut (key, nullptr, press, mayReact);
        }
        bool handleKeyFor (uint64_t key, juce::Component& window, const juce::KeyPress& press, bool mayReact) override
        {
            return TrackChooser::handleTrackShortcut (key, dynamic_cast<PluginWindow*> (&window), press, mayReact);
        }
        bool isOwnedBy (uint64_t key, const juce::Component& window) override
        {
            auto* chooser = TrackChooser::find (key);
            return chooser != nullptr && chooser->getCurrentWindow() != nullptr
                   && &chooser->getCurrentWindow()->getWindowComponent() == &window;
        }
        void layOut (uint64_t key) override
        {
            if (auto* chooser = TrackChooser::find (key); chooser != nullptr && chooser->getParentComponent() != nullptr)
                chooser->layoutRows();
        }
        void clear() override { TrackChooser::deleteAll(); }

        juce::String getShortcutTypeLabel (uint64_t key) override { return TrackChooser::getShortcutTypeLabel (key); }
        bool hasRows (uint64_t key) override { return TrackChooser::hasRows (key); }
        std::vector<MainComponent*> getReferenceRows (uint64_t key) override { return TrackChooser::getReferenceRows (key); }
        int getRefTrackColorType (uint64_t key) override { return TrackChooser::getRefTrackColorType (key); }
        bool isRowMouseDown() override { return TrackChooser::isRowMouseDown(); }
        void relayoutFor (uint64_t key) override { TrackChooser::relayoutFor (key); }
    };

    // One object serves the whole process. Its address is what gets installed, and
    // uninstallTrackChooser compares against it, so a switcher installed by someone else stays in
    // place.
    TrackChooserSwitcher switcher;
}

void installTrackChooser()
{
    if (TrackSwitcher::getInstalled() == nullptr)
        TrackSwitcher::install (&switcher);
}

void uninstallTrackChooser()
{
    if (TrackSwitcher::getInstalled() == &switcher)
        TrackSwitcher::install (nullptr);
}

} // namespace harlune
