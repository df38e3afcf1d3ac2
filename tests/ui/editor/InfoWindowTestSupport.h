/*
 * Lets a test show information windows without an editor and see what they answer.
 * FakeInfoWindowHost supplies the parent component, the set of open windows and a chooser with
 * prepared answers, and it notes the calls a window makes to it. recordingCallback appends each
 * answer to callbackRecords, a list that outlives the window and that a test has to clear itself.
 */
#pragma once

// An editor stand-in for the information windows, and a callback that records what it is told.

#include "ui/editor/InfoWindow.h"

#include <optional>
#include <vector>

namespace harlune::test
{

struct FakeChooser : OpenFileChooser
{
    std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::String& patterns) override
    {
        // Title and patterns are joined by a space, so that one string per question can be
        // compared.
        asked.push_back (title + " " + patterns);
        return file;
    }
    std::optional<juce::File> chooseFolder (const juce::String& title) override
    {
        asked.push_back (title);
        return folder;
    }

    std::optional<juce::File> file;
    std::optional<juce::File> folder;
    std::vector<juce::String> asked;
};

struct FakeInfoWindowHost : InfoWindowHost
{
    FakeInfoWindowHost() { parent.setSize (800, 600); }
    ~FakeInfoWindowHost() override
    {
        // Windows still in the set are deleted here while parent, a member, still exists; a window
        // that closed itself has already left the set.
        for (auto* w : windows)
            delete w;
    }

    juce::Component& getInfoWindowParent() override { return parent; }
    void clearTrackPanelMarks() override { ++markClears; }
    void setCommandsDisabled (bool disabled) override { commandStates.push_back (disabled); }
    bool isStandaloneEditor() const override { return standalone; }
    OpenFileChooser& getOpenFileChooser() override { return chooser; }
    std::set<InfoWindow*>& getInformationWindows() override { return windows; }

    // While a callback opens a second window there may be two, and then the first in child order
    // is returned; null means none is shown.
    InfoWindow* shownWindow() const
    {
        for (auto* c : parent.getChildren())
            if (auto* w = dynamic_cast<InfoWindow*> (c))
                return w;
        return nullptr;
    }

    juce::Component parent;
    FakeChooser chooser;
    std::set<InfoWindow*> windows;
    std::vector<bool> commandStates;
    int markClears = 0;
    bool standalone = false;
};

/** What the recording callback saw, one entry per call. */
struct CallbackRecord
{
    int result;
    juce::String chosenPath;
    bool stillShown;   // the window was still the editor's child
};

inline std::vector<CallbackRecord>& callbackRecords()
{
    // The callback is a plain function and cannot capture a fixture, hence a static list. As the
    // function is inline, every source file that includes this shares the same one.
    static std::vector<CallbackRecord> records;
    return records;
}

inline void recordingCallback (int result, InfoWindowHost* editor, InfoWindow* window)
{
    // Path and parent are read now, during the callback, because the window is removed and deleted
    // afterwards.
    callbackRecords().push_back ({ result, window->getChosenPath(),
                                   window->getParentComponent() == &editor->getInfoWindowParent() });
}

} // namespace harlune::test
