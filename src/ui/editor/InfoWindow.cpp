/*
 * Builds message windows from a table of modes and carries the user's answer back to the caller.
 * showInfoWindow creates a window, lets setUp fill it from the table, then either runs it in a
 * modal loop and deletes it, or records it in the editor's set and returns. Buttons and keys end
 * in finish, which runs the callback and then closeInfoWindow. Membership in that set decides
 * ownership: closeInfoWindow frees just the windows it finds there.
 */
#include "ui/editor/InfoWindow.h"

#include "ui/widgets/BrightnessManager.h"

#include <algorithm>

namespace harlune
{

namespace
{
    constexpr const char* audioFilePatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3";

    struct ModeLayout
    {
        const char* primary;   // nullptr: not shown
        const char* second;
        const char* third;
        int width;
        int height;            // 0: from the text (mode 6)
    };

    // Indexed by mode, so the row order is part of the contract. Columns name button roles, not
    // screen positions: in mode 4 "Cancel" is the second button and answers 0, while "No" is the
    // third and answers -1.
    const ModeLayout modeLayouts[] = {
        { "OK", nullptr, nullptr, 300, 110 },
        { "OK", nullptr, nullptr, 300, 130 },
        { "OK", nullptr, nullptr, 300, 150 },
        { "Set Path", "Cancel", nullptr, 300, 176 },
        { "Yes", "Cancel", "No", 300, 130 },
        { "Yes", "No", nullptr, 300, 176 },
        { "Set Path", "Retry", "Discard", 400, 0 },
    };

    const ModeLayout* layoutFor (int mode)
    {
        // A mode outside 0 to 6 gives null; setUp then shows title and text without buttons and
        // leaves the size alone.
        return mode >= 0 && mode < (int) std::size (modeLayouts) ? &modeLayouts[mode] : nullptr;
    }

    // The extra shared_ptr makes the lambda copyable, which callAsync's std::function requires and
    // a captured unique_ptr would prevent.
    void deleteWhenIdle (InfoWindow* window)
    {
        // Owned by the posted call, so a message that never runs still frees the window.
        auto owned = std::make_shared<std::unique_ptr<InfoWindow>> (window);
        juce::MessageManager::callAsync ([owned] { owned->reset(); });
    }

    /** In the standalone program: the editor's window in front, and moved into the main
        display when the information window would lie partly off the screens. */
    void keepOnScreen (juce::Component& parent, const InfoWindow& window)
    {
        if (parent.getParentComponent() == nullptr)
            return;
        auto* top = parent.getTopLevelComponent();
        top->toFront (false);

        const auto screenArea = window.getScreenBounds();
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        juce::RectangleList<int> userAreas;
        for (const auto& display : displays.displays)
            userAreas.add (display.userArea);
        // What remains is the part of the window on some display. Its bounding box is compared
        // with the full size: a 300 px wide window with 100 px past the edge leaves 200, so the
        // editor is moved. A window spanning two adjoining displays still counts as visible.
        userAreas.clipTo (screenArea);
        const auto visible = userAreas.getBounds();
        if (visible.getWidth() >= screenArea.getWidth() && visible.getHeight() >= screenArea.getHeight())
            return;
        // The information window is a child, so moving the top-level window carries it along.
        if (const auto* main = displays.getPrimaryDisplay())
            top->setBounds (top->getBounds().constrainedWithin (main->userArea));
    }
}

InfoWindow::InfoWindow (InfoWindowHost& o, InfoWindowCallback c) : owner (o), callback (c)
{
    shadow.setOwner (this);

    title.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::plain).withExtraKerningFactor (0.04f));
    title.setColour (juce::Label::textColourId, juce::Colour (0xFFF0F0F0));
    title.setJustificationType (juce::Justification::centredTop);

    text.setFont (juce::Font ("Helvetica", 11.5f, juce::Font::plain).withExtraKerningFactor (0.02f));
    text.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF0F0F0));
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    text.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    text.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    text.setReadOnly (true);
    text.setMultiLine (true);
    text.setIndents (0, 0);
    text.setLineSpacing (1.2f);
    text.setInterceptsMouseClicks (false, false);

    primaryButton.onClick = [this] { handleChoice(); };
    secondButton.onClick = [this] { close(); };
    thirdButton.onClick = [this] { handleThird(); };
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::setUp (int newMode, const juce::String& newTitle, const juce::String& newText)
{
    mode = newMode;
    title.setText (newTitle, juce::dontSendNotification);
    text.setText (newText, false);

    // The buttons are members, so this only detaches them, and a second setUp shows none left from
    // the earlier mode.
    removeAllChildren();
    addAndMakeVisible (title);
    addAndMakeVisible (text);

    const auto* layout = layoutFor (mode);
    if (layout == nullptr)
        return;

    const std::pair<LabelButton*, const char*> buttons[] = {
        { &secondButton, layout->second }, { &primaryButton, layout->primary }, { &thirdButton, layout->third } };
    for (const auto& [button, label] : buttons)
    {
        if (label == nullptr)
            continue;
        button->setButtonText (label);
        addAndMakeVisible (*button);
    }
    // Comes after mode is stored, because a size change calls resized, which places the buttons by
    // mode.
    setSize (layout->width, layout->height > 0 ? layout->height : transferWindowHeight (newText));
}

void InfoWindow::handleChoice()
{
    switch (mode)
    {
        case 0: case 1: case 2:
            finish (0);
            break;
        case 3:
            // A cancelled chooser gives no answer: the window stays open for another try. On
            // success the path is stored before finish, so the callback can already read it.
            if (const auto file = owner.getOpenFileChooser().chooseFileToOpen ("Open File...", audioFilePatterns))
            {
                chosenPath = file->getFullPathName();
                finish (0);
            }
            break;
        case 4: case 5:
            finish (1);
            break;
        case 6:
            if (const auto folder = owner.getOpenFileChooser().chooseFolder ("Set Transfer Files Directory..."))
            {
                chosenPath = folder->getFullPathName();
                finish (1);
            }
            break;
        default:
            break;
    }
}

void InfoWindow::close()
{
    // In mode 5 "No" is the second button, so it gives -1 here, the same answer as mode 4's "No"
    // through handleThird.
    finish (mode == 3 || mode == 5 ? -1 : 0);
}

void InfoWindow::handleThird()
{
    finish (-1);
}

void InfoWindow::finish (int result)
{
    if (callback != nullptr)
        callback (result, &owner, this);
    closeInfoWindow (owner, *this, result);
}

bool InfoWindow::keyPressed (const juce::KeyPress& key)
{
    // Mode 6 has no keyboard shortcut: Return and Escape are passed on unhandled, and the answer
    // comes from a button.
    if (mode == 6)
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        handleChoice();
        return true;
    }
    return false;
}

void InfoWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (10, 6, w - 20, 18);
    text.setBounds (16, 44, w - 32, h - 64);

    const int y = h - 34;
    // Buttons are 58 px wide. At width 300, modes 3 and 5 put them at 86 and 156, a 12 px gap
    // around the centre; mode 4 puts them at 55, 121 and 187, with 8 px gaps.
    auto place = [y] (LabelButton& button, int x) { button.setBounds (x, y, 58, 22); };
    switch (mode)
    {
        case 0: case 1: case 2:
            place (primaryButton, w / 2 - 25);
            break;
        case 3: case 5:
            place (secondButton, w / 2 - 64);
            place (primaryButton, w / 2 + 6);
            break;
        case 4: case 6:
            place (secondButton, w / 2 - 95);
            place (thirdButton, w / 2 - 29);
            place (primaryButton, w / 2 + 37);
            break;
        default:
            break;
    }
}

void InfoWindow::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xFF2A2A2A, m));
    g.setColour (scaled (0xFF262626, m));
    g.fillRect (0, 0, getWidth(), 24);
    g.setColour (scaled (0xFF191919, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

int transferWindowHeight (const juce::String& text)
{
    // Counts line breaks only, not wrapped lines. Five lines still give 12 * 14 + 92 = 260, and 20
    // lines give 372.
    const int lines = juce::StringArray::fromLines (text).size();
    return std::max (12, lines) * 14 + 92;
}

InfoWindowAnswer showInfoWindow (InfoWindowHost& editor, int mode, const juce::String& title, const juce::String& text,
                                 bool modal, InfoWindowCallback callback)
{
    editor.clearTrackPanelMarks();

    auto* window = new InfoWindow (editor, callback);
    window->setUp (mode, title, text);

    auto& parent = editor.getInfoWindowParent();
    // Needs the size from setUp: in a 1000 by 600 parent, a 300 by 110 window lands at 350, 245.
    window->setCentrePosition (parent.getWidth() / 2, parent.getHeight() / 2);
    parent.addAndMakeVisible (window);
    window->toFront (false);

    if (editor.isStandaloneEditor())
        keepOnScreen (parent, *window);

    if (modal)
    {
        editor.setCommandsDisabled (true);
        const int result = window->runModalLoop();
        // The path is copied out before the window that holds it is deleted.
        InfoWindowAnswer answer { result, window->getChosenPath() };
        editor.setCommandsDisabled (false);
        delete window;
        return answer;
    }

    // This still takes the focus and blocks input to other components, but the call returns at
    // once. The last argument keeps JUCE from deleting the window on dismissal, since
    // closeInfoWindow does that.
    window->enterModalState (true, nullptr, false);
    editor.getInformationWindows().insert (window);
    return {};
}

void closeInfoWindow (InfoWindowHost& editor, InfoWindow& window, int result)
{
    window.exitModalState (result);
    if (auto* parent = window.getParentComponent())
        parent->removeChildComponent (&window);

    auto& open = editor.getInformationWindows();
    // A modal window was never inserted, so erase returns 0 and showInfoWindow deletes it after
    // its loop. Erasing first also means a repeated close cannot queue a second deletion.
    if (open.erase (&window) > 0)
        deleteWhenIdle (&window);
}

} // namespace harlune
