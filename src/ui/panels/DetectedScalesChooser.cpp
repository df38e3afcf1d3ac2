/*
 * Lists detected scales in a modal popup under a side bar button, previews the row reached by
 * mouse or arrow keys, and puts a chosen one into the side bar's scale controls. open() copies the
 * candidates, fits the popup into the editor and goes modal. Mouse and keys then share one hovered
 * row, which drives both preview and choice. A choice, Escape or a click outside ends in close(),
 * which applies the controls and notes the time that guards the next open().
 */
#include "ui/panels/DetectedScalesChooser.h"

#include "foundation/ThreadRoles.h"
#include "model/Scales.h"
#include "ui/widgets/BrightnessManager.h"

#include <cmath>

namespace harlune
{

namespace
{
    /** A popup closed less than this many milliseconds ago does not reopen: the click that closed
        it from its own button reaches that button too. */
    constexpr int64_t reopenGuardMilliseconds = 301;
}

//==================================================================================================
// The list

DetectedScalesChooserComponent::DetectedScalesChooserComponent (DetectedScalesChooser& owner, ScaleChooserOwner& bar)
    : popup (owner), sideBar (bar)
{
    setWantsKeyboardFocus (true);
}

void DetectedScalesChooserComponent::setCandidates (const std::vector<ScaleCandidate>& newCandidates)
{
    candidates = newCandidates;
    names.clear();
    scores.clear();
    const auto& scales = scaleList;
    for (const auto& candidate : candidates)
    {
        // A root or scale index out of range gets an empty name, so the row still exists and one
        // index serves candidates, names and scores alike.
        const bool known = candidate.root >= 0 && candidate.root < (int) noteNames.size() && candidate.scaleIndex >= 0
                           && candidate.scaleIndex < (int) scales.size();
        names.push_back (known ? noteNames[(size_t) candidate.root] + " - " + scales[(size_t) candidate.scaleIndex].name
                               : juce::String());
        // A score is a fraction: 0.873 shows as "87.3 %".
        scores.push_back (juce::String::formatted ("%02.1f %%", (double) candidate.score * 100.0));
    }
}

int DetectedScalesChooserComponent::rowAt (int y) const noexcept
{
    // Truncation goes towards zero: y = 0 gives -5 / 18 and so row 0, where rounding down would
    // give -1. y = 22 is still row 0, y = 23 is row 1. Nothing caps the result at the last row,
    // hence the isValidRow() checks before a row is used.
    return (int) std::trunc ((float) (y - 5) / (float) rowHeight);
}

void DetectedScalesChooserComponent::previewHoveredRow()
{
    if (isValidRow (hoveredRow))
        sideBar.setScale (candidates[(size_t) hoveredRow].root, candidates[(size_t) hoveredRow].scaleIndex);
    else
        sideBar.setScale (-1, -1);
}

void DetectedScalesChooserComponent::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    // Moves within a row stop here, so the preview is not sent again for each pixel.
    if (row == hoveredRow)
        return;
    hoveredRow = row;
    previewHoveredRow();
    repaint();
}

void DetectedScalesChooserComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    sideBar.setScale (-1, -1);
    repaint();
}

void DetectedScalesChooserComponent::mouseUp (const juce::MouseEvent&)
{
    chooseHoveredRow();
}

void DetectedScalesChooserComponent::chooseHoveredRow()
{
    if (! isValidRow (hoveredRow))
        return;
    const auto& chosen = candidates[(size_t) hoveredRow];
    // Item 0 of both boxes is "-".
    auto& notes = sideBar.getScaleNoteComboBox();
    auto& scales = sideBar.getScaleComboBox();
    // Boxes are set by item index, one above the candidate's: root 9 is item 10, whose id is 11.
    // Both must hold the choice before close() applies the controls.
    notes.setSelectedId (notes.getItemId (chosen.root + 1), juce::sendNotification);
    scales.setSelectedId (scales.getItemId (chosen.scaleIndex + 1), juce::sendNotification);
    // With notification: the toggle's own handler runs when it was off.
    sideBar.getScaleButton().setToggleState (true, juce::sendNotification);
    popup.close (true);
}

bool DetectedScalesChooserComponent::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        chooseHoveredRow();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        popup.close (false);
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        // The ends do not wrap. From -1 (no row) Up changes nothing and Down goes to row 0.
        if (hoveredRow > 0)
            --hoveredRow;
    }
    else if (code == juce::KeyPress::downKey)
    {
        if (hoveredRow < (int) candidates.size() - 1)
            ++hoveredRow;
    }
    else
    {
        return false;
    }
    previewHoveredRow();
    repaint();
    return true;
}

void DetectedScalesChooserComponent::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const int w = getWidth();
    g.fillAll (scaled (0xFF282828u, m));
    g.setFont (font);
    for (int i = 0; i < (int) candidates.size(); ++i)
    {
        // Same geometry as rowAt() and the list height in open(): a 5 px margin, then 18 px a row.
        // Change them together.
        const int y = 5 + i * rowHeight;
        if (i == hoveredRow)
        {
            g.setColour (juce::Colour (0xFFC8C8C8));
            g.fillRoundedRectangle (5.0f, (float) y, (float) (w - 10), (float) (rowHeight - 2), 1.0f);
            g.setColour (juce::Colour (0xFF141414));
        }
        else
        {
            g.setColour (juce::Colour (0xFFF0F0F0));
        }
        g.drawText (names[(size_t) i], 10, y, w, rowHeight, juce::Justification::left, true);
        g.drawText (scores[(size_t) i], w - 46, y, 40, rowHeight, juce::Justification::left, true);
    }
}

//==================================================================================================
// The popup

DetectedScalesChooser::DetectedScalesChooser (ScaleChooserOwner& bar)
    : sideBar (bar), viewport (juce::String()), list (*this, bar)
{
    // The false leaves the list's ownership here: it is a member, which the viewport must not
    // delete.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarThickness (10);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xE6AAAAAA));
    // Leaves the focus to the list, so that the arrow keys move the row instead of scrolling.
    viewport.setWantsKeyboardFocus (false);
    viewport.setScrollBarsShown (true, false, true, false);
    // The popup has no size yet: what lasts is the 1 px offset that keeps the frame visible.
    // open() sets the size.
    viewport.setBounds (1, 1, getWidth() - 2, getHeight() - 2);
    addAndMakeVisible (viewport);
}

DetectedScalesChooser::~DetectedScalesChooser()
{
    // The list is declared after the viewport and so destroyed before it: detach it while both
    // exist.
    viewport.setViewedComponent (nullptr, false);
}

void DetectedScalesChooser::open()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& button = sideBar.getShowDetectedScalesButton();
    // After a close at 1000 ms, a click at 1300 is ignored and one at 1301 opens the popup.
    if (button.getToggleState()
        || sideBar.getClock().nowMs() - sideBar.getDetectedScalesClosedAt() < reopenGuardMilliseconds)
        return;

    // 1.-2.
    button.setToggleState (true, juce::dontSendNotification);
    list.setCandidates (sideBar.getDetectedScales());

    // 3. Within the editor, 20 px above its bottom; the list scrolls when it is higher.
    auto& owner = sideBar.getSideBarComponent();
    const auto inSideBar = owner.getLocalArea (&button, button.getLocalBounds());
    const auto& editor = sideBar.getEditorComponent();
    // With the button ending at 400 in a 600 px high editor, room is 180. Nine rows need 9 * 18 +
    // 10 = 172 and fit; twelve need 226, so the view is cut to 180 and the list keeps its 226 to
    // scroll.
    const int room = editor.getHeight() - editor.getLocalArea (&button, button.getLocalBounds()).getBottom() - 20;
    const int listHeight = (int) list.getNames().size() * list.getRowHeight() + 10;
    const int width = inSideBar.getWidth();
    int viewHeight = listHeight, listWidth = width;
    if (listHeight > room)
    {
        viewHeight = room;
        listWidth = width - viewport.getScrollBarThickness();
    }

    // 4.
    setBounds (inSideBar.getX(), inSideBar.getBottom(), width, viewHeight + 2);
    viewport.setSize (width - 2, viewHeight);
    list.setSize (listWidth, listHeight);

    // 5.
    setVisible (true);
    owner.addAndMakeVisible (this);
    // Comes last, as only a component on screen can take the focus. The final false keeps the
    // popup from being deleted on dismissal, so that it can open again.
    enterModalState (true, nullptr, false);
}

void DetectedScalesChooser::close (bool afterChoice)
{
    exitModalState (0);
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    sideBar.setDetectedScalesClosedAt (sideBar.getClock().nowMs());
    sideBar.updateScaleControls (afterChoice, true);
    sideBar.getShowDetectedScalesButton().setToggleState (false, juce::dontSendNotification);
}

bool DetectedScalesChooser::keyPressed (const juce::KeyPress& key)
{
    return list.keyPressed (key);
}

void DetectedScalesChooser::inputAttemptWhenModal()
{
    // Counts as no choice, so the document is not marked changed.
    close (false);
}

void DetectedScalesChooser::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    g.fillAll (scaled (0xFF282828u, m));
    g.setColour (scaled (0xFF222222u, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

} // namespace harlune
