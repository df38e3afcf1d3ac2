// Undo and redo of the harmony voices through the editor and the real panel: sequences of adds,
// value changes and deletions, undone and redone, against a model of the strips. What the render
// step reads (the editor's voice list and count) must agree with the model, not only the strips.

#include "HarmonyTestSupport.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <variant>

namespace harlune::test
{
namespace
{

/** The five values of one voice, volume to phase. */
using Values = std::array<float, 5>;
const Values defaults { 50.0f, 0.0f, 0.0f, 0.0f, 0.0f };

struct Add {};
struct Change
{
    int voice;
    int control;   // 0 volume .. 4 phase
    float value;
};
struct Delete
{
    int voice;
};
struct Undo
{
    int steps = 1;
};
struct Redo
{
    int steps = 1;
};
using Action = std::variant<Add, Change, Delete, Undo, Redo>;

/** The voices as the user expects them: every action that records a step leaves a new state,
    undo and redo walk the states. */
class VoiceModel
{
public:
    void apply (const Action& action)
    {
        if (std::holds_alternative<Undo> (action))
        {
            position = std::max (0, position - std::get<Undo> (action).steps);
            return;
        }
        if (std::holds_alternative<Redo> (action))
        {
            position = std::min ((int) states.size() - 1, position + std::get<Redo> (action).steps);
            return;
        }
        auto next = states[(size_t) position];
        if (std::holds_alternative<Add> (action))
            next.push_back (defaults);
        else if (const auto* change = std::get_if<Change> (&action))
            next[(size_t) change->voice][(size_t) change->control] = change->value;
        else if (const auto* gone = std::get_if<Delete> (&action))
            next.erase (next.begin() + gone->voice);
        states.resize ((size_t) position + 1);
        states.push_back (std::move (next));
        ++position;
    }

    const std::vector<Values>& voices() const { return states[(size_t) position]; }

private:
    std::vector<std::vector<Values>> states { {} };
    int position = 0;
};

Values valuesOf (const VoiceSettings& s) { return { s.volume, s.pan, s.pitch, s.formant, s.phase }; }

/** Performs an action as the user does: the add button, a slider moved and let go, a delete
    button, the editor's undo and redo. */
void perform (HarmonyEditorFixture& f, const Action& action)
{
    auto& panel = f.panel();
    if (std::holds_alternative<Add> (action))
    {
        panel.getAddButton().triggerClick();
    }
    else if (const auto* change = std::get_if<Change> (&action))
    {
        auto& strip = f.strip (change->voice);
        juce::Slider* sliders[] = { &strip.volumeSlider, &strip.panSlider, &strip.pitchSlider, &strip.formantSlider,
                                    &strip.phaseSlider };
        auto& slider = *sliders[change->control];
        slider.setValue (change->value, juce::sendNotificationSync);
        strip.sliderDragEnded (&slider);
    }
    else if (const auto* gone = std::get_if<Delete> (&action))
    {
        panel.getDeleteButton (gone->voice).triggerClick();
    }
    else if (const auto* undo = std::get_if<Undo> (&action))
    {
        f.editor.undoSteps (undo->steps);
    }
    else if (const auto* redo = std::get_if<Redo> (&action))
    {
        f.editor.redoSteps (redo->steps);
    }
    // Button clicks and the sliders' colour notices arrive through the message loop.
    EXPECT_TRUE (dispatchPendingMessages());
}

struct Sequence
{
    const char* name;
    std::vector<Action> actions;
};

TEST (HarmonyVoiceUndo, EveryStepActsOnTheVoiceItWasMadeOn)
{
    const Sequence sequences[] = {
        // The example of the report: the volume step must edit B, "undo add B" must remove B.
        { "change of a later voice after an earlier one is deleted and restored",
          { Add {}, Add {}, Change { 1, 0, 80.0f }, Delete { 0 }, Undo {}, Undo {}, Undo {}, Redo { 3 } } },
        { "a deleted first voice comes back first",
          { Add {}, Add {}, Add {}, Change { 0, 2, 7.0f }, Change { 2, 1, -40.0f }, Delete { 0 }, Undo {},
            Change { 0, 3, -3.0f }, Undo {}, Undo {}, Redo {} } },
        { "a deleted middle voice between two changed ones",
          { Add {}, Add {}, Add {}, Change { 0, 0, 10.0f }, Change { 1, 0, 20.0f }, Change { 2, 0, 30.0f },
            Delete { 1 }, Delete { 0 }, Undo { 2 }, Redo {}, Undo {}, Redo { 2 }, Undo { 2 } } },
        { "undoing an add in the middle of the history",
          { Add {}, Change { 0, 4, 1.5f }, Add {}, Change { 1, 4, 0.5f }, Delete { 0 }, Undo { 4 }, Redo { 2 },
            Redo { 2 }, Undo { 5 }, Redo { 5 } } },
        { "a new step after undo drops the redone ones",
          { Add {}, Add {}, Delete { 0 }, Undo {}, Change { 1, 2, -12.0f }, Redo {}, Undo {}, Undo {}, Redo { 2 } } },
        { "deleting every voice from the front and bringing them all back",
          { Add {}, Add {}, Add {}, Change { 0, 1, 100.0f }, Change { 1, 1, -100.0f }, Change { 2, 1, 50.0f },
            Delete { 0 }, Delete { 0 }, Delete { 0 }, Undo { 3 }, Redo { 1 }, Undo { 1 }, Redo { 3 }, Undo { 9 } } },
    };

    for (const auto& sequence : sequences)
    {
        HarmonyEditorFixture f;
        VoiceModel model;
        int step = 0;
        for (const auto& action : sequence.actions)
        {
            perform (f, action);
            model.apply (action);
            ++step;
            const auto& expected = model.voices();
            SCOPED_TRACE (juce::String (sequence.name) + ", after action " + juce::String (step));

            // Drawn: the strips and their delete buttons.
            ASSERT_EQ (f.panel().getNumVoices(), (int) expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
            {
                auto& strip = f.strip ((int) i);
                const Values shown { (float) strip.volumeSlider.getValue(), (float) strip.panSlider.getValue(),
                                     (float) strip.pitchSlider.getValue(), (float) strip.formantSlider.getValue(),
                                     (float) strip.phaseSlider.getValue() };
                EXPECT_EQ (shown, expected[i]) << "strip " << i;
                EXPECT_EQ (f.panel().getDeleteButton ((int) i).voiceIndex, (int) i);
            }

            // Heard: the voices the render step takes, and the count its engines are built for.
            std::vector<VoiceSettings> rendered;
            f.editor.getVoiceSettings (rendered);
            ASSERT_EQ (rendered.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ (valuesOf (rendered[i]), expected[i]) << "voice " << i;
            EXPECT_EQ (f.editor.getHarmonyVoiceCount(), (int) expected.size());
        }
    }
}

TEST (HarmonyVoiceUndo, TheNextChangeOfARestoredVoiceRecordsTheRestoredValueAsItsOld)
{
    HarmonyEditorFixture f;
    perform (f, Add {});
    perform (f, Add {});
    perform (f, Change { 0, 0, 70.0f });
    perform (f, Delete { 0 });
    perform (f, Undo {});

    // The restored strip's committed value is the one it had: a new change starts from it.
    perform (f, Change { 0, 0, 30.0f });
    const auto& record = f.lastRecord();
    EXPECT_EQ (record.index, 0);
    EXPECT_FLOAT_EQ (record.valueBefore, 70.0f);
    EXPECT_FLOAT_EQ (record.valueAfter, 30.0f);
}

} // namespace
} // namespace harlune::test
