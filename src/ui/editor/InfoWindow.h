#pragma once

#include "ui/editor/OpenFileChooser.h"
#include "ui/widgets/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

/** The information window: a title, a read-only text and up to three buttons inside an editor,
    shown by showInfoWindow for one of seven modes (0 plain error, 1 damaged data, 2 newer
    version, 3 missing source audio file, 4 save before closing, 5 yes or no, 6 missing transfer
    files). Its answer is -1, 0 or 1, returned by a modal call or passed to the callback.

    Threads: message thread only. */
namespace harlune
{

class InfoWindow;

/** What the information window needs of the editor that shows it. The editor's other interfaces
    that show windows derive from it virtually, so one editor implements it once. */
class InfoWindowHost
{
public:
    virtual ~InfoWindowHost() = default;

    /** The component the window is shown over, as a child. */
    virtual juce::Component& getInfoWindowParent() = 0;
    /** Clears the track panel's note-under-mouse and previewed-note marks and repaints it. */
    virtual void clearTrackPanelMarks() = 0;
    /** Sets the commands-disabled flag and tells the command manager and the menu bar. */
    virtual void setCommandsDisabled (bool disabled) = 0;
    /** True for the standalone program's editor (it brings its window to the front). */
    virtual bool isStandaloneEditor() const = 0;
    /** The dialogs behind "Set Path". */
    virtual OpenFileChooser& getOpenFileChooser() = 0;
    /** The open non-modal windows; the editor deletes those left when it is destroyed. */
    virtual std::set<InfoWindow*>& getInformationWindows() = 0;
};

/** Called with the answer before the window closes (the window and its chosen path still exist);
    it must not delete the window, and may open another one. */
using InfoWindowCallback = void (*) (int result, InfoWindowHost* editor, InfoWindow* window);

class InfoWindow : public juce::Component
{
public:
    InfoWindow (InfoWindowHost& owner, InfoWindowCallback callback);
    ~InfoWindow() override;

    /** Steps 3 to 5 of showing: title and text (without notification), the children, the
        mode's buttons and its size. */
    void setUp (int mode, const juce::String& title, const juce::String& text);

    int getMode() const noexcept { return mode; }
    /** The file or folder picked with "Set Path"; empty otherwise. */
    const juce::String& getChosenPath() const noexcept { return chosenPath; }

    /** The primary button and Return: by mode, a chooser first (3 and 6), then the answer. */
    void handleChoice();
    /** The second button and Escape: -1 in modes 3 and 5, else 0. */
    void close();
    /** The third button: -1. */
    void handleThird();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void finish (int result);

    InfoWindowHost& owner;
    InfoWindowCallback callback;
    int mode = 0;
    juce::DropShadower shadow { juce::DropShadow (juce::Colour (0x99000000), 10, {}) };
    juce::Label title;
    juce::TextEditor text;
    LabelButton primaryButton;
    LabelButton secondButton;
    LabelButton thirdButton;
    juce::String chosenPath;

    JUCE_DECLARE_NON_COPYABLE (InfoWindow)
};

struct InfoWindowAnswer
{
    int result = 0;
    juce::String chosenPath;
};

/** The height of a mode-6 window for a text: 14 px a line, at least 12 lines, plus 92. */
int transferWindowHeight (const juce::String& text);

/** Builds, places and shows a window. Modal: runs it and returns the answer, deleting the
    window. Non-modal: returns {0, ""} at once; the answer reaches only the callback. */
InfoWindowAnswer showInfoWindow (InfoWindowHost& editor, int mode, const juce::String& title, const juce::String& text,
                                 bool modal, InfoWindowCallback callback);

/** Ends a window with a result: it leaves its modal state and the editor. A non-modal window is
    then deleted, once the message thread is back in its loop, so that a callback that is still
    running (or that opened another window) never sees it vanish. */
void closeInfoWindow (InfoWindowHost& editor, InfoWindow& window, int result);

} // namespace harlune
