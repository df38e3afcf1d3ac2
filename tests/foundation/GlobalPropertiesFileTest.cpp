/*
 * Checks where the settings file lives, when it is written and what survives a failed or
 * interrupted write. Tests change values through getProperties() and compare the object with the
 * file on disk, which readSetting() opens separately. The timing tests drive a stepped clock by
 * hand, so a three second delay takes no real time and saves happen only inside step(). The others
 * save explicitly or let the object go out of scope.
 */
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "foundation/GlobalPropertiesFile.h"
#include "support/SteppedClock.h"
#include "support/Waiting.h"

#include <vector>

namespace harlune
{
namespace
{

class GlobalPropertiesFileTest : public ::testing::Test
{
protected:
    // The test body has ended by now, so settings objects that write when destroyed are gone
    // before the folder is deleted.
    void TearDown() override { folder.deleteRecursively(); }

    // Reads the file afresh, so changes not yet saved do not show. A missing file or key gives an
    // empty string.
    juce::String readSetting (const juce::String& key)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off automatic saving, so the reader never writes to the file
        // under test.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile reader (settingsFile(), options);
        return reader.getValue (key);
    }

    juce::File settingsFile() const { return folder.getChildFile ("Harlune.settings"); }

    /** Steps the clock, then lets the file save when its delay has passed. */
    void step (GlobalPropertiesFile& settings, int64_t ms)
    {
        clock.advance (ms);
        settings.saveIfDue();
    }

    test::SteppedClock clock;

    // The random name keeps tests and parallel runs apart. The folder is not created here; a test
    // that needs it beforehand creates it itself.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("harlune-settings-" + juce::Uuid().toString());
};

TEST_F (GlobalPropertiesFileTest, FolderFollowsTheConfigurationHome)
{
    const juce::File home ("/home/singer");
    EXPECT_EQ (GlobalPropertiesFile::folderFor ("/tmp/cfg", home), juce::File ("/tmp/cfg/Harlune"));
    // An empty or relative configuration path falls back to .config in the home folder; only an
    // absolute one is used as given.
    EXPECT_EQ (GlobalPropertiesFile::folderFor ({}, home), juce::File ("/home/singer/.config/Harlune"));
    EXPECT_EQ (GlobalPropertiesFile::folderFor ("relative/cfg", home), juce::File ("/home/singer/.config/Harlune"));

    GlobalPropertiesFile settings (folder);
    EXPECT_EQ (settings.getFile(), settingsFile());
}

TEST_F (GlobalPropertiesFileTest, AChangeIsWrittenThreeSecondsLater)
{
    GlobalPropertiesFile settings (folder, clock);
    std::vector<int64_t> saveTimes;
    // The hook is called just before the new file replaces the old one, so it records the clock
    // time of each save. Returning true lets the save go ahead.
    settings.setBeforeReplaceHook ([&] (const juce::File&) { saveTimes.push_back (clock.nowMs()); return true; });

    const auto changed = clock.nowMs();
    settings.getProperties().setValue ("ShowTooltips", true);
    EXPECT_TRUE (settings.isSavePending());
    // At 2999 ms nothing may be written; the single millisecond below reaches the limit, which
    // counts as due.
    step (settings, GlobalPropertiesFile::saveDelayMilliseconds - 1);
    EXPECT_TRUE (saveTimes.empty());
    EXPECT_FALSE (settingsFile().exists());

    step (settings, 1);
    ASSERT_EQ (saveTimes, (std::vector<int64_t> { changed + 3000 }));
    EXPECT_FALSE (settings.isSavePending());
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (readSetting ("ShowTooltips"), "1");
}

TEST_F (GlobalPropertiesFileTest, ChangesWithinTheDelayGiveOneWriteAfterTheLast)
{
    GlobalPropertiesFile settings (folder, clock);
    std::vector<int64_t> saveTimes;
    settings.setBeforeReplaceHook ([&] (const juce::File&) { saveTimes.push_back (clock.nowMs()); return true; });

    int64_t lastChange = 0;
    for (int k = 0; k < 5; ++k)
    {
        // Changes fall at 0, 500, 1000, 1500 and 2000 ms, each before the previous delay has run
        // out.
        if (k > 0)
            step (settings, 500);
        lastChange = clock.nowMs();
        settings.getProperties().setValue ("WindowX", k);
    }
    // 3000 ms after the first change: the later ones moved the save.
    step (settings, 3000 - 4 * 500);
    // Now 4999 ms after the first change and 2999 ms after the last. The next step reaches 5000
    // and saves; the 10 seconds after it must not bring a second write.
    step (settings, 4 * 500 - 1);
    EXPECT_TRUE (saveTimes.empty());

    step (settings, 1);
    step (settings, 10000);
    ASSERT_EQ (saveTimes, (std::vector<int64_t> { lastChange + 3000 }));
    EXPECT_EQ (readSetting ("WindowX"), "4");
}

TEST_F (GlobalPropertiesFileTest, AnInterruptedSaveLeavesTheOldFileIntact)
{
    {
        GlobalPropertiesFile settings (folder);
        settings.getProperties().setValue ("LastExportFormat", "WAV");
        // save() writes at once, without waiting for the delay.
        ASSERT_TRUE (settings.save());
    }
    const auto before = settingsFile().loadFileAsString();

    {
        GlobalPropertiesFile settings (folder);
        EXPECT_EQ (settings.getProperties().getValue ("LastExportFormat"), "WAV");

        juce::File temporary;
        // Returning false abandons the save at its last moment, with the temporary file written
        // but the old file not yet replaced.
        settings.setBeforeReplaceHook ([&] (const juce::File& f) { temporary = f; return false; });
        settings.getProperties().setValue ("LastExportFormat", "FLAC");
        EXPECT_FALSE (settings.save());

        EXPECT_EQ (temporary.getParentDirectory(), folder) << "written next to the settings file";
        EXPECT_FALSE (temporary.exists()) << "an abandoned temporary file is removed";
        EXPECT_EQ (settingsFile().loadFileAsString(), before);
        EXPECT_EQ (readSetting ("LastExportFormat"), "WAV");

        // Without a hook nothing holds the save back. The change to FLAC was not lost in the
        // failed attempt, so it is written now.
        settings.setBeforeReplaceHook (nullptr);
        EXPECT_TRUE (settings.save());
        EXPECT_EQ (readSetting ("LastExportFormat"), "FLAC");
    }

    // Counted without and then with hidden entries: the settings file is the only thing left in
    // the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (GlobalPropertiesFileTest, ShutDownWritesPendingChangesAndValuesSurviveARestart)
{
    {
        // No save is called in this block; the pending changes are written when the object is
        // destroyed at its end.
        GlobalPropertiesFile settings (folder);
        settings.getProperties().setValue ("RecentFiles", "/music/take1.wav");
        auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        xml->setAttribute ("audioOutputDeviceName", "Built-in");
        settings.getProperties().setValue ("AudioSettings", xml.get());
        EXPECT_FALSE (settingsFile().exists()) << "nothing is written before the delay";
    }

    GlobalPropertiesFile settings (folder);
    EXPECT_EQ (settings.getProperties().getValue ("RecentFiles"), "/music/take1.wav");
    auto xml = settings.getProperties().getXmlValue ("AudioSettings");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("audioOutputDeviceName"), "Built-in");

    // Parsed as plain XML, to check the layout on disk independently of the class that reads it
    // back.
    const auto doc = juce::parseXML (settingsFile());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "PROPERTIES");
    EXPECT_NE (doc->getChildByAttribute ("name", "RecentFiles"), nullptr);
}

TEST_F (GlobalPropertiesFileTest, AnUnreadableFileGivesAnEmptySet)
{
    ASSERT_TRUE (folder.createDirectory());
    // The tag is cut off before it closes, so parsing fails. Not even the complete looking value A
    // is taken over, and a lookup gives its default.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"A\" val=\"1\""));
    GlobalPropertiesFile settings (folder);
    EXPECT_EQ (settings.getProperties().getAllProperties().size(), 0);
    EXPECT_EQ (settings.getProperties().getIntValue ("GuiBrightness"), 0);
}

TEST_F (GlobalPropertiesFileTest, ChangesAreBroadcast)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    GlobalPropertiesFile settings (folder);
    // Declared after settings and therefore destroyed first, which is why both are removed at the
    // end of the test.
    Counter onFile, onStore;
    settings.addChangeListener (&onFile);
    settings.getProperties().addChangeListener (&onStore);

    settings.getProperties().setValue ("ShowSidebar", false);
    // Change messages are delivered asynchronously, so the message loop has to run before the
    // listeners hear of the change. Several changes may be merged into one call, hence a count
    // above 0 and not an exact one.
    EXPECT_TRUE (test::dispatchUntil ([&] { return onFile.count > 0 && onStore.count > 0; }));

    settings.removeChangeListener (&onFile);
    settings.getProperties().removeChangeListener (&onStore);
}

} // namespace
} // namespace harlune
