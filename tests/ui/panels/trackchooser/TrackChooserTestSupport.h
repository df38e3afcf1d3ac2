#pragma once

// Plug-in tracks of one document in a track switcher, and a stand-in for the plug-in window that
// shows one track editor at a time: what the track switcher tests drive it with.

#include "ui/panels/trackchooser/TrackChooser.h"

#include "support/SteppedClock.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/PluginBase.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace harlune
{

struct TrackChooserProbe
{
    /** The timer that closes the switcher in Logic when no second T follows: the test fires it. */
    static juce::Timer& closeTimer (TrackChooser& c) { return c; }
    static void setSorting (TrackChooser& c, TrackChooser::Sorting sorting)
    {
        ToggleLabelButton* const buttons[] = { &c.dawButton, &c.recentButton, &c.pitchButton, &c.customButton };
        buttons[(int) sorting]->setToggleState (true, juce::sendNotificationSync);
    }
    static juce::Button& sortButton (TrackChooser& c, int i)
    {
        ToggleLabelButton* const buttons[] = { &c.dawButton, &c.recentButton, &c.pitchButton, &c.customButton };
        return *buttons[i];
    }
    static juce::Button& shortcutsButton (TrackChooser& c) { return c.shortcutsButton; }
    static juce::Button& referenceButton (TrackChooser& c) { return c.referenceButton; }
};

namespace test
{

/** The plug-in window as the switcher sees it: it shows one editor, and a moved-in editor is
    noted. */
class FakePluginWindow final : public juce::Component, public PluginWindow
{
public:
    explicit FakePluginWindow (int w = 1000, int h = 800) { setSize (w, h); }

    MainComponent* getShownEditor() const override { return shown; }
    juce::Component& getWindowComponent() override { return *this; }
    MainComponent* getOpenedWithEditor() const override { return nullptr; }
    void releaseShownEditor() override { shown = nullptr; }
    void moveTrackToThisEditor (MainComponent* editor, bool) override
    {
        shown = editor;
        moves.push_back (editor);
    }
    bool isStandaloneWrapper() const override { return false; }
    void setMouseAway (bool) override {}
    void hideTooltip() override {}

    MainComponent* shown = nullptr;
    std::vector<MainComponent*> moves;
};

/** n plug-in tracks of one document key, numbered 0 .. n-1 by the host unless told otherwise,
    named "Track k", and registered with the key's switcher; the registry is emptied afterwards.
    The switchers read the fixture's clock, which moves only when a test steps it. */
class TrackChooserFixture : public ::testing::Test
{
protected:
    static constexpr uint64_t key = 0x5eed;

    TrackChooserFixture() { TrackChooser::useClock (clock); }
    ~TrackChooserFixture() override
    {
        TrackChooser::deleteAll();
        TrackChooser::useClock (Clock::system());
    }

    /** Steps the clock past the switcher's hover guard, so that a hover previews at once. */
    void passHoverGuard() { clock.advance (TrackChooser::hoverGuardMilliseconds + 1); }

    PluginBase& addTrack (int32_t orderIndex, bool registerIt = true)
    {
        auto track = std::make_unique<PluginBase> (nullptr, settings.get());
        track->orderIndex = orderIndex;
        track->hostTrackName = "Track " + juce::String (orderIndex);
        track->hostTrackColour = (int32_t) 0xff3c78d8;
        track->timeMapKey = key;
        tracks.push_back (std::move (track));
        if (registerIt)
            TrackChooser::addTrack (key, &tracks.back()->editor);
        return *tracks.back();
    }

    void addTracks (int n)
    {
        for (int i = 0; i < n; ++i)
            addTrack (i);
    }

    MainComponent* editor (size_t i) { return &tracks.at (i)->editor; }
    TrackChooser& chooser() { return *TrackChooser::find (key); }
    TrackChooserTrackComponent& row (size_t i) { return *chooser().getRow (editor (i)); }

    /** The editor's document gets one clip over a source whose frames have the pitch and voicing. */
    static void giveSource (MainComponent& e, int frames, float pitch, bool voiced)
    {
        // Three notes, so that the overview has bars to draw.
        const std::vector<NoteRange> notes { { frames / 10, frames / 4, pitch },
                                             { frames / 3, frames / 2, pitch + 2.0f },
                                             { frames * 3 / 5, frames * 9 / 10, pitch - 1.0f } };
        auto source = makeSource (frames, voiced ? notes : std::vector<NoteRange> {});
        std::fill (source->pitch.begin(), source->pitch.end(), pitch);
        std::fill (source->voiced.begin(), source->voiced.end(), voiced);
        auto& arrangement = e.getArrangement();
        const double seconds = frames * source->frameDuration;
        arrangement.insertSource (1, std::move (source));
        auto clip = std::make_unique<Clip> (arrangement, 1, 0.0, seconds, 0.0, 1.0, "clip");
        clip->updateFirstFrame();
        clip->updateLastFrame();
        arrangement.addClip (1, std::move (clip));
        arrangement.updateMaxSourceAmplitude();
        e.getTrackPanel().arrangementChanged (true, true, false);
        e.getTrackPanel().timelineLength = (float) seconds;
    }

    SteppedClock clock;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    std::vector<std::unique_ptr<PluginBase>> tracks;
};

} // namespace test
} // namespace harlune
