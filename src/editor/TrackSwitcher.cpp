#include "editor/TrackSwitcher.h"

namespace harlune
{

namespace
{
    class StandInSwitcher : public TrackSwitcher
    {
    public:
        void addTrack (uint64_t, MainComponent&) override {}
        void removeTrack (uint64_t, MainComponent&) override {}

        // Writes stateBytes bytes in all, the amount readTrackState takes back, so whatever
        // follows in the stream stays aligned.
        void writeTrackState (uint64_t, MainComponent&, juce::OutputStream& out) override
        {
            for (int i = 0; i < stateBytes - 1; ++i)
                out.writeByte ((char) 0xff);
            out.writeByte (0);
        }

        void readTrackState (uint64_t, MainComponent&, juce::InputStream& in) override
        {
            char bytes[stateBytes];
            in.read (bytes, stateBytes);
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
    // Loaded once into a local, so the null test and the dereference see the same pointer even
    // when install runs in between.
    auto* s = installed.load();
    return s != nullptr ? *s : standIn;
}

void TrackSwitcher::install (TrackSwitcher* switcher)
{
    installed = switcher;
}

} // namespace harlune
