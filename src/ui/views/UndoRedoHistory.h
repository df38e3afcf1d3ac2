#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

class Arrangement;

/** What the history popup needs of the bar that owns it. */
class UndoRedoHistoryOwner
{
public:
    virtual ~UndoRedoHistoryOwner() = default;
    /** The popup closed itself after a click outside it; onHistoryButton tells whether the click
        landed on the bar's history button. */
    virtual void hideUndoRedoHistory (bool onHistoryButton) = 0;
};

/** The undo/redo history popup, as far as the control bar places, fills and scrolls it: one row
    of 20 px per undo step in a viewport, a current row and a hovered row with their two flags.
    The rows' texts, painting, hovering and the clear button come with the history view itself.

    As a global mouse listener (the bar registers it while shown) a mouse-down outside it closes
    it. Threads: message thread only. */
class UndoRedoHistory : public juce::Component
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int headerHeight = 27;
    static constexpr int footerHeight = 50;

    UndoRedoHistory (UndoRedoHistoryOwner& owner, juce::ToggleButton& historyButton, Arrangement& document);
    ~UndoRedoHistory() override;

    /** One row per step of the document's undo history; the popup is sized to them. */
    void rebuildList();

    /** Removes the popup from its parent, stops its global mouse listening and turns the history
        button (the bar's shown state) off without notification. */
    void hide();

    int getNumRows() const noexcept { return numRows; }

    /** The current row (0 the newest step, -1 none) and the hovered row (-1 none). */
    int currentRow = -1;
    int hoveredRow = -1;
    /** Hovered row newer / older than the current one: on the list and on the clear button. */
    bool hoverNewer = false, hoverOlder = false;
    bool clearHoverNewer = false, clearHoverOlder = false;

    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    UndoRedoHistoryOwner& owner;
    juce::ToggleButton& historyButton;
    Arrangement& document;
    juce::Component list;
    juce::Viewport viewport;
    int numRows = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedoHistory)
};

} // namespace harlune
