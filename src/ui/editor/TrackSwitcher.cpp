#include "ui/editor/TrackSwitcher.h"

#include "ui/editor/TrackSwitcherState.h"

namespace harlune
{

namespace
{
    class StandInSwitcher : public TrackSwitcher
    {
    public:
        void addTrack (uint64_t, MainComponent&) override {}
        void removeTrack (uint64_t, MainComponent&) override {}

        void writeTrackState (uint64_t, MainComponent&, juce::OutputStream& out) override
        {
            TrackSwitcherState().write (out);
        }

        void readTrackState (uint64_t, MainComponent&, juce::InputStream& in) override
        {
            // The value is dropped; the read is there to move the stream past this track's bytes
            // to whatever follows.
            TrackSwitcherState::read (in);
        }

        bool isShown (uint64_t) override { return false; }
        void show (uint64_t, juce::Component&, bool) override {}
        void hide (uint64_t) override {}
        bool handleKey (uint64_t, const juce::KeyPress&, bool) override { return false; }
        bool isOwnedBy (uint64_t, const juce::Component&) override { return false; }
        void layOut (uint64_t) override {}
        void clear() override {}
    };

    StandInSwitcher standIn;
    std::atomic<TrackSwitcher*> installed { nullptr };
}

TrackSwitcher& TrackSwitcher::get()
{
    // Loaded once, so the test and the dereference see the same pointer even if install() runs
    // between them.
    auto* s = installed.load();
    return s != nullptr ? *s : standIn;
}

void TrackSwitcher::install (TrackSwitcher* switcher)
{
    installed = switcher;
}

TrackSwitcher* TrackSwitcher::getInstalled()
{
    return installed.load();
}

} // namespace harlune
