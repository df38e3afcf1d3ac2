#pragma once

#include "ui/widgets/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace harlune
{

class TrackPanel;
class UndoRedoHistory;

/** What the history popup needs of the bar that owns it (the control bar, a layer up). */
class UndoRedoHistoryOwner
{
public:
    virtual ~UndoRedoHistoryOwner() = default;
    /** The popup closed itself after a mouse-down outside it; onHistoryButton tells whether the
        press landed on the bar's history button (whose click must then not reopen it). */
    virtual void hideUndoRedoHistory (bool onHistoryButton) = 0;
    /** The popup was closed otherwise (hide, Escape, a double click): the bar forgets that a
        press on its button closed it. */
    virtual void undoRedoHistoryClosed() = 0;
    /** The editor's undo and redo of n steps. */
    virtual void undoHistorySteps (int n) = 0;
    virtual void redoHistorySteps (int n) = 0;
    /** The editor component that the popup is shown in. */
    virtual juce::Component& getHistoryParent() = 0;
    /** The editor's overview, which can be used with the popup open; may be null. */
    virtual juce::Component* getHistoryOverview() = 0;
};

/** The list inside the popup: one 20 px row per history step, newest on top, with the line at the
    current position and, while hovered, a bracket from it to the line that a click would move the
    document to. A position p (0 .. count) is the line at y = 2 + 20 p: the rows below it are the
    steps in force.

    Threads: message thread only. */
class UndoRedoHistoryComponent : public juce::Component
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int topMargin = 2;
    static constexpr int bottomMargin = 4;

    explicit UndoRedoHistoryComponent (UndoRedoHistory& owner);

    /** Label and time text of each step, oldest first. */
    std::vector<std::pair<juce::String, juce::String>> entries;
    int currentPosition = 0;
    int hoverPosition = -1;
    bool undoHover = false;
    bool redoHover = false;
    bool skipNextMove = false;
    juce::Font font;

    int getNumEntries() const noexcept { return (int) entries.size(); }
    /** Sets both hover flags from the hover and current positions, and the popup's from them. */
    void updateHoverFlags();
    /** Undoes or redoes from the current position to the hover position, which becomes current. */
    void applyHover();
    /** The hover position for a y in the list (-1 none). */
    int positionAt (float y) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void hoverAt (float y);

    UndoRedoHistory& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedoHistoryComponent)
};

/** The undo/redo history popup of one editor: the "Undo" and "Redo" header, the list in a
    viewport, the memory the history holds and a button that clears it. The control bar owns it,
    adds it to the editor below its history button and registers it as a global mouse listener
    while it is shown; a mouse-down outside it (except on the view controls that can be used with
    it open) closes it.

    Threads: message thread only. Undo and redo go through the editor, which takes the document's
    locks itself. */
class UndoRedoHistory : public juce::Component
{
public:
    static constexpr int rowHeight = UndoRedoHistoryComponent::rowHeight;
    static constexpr int headerHeight = 27;
    static constexpr int footerHeight = 50;
    static constexpr int clearButtonWidth = 110;

    UndoRedoHistory (UndoRedoHistoryOwner& owner, juce::ToggleButton& historyButton, TrackPanel& trackPanel);
    ~UndoRedoHistory() override;

    /** Rebuilds the entries from the document and sizes the popup; the bar calls it each time it
        shows the popup. */
    void rebuildList();
    /** Follows a changed undo position without rebuilding the entries: current position, hover
        flags, repaint and scroll (after the editor's undo and redo commands). */
    void updatePosition();
    /** Closes the popup: out of its parent, no longer a global mouse listener, the bar's
        reopen-suppression forgotten and the history button off without notification. */
    void hide();

    /** The memory text of the footer for a byte count. */
    static juce::String formatMemory (int64_t bytes);

    UndoRedoHistoryComponent& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Button& getClearButton() noexcept { return clearButton; }
    int getNumRows() const noexcept { return list.getNumEntries(); }
    int64_t getMemoryUsage() const noexcept { return memoryUsage; }

    bool undoHighlighted = false;
    bool redoHighlighted = false;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    friend class UndoRedoHistoryComponent;

    /** The list's current position from the document (and pending drawings). */
    int currentPositionFromDocument() const;
    /** Scrolls the line at position p into view. */
    void scrollToPosition (int p);
    /** True for the controls that leave the popup open: the overview, the track view's scroll
        bars, zoom sliders and zoom and overview buttons. */
    bool keepsOpen (const juce::Component* c) const;
    void clearHistory();

    juce::DropShadower shadower { juce::DropShadow (juce::Colour (0x80000000), 10, {}) };
    UndoRedoHistoryComponent list { *this };
    UndoRedoHistoryOwner& owner;
    TrackPanel& trackPanel;
    juce::ToggleButton& historyButton;
    juce::Viewport viewport;
    LabelButton clearButton;
    int64_t memoryUsage = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedoHistory)
};

} // namespace harlune
