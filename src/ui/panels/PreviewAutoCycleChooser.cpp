/*
 * Runs the popup that picks the range for the note preview, auto-cycle and the preview while
 * editing. Opening it places it next to its button, copies the side bar's state into the controls
 * and starts a global mouse listener. From then on each handler reads the controls and writes the
 * result to the side bar, which stays the holder of the state. What is enabled depends on the host
 * and is worked out afresh on each refresh. Closing hides and detaches the popup first and then
 * leaves the remaining steps to the side bar.
 */
#include "ui/panels/PreviewAutoCycleChooser.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponent.h"

namespace harlune
{

namespace
{
    const juce::Colour lightText (0xFFF0F0F0);
    // The first three rows share a text because they differ in the extension: row 0 is the plain
    // notes, rows 1 and 2 add the extension of one box each. There must be one text for each of
    // the numRows rows, since a missing one would be a null pointer.
    constexpr std::array<const char*, PreviewAutoCycleChooser::numRows> rowTexts { "Notes", "Notes", "Notes", "Beats",
                                                                                   "Bars" };
    /** A popup closed less than this many milliseconds ago does not reopen: the click that closed
        it from its own button reaches that button too. */
    constexpr int64_t reopenGuardMilliseconds = 301;
    // Component ID that marks a control whose tooltip shows even while tooltips are switched off.
    // Disabled controls get it so that the user can still read why they are disabled.
    const juce::String alwaysToolTip ("alwaysToolTip");
}

// Only stores the two references and calls neither, so the chooser can be built while its side bar
// is still under construction. The state is first read in refresh.
PreviewAutoCycleChooser::PreviewAutoCycleChooser (PreviewAutoCycleChooserOwner& owner, SideBarEditor& e)
    : sideBar (owner), editor (e)
{
    // 2. Tooltip carriers over the icons that paint draws.
    for (auto* image : { &previewImage, &autoCycleImage, &editingImage })
    {
        image->setComponentID (alwaysToolTip);
        image->setWantsKeyboardFocus (false);
        addAndMakeVisible (*image);
    }

    // 3.
    editingSoundButton.setButtonText ("Editing Sound");
    editingSoundButton.setColour (juce::ToggleButton::textColourId, lightText);
    editingSoundButton.setColour (juce::ToggleButton::tickColourId, lightText);
    editingSoundButton.setWantsKeyboardFocus (false);
    editingSoundButton.setLookAndFeel (&chooserLookAndFeel);
    editingSoundButton.onClick = [this] { editingSoundChanged(); };
    addAndMakeVisible (editingSoundButton);

    // 4.
    for (auto* text : rowTexts)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setColour (juce::Label::textColourId, lightText);
        label->setFont (rowLabelFont);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setWantsKeyboardFocus (false);
        addAndMakeVisible (*label);
        // The vector owns the label; addAndMakeVisible has merely linked it as a child.
        rowLabels.push_back (std::move (label));
    }

    // 5. One radio button per row in each column.
    for (int row = 0; row < numRows; ++row)
    {
        for (auto [column, group] : { std::pair { &previewButtons, previewGroup }, std::pair { &autoCycleButtons, autoCycleGroup },
                                      std::pair { &editingButtons, editingGroup } })
        {
            auto button = std::make_unique<PreviewAutoCycleButton> (*this, row);
            button->setClickingTogglesState (true);
            // JUCE applies a radio group among the children of one parent, so the three columns
            // need different ids to keep their choices independent.
            button->setRadioGroupId (group);
            button->setLookAndFeel (&chooserLookAndFeel);
            button->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFFC8C8C8));
            button->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF646464));
            // Clicking a row must not take the focus from the chooser, which waits for Escape in
            // keyPressed.
            button->setMouseClickGrabsKeyboardFocus (false);
            button->setWantsKeyboardFocus (false);
            addAndMakeVisible (*button);
            column->push_back (std::move (button));
        }
        // The handler is told the column but not the row; it finds the row from the toggle states.
        // back() is the button just added for this row.
        previewButtons.back()->onClick = [this] {
            columnClicked (previewButtons, &PreviewAutoCycleChooserOwner::setPreviewMode, "PreviewMode");
        };
        autoCycleButtons.back()->onClick = [this] {
            columnClicked (autoCycleButtons, &PreviewAutoCycleChooserOwner::setAutoCycleMode, "AutoCycleMode");
        };
        editingButtons.back()->onClick = [this] { editingSoundChanged(); };
    }

    // 6.
    for (auto* box : { &extensionComboBox1, &extensionComboBox2 })
    {
        fillExtensionComboBox (*box);
        // Both boxes share one handler because their two ids are stored together as a pair.
        box->onChange = [this] { extensionChanged(); };
        box->setLookAndFeel (&chooserLookAndFeel);
        addAndMakeVisible (*box);
    }

    // 7.
    setWantsKeyboardFocus (true);
    // Comes last because a change of size calls resized, by which time the child controls exist.
    // The height is 30 + 17 * 5 = 115; open replaces the width with that of its button.
    setSize (200, 30 + 17 * numRows);
}

PreviewAutoCycleChooser::~PreviewAutoCycleChooser()
{
    // A chooser destroyed while open is still registered with the desktop, which would go on
    // calling a deleted object.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    rowLabels.clear();
    previewButtons.clear();
    autoCycleButtons.clear();
    editingButtons.clear();
    // The look-and-feel is a member of the chooser, so the controls that outlast this body drop
    // their pointer to it here. The row buttons are already deleted.
    editingSoundButton.setLookAndFeel (nullptr);
    extensionComboBox1.setLookAndFeel (nullptr);
    extensionComboBox2.setLookAndFeel (nullptr);
}

void PreviewAutoCycleChooser::fillExtensionComboBox (juce::ComboBox& box)
{
    // Silent, so that refilling a box does not run its change handler.
    box.clear (juce::dontSendNotification);
    box.addItem ("+/- 1 Note", 1);
    // For notes the id is the number of notes on each side. Negative ids stand for seconds, and 0
    // is left out because JUCE reports it for an empty selection.
    for (int notes = 2; notes <= 5; ++notes)
        box.addItem ("+/- " + juce::String (notes) + " Notes", notes);
    box.addSeparator();
    box.addItem ("+/- 0.25 sec.", -1);
    box.addItem ("+/- 0.5 sec.", -2);
    // The text comes from the id: -3 gives -2 + 3 = 1 second and -5 gives 3 seconds.
    for (int id = -3; id >= -5; --id)
        box.addItem ("+/- " + juce::String (-2 - id) + " sec.", id);
}

//==================================================================================================
// Handlers

int PreviewAutoCycleChooser::firstChosenRow (const ButtonColumn& column)
{
    for (size_t row = 0; row < column.size(); ++row)
        if (column[row]->getToggleState())
            return (int) row;
    // No row is on, or the column is empty. Callers must check for this before they store the row.
    return -1;
}

void PreviewAutoCycleChooser::columnClicked (ButtonColumn& column, void (PreviewAutoCycleChooserOwner::*setMode) (int),
                                             const char* key)
{
    // A click on the row already chosen changes nothing but still writes the key.
    const int row = firstChosenRow (column);
    // When the choice moves, JUCE first turns the old radio button off, and that button sends its
    // own click. The handler then runs once with no row on, and returning here keeps -1 out of the
    // side bar and the settings.
    if (row < 0)
        return;
    (sideBar.*setMode) (row);
    sideBar.getSettings().setValue (key, row);
}

// Serves the "Editing Sound" switch as well as the rows of its column, so it writes both values
// whichever of them was clicked.
void PreviewAutoCycleChooser::editingSoundChanged()
{
    const bool on = editingSoundButton.getToggleState();
    sideBar.setPreviewEditingSound (on);
    sideBar.getSettings().setValue ("PreviewEditingSound", on);
    const int row = firstChosenRow (editingButtons);
    // As in columnClicked, no row may be on for a moment during a change; the stored mode then
    // stays as it is.
    if (row >= 0)
    {
        sideBar.setPreviewEditingMode (row);
        sideBar.getSettings().setValue ("PreviewEditingMode", row);
    }
    // The rows of the third column can be used only while the switch is on, so they have to follow
    // it at once.
    updateAvailability();
}

// Reads both boxes whichever one changed. For example, 3 notes and -1 travel as
// 0xFFFFFFFF00000003, with the first id in the low half.
void PreviewAutoCycleChooser::extensionChanged()
{
    // An empty box reports 0; the side bar stores 1 for it.
    sideBar.setPreviewAutoCycleAdd (packExtensionPair (extensionComboBox1.getSelectedId(),
                                                       extensionComboBox2.getSelectedId()));
}

void PreviewAutoCycleChooser::setHoveredButton (PreviewAutoCycleButton* button)
{
    // Borrowed from one of the button columns; null means that no button is hovered.
    hoveredButton = button;
    repaint();
}

//==================================================================================================
// Showing the side bar's state

void PreviewAutoCycleChooser::refresh()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // A stored row outside 0 to 4 leaves its column as it was; the radio groups turn the other
    // rows off.
    const auto choose = [] (ButtonColumn& column, int row) {
        if (row >= 0 && row < (int) column.size())
            column[(size_t) row]->setToggleState (true, juce::dontSendNotification);
    };
    // Set without notification, so that showing these two modes does not write them back through
    // columnClicked.
    choose (previewButtons, sideBar.getPreviewMode());
    choose (autoCycleButtons, sideBar.getAutoCycleMode());
    // With notification: a changed state runs the "Editing Sound" handler here.
    editingSoundButton.setToggleState (sideBar.getPreviewEditingSound(), juce::sendNotificationSync);
    choose (editingButtons, sideBar.getPreviewEditingMode());

    const auto pair = sideBar.getPreviewAutoCycleAdd();
    // Both boxes are set silently. Otherwise the first one would run extensionChanged while the
    // second still showed its old id, and a mixed pair would be stored.
    extensionComboBox1.setSelectedId (firstOfExtensionPair (pair), juce::dontSendNotification);
    extensionComboBox2.setSelectedId (secondOfExtensionPair (pair), juce::dontSendNotification);
    updateAvailability();
}

juce::String PreviewAutoCycleChooser::getRestrictingHost() const
{
    const auto host = editor.getHostKind();
    if (host == HostKind::garageBand)
        return "GarageBand";
    // Logic Pro restricts the preview only when both the standalone processor and the ARA binding
    // are absent, whereas GarageBand restricts it in every case.
    if (host == HostKind::logicPro && ! editor.hasStandaloneProcessor() && ! editor.hasAraBinding())
        return "Logic Pro without ARA";
    return {};
}

bool PreviewAutoCycleChooser::isAutoCycleAvailable() const
{
    return editor.hasStandaloneProcessor() || editor.hasAraBinding();
}

// Preview and auto-cycle are decided separately. A plug-in without ARA in a host other than the
// two restricting ones keeps the preview columns but loses auto-cycle; in Logic Pro without ARA
// both are off.
void PreviewAutoCycleChooser::updateAvailability()
{
    // 1.
    const auto host = getRestrictingHost();
    const bool restricted = host.isNotEmpty();
    // With no restricting host this text has no name at its end, but then it is not used: it is
    // read only where restricted is true.
    const auto message = "Not available in " + host;

    // 2.
    if (! restricted)
    {
        previewImage.setTooltip ("Preview Sound (Shortcut: S)");
        editingImage.setTooltip ("Editing Sound");
        for (auto& button : previewButtons)
        {
            button->setEnabled (true);
            button->setTooltip ("Set Preview-Sound Range");
        }
    }
    else
    {
        previewImage.setTooltip ("Preview Sound (" + message + ")");
        editingImage.setTooltip ("Editing Sound (" + message + ")");
        for (auto& button : previewButtons)
        {
            button->setEnabled (false);
            button->setTooltip (message);
            button->setComponentID (alwaysToolTip);
        }
    }

    // 3. Auto-cycle needs the host's document in the plug-ins.
    const bool autoCycle = isAutoCycleAvailable();
    autoCycleImage.setTooltip (autoCycle ? "Auto-Cycle (Shortcut: A)" : "Auto-Cycle (Not available without ARA)");
    autoCycleImage.setEnabled (autoCycle);
    for (auto& button : autoCycleButtons)
    {
        button->setEnabled (autoCycle);
        button->setTooltip (autoCycle ? "Set Auto-Cycle Range" : "Auto-Cycle not available without ARA");
        if (! autoCycle)
            button->setComponentID (alwaysToolTip);
    }

    // 4.
    for (auto& button : editingButtons)
    {
        // Two conditions must hold: the switch is on and the host allows the preview. With the
        // switch off, the rows are greyed out but keep their choice and their normal tooltip.
        button->setEnabled (editingSoundButton.getToggleState() && ! restricted);
        if (! restricted)
        {
            button->setTooltip ("Set Preview-Sound While Editing Range");
        }
        else
        {
            button->setTooltip (message);
            button->setComponentID (alwaysToolTip);
        }
    }

    // 5.
    editingSoundButton.setEnabled (! restricted);
    editingSoundButton.setTooltip (restricted ? message : juce::String ("Preview Sound While Editing (Shortcut: P)"));
    // The ID is cleared again when the host allows the preview, so the tooltip then follows the
    // user's tooltip setting.
    editingSoundButton.setComponentID (restricted ? alwaysToolTip : juce::String());

    // 6.
    repaint();
}

//==================================================================================================
// Opening and closing

void PreviewAutoCycleChooser::open()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& button = sideBar.getPreviewAutoCycleChooserButton();
    // The button's toggle state doubles as the mark that the chooser is open. After a close at
    // 1000 ms, a click at 1300 is ignored and one at 1301 opens it again.
    if (button.getToggleState()
        || sideBar.getClock().nowMs() - sideBar.getPreviewChooserClosedAt() < reopenGuardMilliseconds)
        return;
    button.setToggleState (true, juce::dontSendNotification);

    // Below the button, moved up when the room above the editor's bottom less 20 is too small.
    auto& owner = sideBar.getSideBarComponent();
    // Two coordinate systems are in use: the chooser is placed in the side bar, while the free
    // room is measured in the editor.
    const auto inSideBar = owner.getLocalArea (&button, button.getLocalBounds());
    auto& editorComponent = editor.getEditorComponent();
    const int buttonBottomInEditor = editorComponent.getLocalArea (&button, button.getLocalBounds()).getBottom();
    // With an editor 700 high and a chooser of 115, a button ending at 560 leaves 120, which is
    // enough. One ending at 600 leaves 80, so the chooser moves up by 35 and ends at 680, which is
    // 20 above the bottom.
    const int room = editorComponent.getHeight() - buttonBottomInEditor - 20;
    int y = inSideBar.getBottom();
    if (room < getHeight())
        y -= getHeight() - room;
    setBounds (inSideBar.getX(), y, inSideBar.getWidth(), getHeight());

    // Done before the chooser becomes visible, so it does not appear with the state of its last
    // showing.
    refresh();
    hoveredButton = nullptr;
    repaint();
    // Needed because clicks outside the chooser would not reach it otherwise. The side bar's close
    // step or the destructor takes the listener off again.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    setVisible (true);
    owner.addAndMakeVisible (this);
    // Must follow the attachment to the side bar, because JUCE gives the focus only to a component
    // that is showing.
    grabKeyboardFocus();
}

void PreviewAutoCycleChooser::close()
{
    setVisible (false);
    // Copes with a chooser that has no parent. Detaching comes before the side bar's step, which
    // relies on it and starts the reopen guard by recording the close time.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    sideBar.closePreviewAutoCycleChooser();
}

bool PreviewAutoCycleChooser::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, so JUCE can offer them to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

void PreviewAutoCycleChooser::mouseDown (const juce::MouseEvent& e)
{
    // Every mouse-down of the process arrives here while the chooser is open.
    auto* clicked = e.eventComponent;
    // The chooser itself needs its own test because findParentComponentOfClass starts at the
    // parent: for a click on the chooser's background the search below would not find it and the
    // popup would close.
    if (clicked == nullptr || clicked == this)
        return;
    // Clicks in other windows, menus and popups outside an editor, and on the chooser's own
    // controls, leave it open.
    if (clicked->findParentComponentOfClass<MainComponent>() == nullptr
        || clicked->findParentComponentOfClass<PreviewAutoCycleChooser>() != nullptr)
        return;
    // Closing happens on the press. If that press was on the opening button, the button's click
    // follows and is held off by the time check in open.
    close();
}

} // namespace harlune
