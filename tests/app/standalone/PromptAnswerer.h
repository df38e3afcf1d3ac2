#pragma once

// Answers the program's modal information windows as they come up, from a list of buttons, and
// notes each window's title: the save prompts of closing and quitting, the error windows of a
// failed open or save.

#include "ui/editor/InfoWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace harlune::test
{

class PromptAnswerer final : private juce::Timer
{
public:
    /** The information window's buttons: Yes (or OK), Cancel (or No), and the third, No. */
    enum class Button
    {
        first,
        second,
        third
    };

    /** Watches the children of the given components (the editors a window can show over). */
    PromptAnswerer (std::deque<Button> buttons, std::function<std::vector<juce::Component*>()> parents)
        : answers (std::move (buttons)), findParents (std::move (parents))
    {
        startTimer (5);
    }
    ~PromptAnswerer() override { stopTimer(); }

    juce::StringArray titles;
    int unanswered() const { return (int) answers.size(); }

private:
    void timerCallback() override
    {
        for (auto* parent : findParents())
            for (auto* child : parent->getChildren())
                if (auto* window = dynamic_cast<InfoWindow*> (child); window != nullptr && window->isCurrentlyModal())
                {
                    juce::String title;
                    for (auto* part : window->getChildren())
                        if (auto* label = dynamic_cast<juce::Label*> (part))
                            title = label->getText();
                    titles.add (title);
                    // A window the test did not expect is dismissed, so that the test ends.
                    const auto button = answers.empty() ? Button::second : answers.front();
                    if (! answers.empty())
                        answers.pop_front();
                    if (button == Button::first)
                        window->handleChoice();
                    else if (button == Button::second)
                        window->close();
                    else
                        window->handleThird();
                    return;
                }
    }

    std::deque<Button> answers;
    std::function<std::vector<juce::Component*>()> findParents;
};

} // namespace harlune::test
