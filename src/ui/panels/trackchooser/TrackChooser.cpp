/*
 * Runs the track chooser: rows for the open editors in a viewport, four sort buttons, two menus,
 * and the keys and focus rules that close it. Choices go into the settings, and loadSettings()
 * reads them at construction and again on each change message from the global settings. The menus
 * open asynchronously and hand their result to an apply method, which updates the state, the
 * settings and the rows. The rows are held in a map by editor and belong to the chooser, which
 * deletes them at its end.
 */
#include "ui/panels/trackchooser/TrackChooser.h"

#include "foundation/GlobalPropertiesFile.h"
#include "platform/HostKind.h"
#include "platform/ShortcutKeyText.h"
#include "ui/editor/EditorHosts.h"
#include "ui/editor/MainComponent.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    constexpr int scrollBarThickness = 9;
    constexpr int sortRadioGroup = 20001;

    const char* const sortingKey = "TrackChooserSorting";
    const char* const refColorKey = "RefTrackColorType";
    const char* const shortcutTypeKey = "TrackChooserShortcutType";
}

// A scheme's place in this list is the number kept in the settings, and its menu id is one higher.
// Reordering or inserting would therefore change what a stored choice means; new schemes belong at
// the end.
std::vector<TrackChooser::ShortcutScheme> TrackChooser::makeShortcutSchemes()
{
    using MK = juce::ModifierKeys;
    const auto command = ShortcutKeyText::modifierName (MK::commandModifier);
    const auto option = ShortcutKeyText::modifierName (MK::altModifier);
    const auto shift = ShortcutKeyText::modifierName (MK::shiftModifier);
    const int f1 = juce::KeyPress::F1Key;
    return {
        { "F1-F12", 11, f1, 0, {} },
        { command + " F1-F12", 11, f1, MK::commandModifier, command },
        { option + " F1-F12", 11, f1, MK::altModifier, option },
        { shift + " F1-F12", 11, f1, MK::shiftModifier, shift },
        { command + " 1-9", 8, '1', MK::commandModifier, command },
        { option + " 1-9", 8, '1', MK::altModifier, option },
    };
}

TrackChooser::TrackChooser (const Clock& clockToUse)
    : schemes (makeShortcutSchemes()),
      clock (clockToUse),
      lastInteractionTime (clock.nowMs()),
      logicHost (isLogicOrGarageBand (detectHostKind()))
{
    setWantsKeyboardFocus (true);

    sortingLabel.setText ("Sorting", juce::dontSendNotification);
    sortingLabel.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain));
    sortingLabel.setJustificationType (juce::Justification::centredRight);
    sortingLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f0));
    addAndMakeVisible (sortingLabel);

    for (auto* b : { &dawButton, &recentButton, &pitchButton, &customButton })
    {
        // The toggling and the shared radio group together make the four buttons exclusive:
        // switching one on switches the others off.
        b->setClickingTogglesState (true);
        b->setRadioGroupId (sortRadioGroup);
        b->onClick = [this] { sortButtonClicked(); };
        addAndMakeVisible (*b);
    }
    // This is the order used until loadSettings() at the end of the constructor finds a stored
    // one.
    dawButton.setToggleState (true, juce::dontSendNotification);

    shortcutsButton.setButtonText ("Track Shortcuts");
    shortcutsButton.onClick = [this] { showShortcutMenu(); };
    addAndMakeVisible (shortcutsButton);
    referenceButton.onClick = [this] { showReferenceMenu(); };
    addAndMakeVisible (referenceButton);

    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xe6aaaaaa));
    // The false leaves the ownership of the content with the chooser, so the viewport will not
    // delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    if (auto* global = GlobalPropertiesFile::getInstance())
    {
        // The pointer is remembered so that the destructor can tell whether the instance it
        // registered with is still the current one.
        listenedSettings = global;
        global->addChangeListener (this);
    }
    loadSettings();
}

TrackChooser::~TrackChooser()
{
    // The global settings may have been destroyed or replaced since construction. Comparing the
    // pointers first avoids a call through one that no longer points to a living object.
    if (listenedSettings != nullptr && listenedSettings == GlobalPropertiesFile::getInstance())
        listenedSettings->removeChangeListener (this);
    if (isCurrentlyModal (false))
        exitModalState (0);
    // The viewport lets go of the content before the rows are deleted, so it does not have to
    // follow their removal.
    viewport.setViewedComponent (nullptr, false);
    for (auto& [editor, row] : rows)
        delete row;
    rows.clear();
}

juce::PropertiesFile& TrackChooser::getSettings()
{
    if (auto* global = GlobalPropertiesFile::getInstance())
        return global->getProperties();
    // Without global settings a private properties object with no file behind it is made at first
    // need. The same code then works for reading and writing, but the values live no longer than
    // the chooser.
    if (ownSettings == nullptr)
        ownSettings = std::make_unique<juce::PropertiesFile> (juce::File(), juce::PropertiesFile::Options());
    return *ownSettings;
}

// Gives null for an editor without a row. The row stays the chooser's property, so callers must
// not delete it or keep it beyond the chooser's life.
TrackChooserTrackComponent* TrackChooser::getRow (MainComponent* editor) const
{
    const auto it = rows.find (editor);
    return it != rows.end() ? it->second : nullptr;
}

TrackChooser::Sorting TrackChooser::getSorting() const noexcept
{
    if (dawButton.getToggleState())
        return Sorting::daw;
    if (recentButton.getToggleState())
        return Sorting::recent;
    if (pitchButton.getToggleState())
        return Sorting::pitch;
    // The custom order is also the answer when none of the four buttons is on.
    return Sorting::custom;
}

//==================================================================================================
// Settings

void TrackChooser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    loadSettings();
}

void TrackChooser::loadSettings()
{
    auto& settings = getSettings();

    if (settings.containsKey (sortingKey))
    {
        const int sorting = settings.getIntValue (sortingKey);
        ToggleLabelButton* const buttons[] = { &dawButton, &recentButton, &pitchButton, &customButton };
        // Values above 2 (and below 0) select the custom order.
        buttons[sorting >= 0 && sorting <= 2 ? sorting : 3]->setToggleState (true, juce::dontSendNotification);
    }

    if (settings.containsKey (refColorKey))
    {
        const int type = settings.getIntValue (refColorKey);
        // A change message does not say which key changed, so comparing with the present value
        // spares the rows a repaint after unrelated changes.
        if (type != refColorType)
        {
            refColorType = type;
            repaintRows();
        }
    }

    if (settings.containsKey (shortcutTypeKey))
    {
        // The number is brought into the list's range, so it can serve as an index: with six
        // schemes a stored 9 becomes 5 and -1 becomes 0.
        const int type = juce::jlimit (0, (int) schemes.size() - 1, settings.getIntValue (shortcutTypeKey));
        if (type != shortcutType)
        {
            shortcutType = type;
            rebuildQuickHelps();
            repaintRows();
        }
    }
}

void TrackChooser::sortButtonClicked()
{
    // The radio group has already switched when onClick runs, so getSorting() returns the new
    // order here.
    getSettings().setValue (sortingKey, (int) getSorting());
    positionRows();
    for (auto& [editor, row] : rows)
    {
        row->resized();
        row->repaint();
    }
}

void TrackChooser::rebuildQuickHelps()
{
    for (auto& [editor, row] : rows)
        if (editor->isConstructed())
            editor->rebuildShortcutEntries();
}

void TrackChooser::repaintRows()
{
    for (auto& [editor, row] : rows)
        row->repaint();
}

void TrackChooser::updateAllReferenceTracks()
{
    for (auto& [editor, row] : rows)
        editor->updateRefTracks();
}

//==================================================================================================
// Menus

void TrackChooser::showShortcutMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&shortcutMenuLook);
    // The ids start at 1 because a menu dismissed without a choice answers 0.
    for (size_t i = 0; i < schemes.size(); ++i)
        menu.addItem ((int) i + 1, schemes[i].label, true, (int) i == shortcutType);
    // The call returns while the menu is still open, and the chooser may be deleted before the
    // answer comes. The safe pointer is null in that case and the result is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&shortcutsButton),
                        [safe = juce::Component::SafePointer<TrackChooser> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->applyShortcutMenuResult (result);
                        });
}

void TrackChooser::applyShortcutMenuResult (int result)
{
    if (result > 0 && result <= (int) schemes.size())
    {
        // A result of 3 selects index 2, the F keys with the option modifier. The field is set
        // before the setting is written, so a reload caused by that write finds an equal value and
        // does nothing more for it.
        shortcutType = result - 1;
        getSettings().setValue (shortcutTypeKey, shortcutType);
        positionRows();
        rebuildQuickHelps();
        repaintRows();
    }
    // A menu that was dismissed counts as interaction too, so the time is taken outside the test.
    lastInteractionTime = clock.nowMs();
}

void TrackChooser::showReferenceMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&referenceMenuLook);
    menu.addItem (1, "Enable All");
    menu.addItem (2, "Disable All");
    menu.addSeparator();
    menu.addItem (3, "Ref. Color: Default", true, refColorType == 0);
    menu.addItem (4, "Ref. Color: DAW (If available)", true, refColorType == 1);
    menu.addItem (5, "Ref. Color: Shadow", true, refColorType == 2);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&referenceButton),
                        [safe = juce::Component::SafePointer<TrackChooser> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->applyReferenceMenuResult (result);
                        });
}

// Results 1 and 2 switch the reference toggle of the listed tracks on or off, 3 to 5 choose the
// colour types 0 to 2, and 0 leaves things as they are apart from the interaction time.
void TrackChooser::applyReferenceMenuResult (int result)
{
    if (result == 1 || result == 2)
    {
        for (auto& [editor, row] : rows)
        {
            // The toggle changes silently, so its follow-up work, renewing the reference tracks
            // and marking the document, is done here.
            row->getReferenceToggle().setToggleState (result == 1, juce::dontSendNotification);
            updateAllReferenceTracks();
            editor->markDocumentChanged (-1, false);
        }
    }
    else if (result >= 3 && result <= 5)
    {
        refColorType = result - 3;
        getSettings().setValue (refColorKey, refColorType);
        updateAllReferenceTracks();
    }
    lastInteractionTime = clock.nowMs();
}

//==================================================================================================
// Keys, focus, the modal state and the timer

bool TrackChooser::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        hide (currentWindow);
        return true;
    }
    // The key code and the typed character are both tested, so the key counts as T when either of
    // them says so.
    const auto c = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    // Starting a running timer again sets its countdown back. While a held T keeps repeating
    // within 500 ms the chooser stays open, and it closes about half a second after the last
    // repeat.
    if (logicHost && (c == 'T' || key.getTextCharacter() == 't' || key.getTextCharacter() == 'T'))
        startTimer (500);
    // The T key is reported as not handled, even when it started the timer, so it can travel on to
    // other key handlers.
    return false;
}

void TrackChooser::timerCallback()
{
    // Stopping first makes the timer fire once per start; otherwise it would go on calling hide()
    // every 500 ms.
    stopTimer();
    if (logicHost)
        hide (nullptr);
}

void TrackChooser::inputAttemptWhenModal()
{
    // While T is held down, an attempt to use something outside the modal chooser does not close
    // it.
    if (juce::KeyPress::isKeyCurrentlyDown ('t') || juce::KeyPress::isKeyCurrentlyDown ('T'))
        return;
    hide (currentWindow);
}

void TrackChooser::focusLost (FocusChangeType)
{
    // A focus change caused by pressing something inside the chooser must not close it, so a
    // pointer over the chooser or one of its children keeps it open. A touch source counts only
    // while it is pressed.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (under != nullptr && (under == this || isParentOf (under))
            && (source.isMouse() || source.isPen() || source.isDragging()))
            return;
    }
    hide (currentWindow);
}

//==================================================================================================
// Painting and the buttons' places

void TrackChooser::resized()
{
    sortingLabel.setBounds (8, 16, 52, 18);
    ToggleLabelButton* const buttons[] = { &dawButton, &recentButton, &pitchButton, &customButton };
    for (int i = 0; i < 4; ++i)
        buttons[i]->setBounds (64 + 52 * i, 16, 52, 18);

    // The two menu buttons are placed from the right edge and make room for a visible scroll bar.
    // At a width of 700 the first starts at 447 with the bar and at 453 without it. The pair takes
    // 231 pixels, including a gap of 10.
    const int a = viewport.getVerticalScrollBar().isVisible() ? getWidth() - scrollBarThickness - 244
                                                               : getWidth() - 247;
    shortcutsButton.setBounds (a, 16, 94, 20);
    referenceButton.setBounds (a + 104, 16, 127, 20);
}

void TrackChooser::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient::vertical (scaled (0xff323232u, m), 0.0f, scaled (0xff2c2c2cu, m),
                                                       bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 18.0f);
    g.setColour (scaled (0xff262626u, m));
    g.drawRoundedRectangle (bounds, 18.0f, 1.0f);

    // The frame leaves 3 pixels around the four sort buttons, which resized() places from x = 64
    // to 272. The two sets of numbers have to be changed together.
    g.setColour (scaled (0xff282828u, m));
    g.fillRoundedRectangle ({ 61.0f, 13.0f, 214.0f, 24.0f }, 6.0f);

    // The hint appears only when the chooser was opened by its button, and stops once the count
    // has passed its limit.
    if (shownViaButton && shownCount <= shownCountLimit)
        paintHint (g);
}

void TrackChooser::paintHint (juce::Graphics& g)
{
    const int left = customButton.getRight();
    const int gap = shortcutsButton.getX() - left;
    // In a narrow window the buttons can touch or overlap, and there is then no room to draw the
    // note.
    if (gap <= 0)
        return;

    float width = 280.0f, scale = 1.0f;
    // Below 280 pixels the text shrinks with the gap: a gap of 140 gives a scale of 0.5 and font
    // heights of 6.75 and 5.25. From 280 on it keeps its full size.
    if (gap <= 279)
    {
        width = (float) gap;
        scale = (float) gap / 280.0f;
    }
    const float big = 13.5f * scale, small = 10.5f * scale;

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append ("Note:", juce::Font ("Helvetica", big, juce::Font::bold), juce::Colours::white);
    text.append (" The TrackSwitcher is mainly designed\nto use via ", juce::Font ("Helvetica", big, juce::Font::plain),
                 juce::Colours::white);
    text.append ("T Key!", juce::Font ("Helvetica", big, juce::Font::bold), juce::Colours::white);
    text.append ("  (Message " + juce::String (shownCount) + "/" + juce::String (shownCountLimit) + ")",
                 juce::Font ("Helvetica", small, juce::Font::plain), juce::Colour (0xffc8c8c8));

    // A wide gap centres the note between the buttons; in a narrow one the width equals the gap,
    // and x falls on the custom button's right edge.
    const float x = (float) left + ((float) gap - width) * 0.5f;
    text.draw (g, { x, 5.0f, width, 34.0f });
}

} // namespace harlune
