// The render set-up reads the voice strips on a processing thread (under the document lock)
// while the message thread changes them: each record it gets must be one consistent state, and
// the strip list must not change under it. Meant for the ThreadSanitizer build, where an
// unguarded read of a control shows as a data race.

#include "HarmonyTestSupport.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune::test
{
namespace
{

TEST (VoiceSettingsThreads, TheRenderReaderGetsConsistentRecordsWhileStripsChange)
{
    HarmonyEditorFixture f;
    auto& panel = f.panel();
    panel.addVoice (false);
    panel.addVoice (false);

    // Every state the message thread sets keeps pan = volume - 50 and pitch = formant.
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    std::thread reader ([&] {
        std::vector<VoiceSettings> voices;
        while (! stop.load())
        {
            {
                const juce::ScopedLock held (f.editor.getDocumentLock());
                f.editor.getVoiceSettings (voices);
                if ((int) voices.size() != f.editor.getHarmonyVoiceCount())
                    torn.fetch_add (1);
            }
            for (const auto& v : voices)
                if (v.pan != v.volume - 50.0f || v.pitch != v.formant)
                    torn.fetch_add (1);
            reads.fetch_add (1);
        }
    });
    while (reads.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 300; ++i)
    {
        const float v = (float) (i % 100);
        const float p = (float) (i % 24 - 12);
        for (int s = 0; s < panel.getNumVoices(); ++s)
            panel.setVoiceSettings (s, { v, v - 50.0f, p, p, 0.5f, i % 2 == 0, false });
        f.strip (0).soloButton.triggerClick();
        if (i % 10 == 0)
            panel.addVoice (true);
        if (i % 10 == 5)
            panel.buttonClicked (&panel.getDeleteButton (panel.getNumVoices() - 1));
        ASSERT_TRUE (test::dispatchPendingMessages());
    }
    stop = true;
    reader.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}

} // namespace
} // namespace harlune::test
