/*
 * Checks where markDocumentChanged sends a change: to the editor's flag, to the host document or
 * to the plug-in. The fakes write down the calls they receive, so a test can compare which calls
 * came and, for the host document, in what order. The fake editor hands out null for a host or
 * plug-in that a test has not set, and no test sets both.
 */
#include "session/DocumentChanges.h"

#include <gtest/gtest.h>

#include <memory>

namespace harlune
{
namespace
{

struct FakeHostDocument : HostDocumentChanges
{
    bool notifyTrackSourceChanged (int32_t trackId, uint32_t flags) override
    {
        // Noted before the answer is given, so a try on a track that is not bound shows up in the
        // list too.
        calls.push_back ("track " + juce::String (trackId) + " " + juce::String (flags));
        return trackId == boundTrack;
    }
    void notifyAllModificationsChanged (uint32_t flags) override { calls.push_back ("all " + juce::String (flags)); }
    void notifyEverySourcesModifications (uint32_t flags) override { calls.push_back ("sources " + juce::String (flags)); }
    void recordChangeDue() override { calls.push_back ("due"); }
    void sendPendingNotifications() override { calls.push_back ("send"); }
    bool hostTakesOnlyRecordedChanges() const override { return luna; }

    int32_t boundTrack = 3;
    bool luna = false;
    std::vector<juce::String> calls;
};

struct FakePlugin : PluginDocumentChanges
{
    bool isStandaloneWrapper() const override { return standalone; }
    juce::AudioProcessorParameter* getChangeMarker() override { return marker.get(); }
    void rememberChangeMarker (float v) override { remembered.push_back (v); }
    void notifyProcessorChanged() override { ++processorChanges; }

    bool standalone = true;
    // Held by pointer so that a test can take the marker away; getChangeMarker then returns null.
    std::unique_ptr<juce::AudioParameterFloat> marker = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "changeMarker", 1 }, "Change Marker", 0.0f, 1.0f, 0.0f);
    std::vector<float> remembered;
    int processorChanges = 0;
};

struct FakeEditor : DocumentChangeEditor
{
    void setDocumentChangedFlag() override { ++flags; }
    HostDocumentChanges* getHostDocument() override { return host; }
    PluginDocumentChanges* getPluginInstance() override { return plugin; }

    int flags = 0;
    HostDocumentChanges* host = nullptr;
    PluginDocumentChanges* plugin = nullptr;
};

TEST (DocumentChanges, StandaloneOnlySetsTheFlag)
{
    // With host and plugin both null, asking to send at once must do no harm.
    FakeEditor editor;
    markDocumentChanged (editor, 2, true);
    EXPECT_EQ (editor.flags, 1);
}

TEST (DocumentChanges, HostDocumentHearsOfTheTrackOrOfEverything)
{
    struct Case
    {
        bool luna;
        int32_t trackId;
        bool sendNow;
        std::vector<juce::String> calls;
    };
    // Only track 3 is bound. For it the track call is enough, while -1 and -2 are refused and a
    // wider notice follows: "all 0" normally, "due" when luna is set. Where sendNow is true,
    // "send" comes last.
    const Case cases[] = {
        { false, 3, false, { "track 3 28" } },
        { false, 3, true, { "track 3 28", "send" } },
        { false, -1, false, { "track -1 28", "all 0" } },
        { true, -1, false, { "track -1 28", "due" } },
        { true, -2, true, { "track -2 28", "due", "sources 0", "send" } },
        { true, 3, false, { "track 3 28" } },
    };
    for (const auto& c : cases)
    {
        FakeHostDocument host;
        host.luna = c.luna;
        FakeEditor editor;
        editor.host = &host;
        markDocumentChanged (editor, c.trackId, c.sendNow);
        EXPECT_EQ (host.calls, c.calls) << c.luna << " " << c.trackId;
        EXPECT_EQ (editor.flags, 1);
    }
}

TEST (DocumentChanges, PluginFlipsItsMarkerInTheStandaloneWrapperElseTellsTheHost)
{
    FakePlugin plugin;
    FakeEditor editor;
    editor.plugin = &plugin;
    markDocumentChanged (editor, -1, false);
    markDocumentChanged (editor, -1, false);
    // The marker starts at 0, so the first mark flips it to 1 and the second back to 0.
    EXPECT_EQ (plugin.remembered, (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (plugin.getChangeMarker()->getValue(), 0.0f);
    EXPECT_EQ (plugin.processorChanges, 0);

    plugin.standalone = false;
    markDocumentChanged (editor, -1, false);
    plugin.standalone = true;
    plugin.marker.reset();
    markDocumentChanged (editor, -1, false);
    // One call came from the plug-in outside the wrapper, the other from the wrapper without a
    // marker.
    EXPECT_EQ (plugin.processorChanges, 2);
    EXPECT_EQ (editor.flags, 4);
}

} // namespace
} // namespace harlune
