/*
 * Builds a real SideBar against a fake editor, so a test can watch both sides of their
 * conversation. The fake's getters return plain members that the test sets, and its commands raise
 * counters or append to vectors that the test reads afterwards. A test picks a SideBarKind, lets
 * SideBarFixture construct the side bar, and drives it directly or through SideBarProbe. Answers
 * to file dialogs have to be queued before the action that asks for them, and work that was posted
 * as a message shows its effect after dispatchMessages().
 */
#pragma once

// A side bar over a track panel with a stand-in for its editor.

#include "ui/panels/SideBar.h"
#include "support/Waiting.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace harlune
{

/** Reaches the side bar's private steps and state. */
struct SideBarProbe
{
    static void beatMenuItemChosen (SideBar& s, int id) { s.beatMenuItemChosen (id); }
    static void refFreqMenuItemChosen (SideBar& s, int id) { s.refFreqMenuItemChosen (id); }
    // Returned by copy, so a value taken before an action can be compared with one taken after it.
    static std::array<float, 4> lastMainVoiceValues (const SideBar& s) { return s.lastMainVoiceValues; }
    static std::array<int, 2> previewAutoCycleAdd (const SideBar& s) { return s.previewAutoCycleAdd; }
    static int64_t detectedScalesClosedAt (const SideBar& s) { return s.detectedScalesClosedAt; }
    // Writes the closing time straight into the side bar, so a test can place it at a chosen
    // moment without opening a chooser.
    static void setPreviewChooserClosedAt (SideBar& s, int64_t milliseconds) { s.previewChooserClosedAt = milliseconds; }
};

namespace test
{

/** Answers the open dialogs from a queue (an empty queue cancels). */
class QueuedFileChooser : public OpenFileChooser
{
public:
    // Title and patterns are recorded before the queue is looked at, so a cancelled dialog leaves
    // a trace too. With one file queued, two calls return that file and then nothing, and titles
    // holds two entries.
    std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::String& patterns) override
    {
        titles.push_back (title);
        lastPatterns = patterns;
        if (answers.empty())
            return std::nullopt;
        // Has to be a copy, since pop_front() destroys the element that front() refers to.
        auto f = answers.front();
        answers.pop_front();
        return f;
    }
    std::optional<juce::File> chooseFolder (const juce::String&) override { return std::nullopt; }

    std::deque<juce::File> answers;
    std::vector<juce::String> titles;
    juce::String lastPatterns;
};

/** Records what the side bar asks of its editor; the answers are plain members. */
class FakeSideBarEditor : public SideBarEditor
{
public:
    // A juce::Component starts at 0 x 0; this gives the editor a real area.
    FakeSideBarEditor() { component.setSize (1200, 900); }

    juce::Component& getEditorComponent() override { return component; }
    const Clock& getClock() const override { return clock; }
    bool hasStandaloneProcessor() const override { return standalone; }
    bool hasAraBinding() const override { return ara; }
    HostKind getHostKind() const override { return host; }
    uint64_t getProjectKey() const override { return projectKey; }
    bool isConstructed() const override { return constructed; }
    bool areCommandsDisabled() const override { return commandsDisabled; }
    void markDocumentChanged() override { ++documentChanges; }
    void refreshCommandsAndMenus() override { ++menuRefreshes; }
    void rebuildShortcutEntries() override { ++shortcutRebuilds; }
    void showShortcutsPanel() override { ++shortcutPanels; }
    void showError (const juce::String& title, const juce::String& text) override { errors.push_back (title + ": " + text); }
    OpenFileChooser& getOpenFileChooser() override { return chooser; }
    // The file is recorded even when backgroundReadable is false, so a failed opening can still be
    // checked.
    bool openBackgroundFile (const juce::File& file) override
    {
        opened.push_back (file);
        return backgroundReadable;
    }
    void removeBackgroundTrack() override { ++backgroundRemovals; }
    void setMainControlValue (int32_t kind, float value) override { mainControls.emplace_back (kind, value); }
    CycleRange getCycleRange() const override { return cycle; }
    // Bounds are stored as they come, neither ordered nor clamped, and getCycleRange() hands them
    // back.
    void setCycleBounds (float start, float end) override
    {
        cycle.start = start;
        cycle.end = end;
    }
    bool isCycleButtonEnabled() const override { return cycleButtonEnabled; }
    double getCyclePlayPosition() const override { return playPosition; }
    bool isPlaying() const override { return playing; }
    void movePlayMarker (float seconds) override { markerMoves.push_back (seconds); }
    void notifyTimeBar() override { ++timeBarNotices; }
    // Shares playPosition with getCyclePlayPosition(), so a test cannot set the two apart.
    double getPlayTime() const override { return playPosition; }

    SteppedClock clock;
    juce::Component component;
    bool standalone = true, ara = false, constructed = true, commandsDisabled = false;
    HostKind host = HostKind::other;
    uint64_t projectKey = 0;
    int documentChanges = 0, menuRefreshes = 0, shortcutRebuilds = 0, shortcutPanels = 0;
    std::vector<juce::String> errors;
    QueuedFileChooser chooser;
    bool backgroundReadable = true;
    std::vector<juce::File> opened;
    int backgroundRemovals = 0;
    std::vector<std::pair<int32_t, float>> mainControls;
    CycleRange cycle;
    bool cycleButtonEnabled = true, playing = false;
    double playPosition = 0.0;
    std::vector<float> markerMoves;
    int timeBarNotices = 0;
};

/** Which editor a side bar is built for. */
struct SideBarKind
{
    // The flags are independent: ara without plugin gives an editor that reports both a standalone
    // processor and an ARA binding.
    bool plugin = false;
    bool ara = false;
    HostKind host = HostKind::other;
    uint64_t projectKey = 0;
};

/** A side bar of the given kind, 240 wide, beside a track panel. */
struct SideBarFixture
{
    explicit SideBarFixture (SideBarKind kind = {}, juce::PropertiesFile* sharedSettings = nullptr)
    {
        // The editor is configured before the side bar exists, so its constructor already sees the
        // requested kind.
        editor.standalone = ! kind.plugin;
        editor.ara = kind.ara;
        editor.host = kind.host;
        editor.projectKey = kind.projectKey;
        // Two fixtures given the same sharedSettings work on one properties file; with null, the
        // panel's own settings are used.
        sideBar = std::make_unique<SideBar> (editor, *panel.panel, sharedSettings != nullptr ? *sharedSettings : panel.settings);
        sideBar->setSize (240, 1200);
        // What construction did is not what a test looks at.
        editor.documentChanges = editor.menuRefreshes = 0;
    }

    // The side bar is declared last and so destroyed first, while the panel and the editor it was
    // given are still alive.
    PanelFixture panel;
    FakeSideBarEditor editor;
    std::unique_ptr<SideBar> sideBar;
};

/** Delivers the messages posted so far (change messages, async updates, posted clicks). */
inline void dispatchMessages()
{
    // A failed ASSERT returns from this helper alone, which is why it must be void; the calling
    // test carries on with the failure recorded.
    ASSERT_TRUE (dispatchPendingMessages());
}

} // namespace test
} // namespace harlune
