#pragma once

#include "platform/Clock.h"
#include "ui/panels/SideBarEditor.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/MenuOwners.h"
#include "ui/widgets/PreviewAutoCycleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace harlune
{

/** What the preview and auto-cycle chooser needs of its side bar: the preview state it shows and
    edits, the settings file it writes that state to, the button that opens it with the time it
    was last closed, and the side bar's close step.

    Threads: message thread only. */
class PreviewAutoCycleChooserOwner
{
public:
    virtual ~PreviewAutoCycleChooserOwner() = default;

    /** The side bar itself: the chooser is shown as its child. */
    virtual juce::Component& getSideBarComponent() = 0;
    /** The clock of the chooser's close time and reopen guard. */
    virtual const Clock& getClock() const = 0;
    /** The global settings file. */
    virtual juce::PropertiesFile& getSettings() = 0;

    /** The rows (0 to 4) chosen for the note preview, auto-cycle and the preview while editing. */
    virtual int getPreviewMode() const = 0;
    virtual void setPreviewMode (int row) = 0;
    virtual int getAutoCycleMode() const = 0;
    virtual void setAutoCycleMode (int row) = 0;
    virtual int getPreviewEditingMode() const = 0;
    virtual void setPreviewEditingMode (int row) = 0;
    virtual bool getPreviewEditingSound() const = 0;
    virtual void setPreviewEditingSound (bool on) = 0;

    /** The two extensions of rows 1 and 2 (extension ids), the first in the low 32 bits. */
    virtual int64_t getPreviewAutoCycleAdd() const = 0;
    /** Stores the pair (each 0 replaced by 1) and writes "PreviewAutoCycleAdd" as "first,second". */
    virtual void setPreviewAutoCycleAdd (int64_t packedPair) = 0;

    /** "Set Preview-Sound / Auto-Cycle", which opens the chooser, and the time (milliseconds)
        at which the chooser was last closed. */
    virtual juce::Button& getPreviewAutoCycleChooserButton() = 0;
    virtual int64_t getPreviewChooserClosedAt() const = 0;
    /** Stops the chooser's global mouse listening, records the close time and turns the button
        off without notification. The chooser has hidden and detached itself before. */
    virtual void closePreviewAutoCycleChooser() = 0;
};

/** Packs two extension ids as PreviewAutoCycleChooserOwner passes them: first low, second high. */
inline int64_t packExtensionPair (int32_t first, int32_t second) noexcept
{
    return (int64_t) (((uint64_t) (uint32_t) second << 32) | (uint32_t) first);
}
inline int32_t firstOfExtensionPair (int64_t packed) noexcept { return (int32_t) (packed & 0xffffffff); }
inline int32_t secondOfExtensionPair (int64_t packed) noexcept { return (int32_t) (packed >> 32); }

/** A transparent carrier of one column icon's tooltip: it paints nothing. */
class PreviewAutoCycleImageComponent : public juce::Component,
                                       public juce::SettableTooltipClient
{
public:
    PreviewAutoCycleImageComponent() = default;
};

/** The side bar's popup that sets which stretch of audio around the notes is taken for the note
    preview (column 1, key S), auto-cycle (column 2, key A) and the preview while editing
    (column 3, key P, switched by "Editing Sound"): the notes, the notes widened by one of two
    extensions (a number of neighbouring notes or seconds on each side), the beats or the bars.

    The chooser keeps no choice of its own: it shows the side bar's state (refresh) and writes
    every change back to it and to the settings file. Where previewing or auto-cycle cannot work
    (two restricting hosts; auto-cycle in a plug-in without a host document) it greys the columns
    out, with tooltips that show even while tooltips are off.

    While open it is a child of the side bar with the keyboard focus and a global mouse listener:
    a click anywhere else in an editor, or Escape, closes it.

    Split by concern: PreviewAutoCycleChooser.cpp (construction, handlers, refresh, availability,
    opening and closing), PreviewAutoCycleChooserPaint.cpp (layout and painting).

    Threads: message thread only. */
class PreviewAutoCycleChooser : public juce::Component,
                                public PreviewAutoCycleOwner
{
public:
    static constexpr int numRows = 5;
    static constexpr int previewGroup = 10001, autoCycleGroup = 10002, editingGroup = 10003;

    PreviewAutoCycleChooser (PreviewAutoCycleChooserOwner& sideBar, SideBarEditor& editor);
    ~PreviewAutoCycleChooser() override;

    /** The handler of the side bar's opening button: unless the button is on or the chooser
        closed less than 301 ms ago, places the chooser below the button (moved up to stay 20 px
        above the editor's bottom), refreshes it and shows it with the focus. */
    void open();
    /** Escape and clicks elsewhere: hides and detaches the chooser, then the side bar's close. */
    void close();

    /** Shows the side bar's state in the buttons and boxes, then the availability. */
    void refresh();
    /** Enables and explains the columns for the editor's host. */
    void updateAvailability();

    /** Fills a box with the extension items: ids 1 to 5 (notes), a separator, -1 to -5 (seconds). */
    static void fillExtensionComboBox (juce::ComboBox& box);

    // PreviewAutoCycleOwner
    void setHoveredButton (PreviewAutoCycleButton* button) override;
    PreviewAutoCycleButton* getHoveredButton() const noexcept { return hoveredButton; }

    // juce::Component (mouseDown is also the global listener's)
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // The controls, for the side bar's tests and screenshots.
    PreviewAutoCycleButton& getPreviewButton (int row) noexcept { return *previewButtons[(size_t) row]; }
    PreviewAutoCycleButton& getAutoCycleButton (int row) noexcept { return *autoCycleButtons[(size_t) row]; }
    PreviewAutoCycleButton& getEditingButton (int row) noexcept { return *editingButtons[(size_t) row]; }
    juce::ToggleButton& getEditingSoundButton() noexcept { return editingSoundButton; }
    juce::ComboBox& getExtensionComboBox (int index) noexcept { return index == 0 ? extensionComboBox1 : extensionComboBox2; }
    juce::Label& getRowLabel (int row) noexcept { return *rowLabels[(size_t) row]; }
    PreviewAutoCycleImageComponent& getPreviewImage() noexcept { return previewImage; }
    PreviewAutoCycleImageComponent& getAutoCycleImage() noexcept { return autoCycleImage; }
    PreviewAutoCycleImageComponent& getEditingImage() noexcept { return editingImage; }

    /** The host that keeps the preview from working ("GarageBand", "Logic Pro without ARA"), or
        empty when none does. */
    juce::String getRestrictingHost() const;
    /** Auto-cycle works in the standalone program and in plug-ins bound to a host document. */
    bool isAutoCycleAvailable() const;

private:
    using ButtonColumn = std::vector<std::unique_ptr<PreviewAutoCycleButton>>;

    void columnClicked (ButtonColumn& column, void (PreviewAutoCycleChooserOwner::*setMode) (int), const char* key);
    void editingSoundChanged();
    void extensionChanged();
    static int firstChosenRow (const ButtonColumn& column);

    PreviewAutoCycleChooserOwner& sideBar;
    SideBarEditor& editor;
    PreviewAutoCycleButtonLookAndFeel chooserLookAndFeel;
    PreviewAutoCycleImageComponent previewImage, autoCycleImage, editingImage;
    juce::ToggleButton editingSoundButton;
    std::vector<std::unique_ptr<juce::Label>> rowLabels;
    ButtonColumn previewButtons, autoCycleButtons, editingButtons;
    juce::ComboBox extensionComboBox1, extensionComboBox2;
    PreviewAutoCycleButton* hoveredButton = nullptr;
    juce::Font rowLabelFont { "Helvetica", 11.0f, juce::Font::plain };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewAutoCycleChooser)
};

} // namespace harlune
