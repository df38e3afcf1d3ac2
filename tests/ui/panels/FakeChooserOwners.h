#pragma once

// Stand-ins for the side bar around its two popups: the state the choosers show and edit, the
// buttons that open them, and the side bar's close and scale steps as the side bar's accessors
// describe them. Each records what the choosers asked of it.

#include "ui/panels/DetectedScalesChooser.h"
#include "ui/panels/PreviewAutoCycleChooser.h"
#include "ui/panels/ScaleMenuItem.h"

#include "model/Scales.h"
#include "support/SteppedClock.h"

#include <utility>
#include <vector>

namespace harlune::test
{

class FakePreviewSideBar : public juce::Component, public PreviewAutoCycleChooserOwner
{
public:
    explicit FakePreviewSideBar (juce::PropertiesFile& s) : settings (s)
    {
        setSize (240, 560);
        // Leaves 13 px on both sides (13 + 214 + 13 = 240). Its bottom edge, 200 + 20 = 220, is
        // where the tests expect the chooser to open.
        button.setBounds (13, 200, 214, 20);
        addAndMakeVisible (button);
    }

    juce::Component& getSideBarComponent() override { return *this; }
    const Clock& getClock() const override { return clock; }
    juce::PropertiesFile& getSettings() override { return settings; }
    int getPreviewMode() const override { return previewMode; }
    // Keeps the row unchecked and leaves the settings alone, so a PreviewMode key in the file was
    // not written here.
    void setPreviewMode (int row) override { previewMode = row; }
    int getAutoCycleMode() const override { return autoCycleMode; }
    void setAutoCycleMode (int row) override { autoCycleMode = row; }
    int getPreviewEditingMode() const override { return previewEditingMode; }
    void setPreviewEditingMode (int row) override { previewEditingMode = row; }
    bool getPreviewEditingSound() const override { return previewEditingSound; }
    void setPreviewEditingSound (bool on) override { previewEditingSound = on; }
    int64_t getPreviewAutoCycleAdd() const override { return packExtensionPair (add.first, add.second); }

    /** The side bar's rule: 0 (an empty box) is stored as 1. */
    void setPreviewAutoCycleAdd (int64_t packed) override
    {
        // Only an exact 0 is replaced; negative ids, which stand for seconds, pass through. The
        // pair (0, -4) becomes (1, -4) and is written as "1,-4".
        const auto one = [] (int32_t v) { return v == 0 ? 1 : v; };
        add = { one (firstOfExtensionPair (packed)), one (secondOfExtensionPair (packed)) };
        settings.setValue ("PreviewAutoCycleAdd", juce::String (add.first) + "," + juce::String (add.second));
    }

    juce::Button& getPreviewAutoCycleChooserButton() override { return button; }
    int64_t getPreviewChooserClosedAt() const override { return closedAt; }
    // Does the owner's share of closing: it neither hides nor detaches the chooser.
    void closePreviewAutoCycleChooser() override
    {
        ++closes;
        // The pointer is null until a test registers its chooser, which can be built only after
        // this object.
        if (chooser != nullptr)
            juce::Desktop::getInstance().removeGlobalMouseListener (chooser);
        closedAt = clock.nowMs();
        // Without a notification, so switching the button off does not count as another click on
        // it.
        button.setToggleState (false, juce::dontSendNotification);
    }

    SteppedClock clock;
    juce::PropertiesFile& settings;
    juce::ToggleButton button { "Set Preview-Sound / Auto-Cycle" };
    juce::MouseListener* chooser = nullptr;
    int previewMode = 1, autoCycleMode = 0, previewEditingMode = 1;
    bool previewEditingSound = false;
    // Item ids, not amounts: 1 is "+/- 1 Note" and -2 is "+/- 0.5 sec.".
    std::pair<int32_t, int32_t> add { 1, -2 };
    int64_t closedAt = 0;
    int closes = 0;
};

/** The scale controls as the side bar builds them, with the preview calls and applies noted. */
class FakeScaleSideBar : public juce::Component, public ScaleChooserOwner
{
public:
    explicit FakeScaleSideBar (juce::Component& editorComponent) : editor (editorComponent)
    {
        setSize (240, 560);
        noteBox.addScaleItem (*this, 1, "-", true);
        // Ids start at 2 because 1 is the "-" entry and a ComboBox keeps 0 for "nothing selected";
        // the note at index 0 gets id 2.
        for (int i = 0; i < (int) noteNames.size(); ++i)
            noteBox.addScaleItem (*this, i + 2, noteNames[(size_t) i], true);
        scaleBox.addScaleItem (*this, 1, "-", false);
        for (int i = 0; i < (int) scaleList.size(); ++i)
            scaleBox.addScaleItem (*this, i + 2, scaleList[(size_t) i].name, false);
        noteBox.setSelectedId (1, juce::dontSendNotification);
        scaleBox.setSelectedId (1, juce::dontSendNotification);
        scaleButton.setClickingTogglesState (true);
        scaleButton.onClick = [this] { updateScaleControls (true, true); };
        detectedButton.setBounds (13, 120, 214, 20);
        noteBox.setBounds (13, 90, 100, 20);
        scaleBox.setBounds (120, 90, 107, 20);
        scaleButton.setBounds (13, 60, 100, 20);
        for (auto* c : std::initializer_list<juce::Component*> { &noteBox, &scaleBox, &scaleButton, &detectedButton })
            addAndMakeVisible (c);
    }

    juce::Component& getSideBarComponent() override { return *this; }
    juce::Component& getEditorComponent() override { return editor; }
    const Clock& getClock() const override { return clock; }
    // Notes the call and leaves both boxes as they are, so a preview can be told from a real
    // selection.
    void setScale (int32_t root, int32_t scaleIndex) override { previews.emplace_back (root, scaleIndex); }
    void updateScaleControls (bool markChanged, bool writeProperties) override
    {
        applies.emplace_back (markChanged, writeProperties);
    }
    juce::ComboBox& getScaleNoteComboBox() override { return noteBox; }
    juce::ComboBox& getScaleComboBox() override { return scaleBox; }
    juce::Button& getScaleButton() override { return scaleButton; }
    const std::vector<ScaleCandidate>& getDetectedScales() const override { return candidates; }
    juce::Button& getShowDetectedScalesButton() override { return detectedButton; }
    int64_t getDetectedScalesClosedAt() const override { return closedAt; }
    void setDetectedScalesClosedAt (int64_t ms) override { closedAt = ms; }

    SteppedClock clock;
    juce::Component& editor;
    ScaleComboBox noteBox, scaleBox;
    juce::ToggleButton scaleButton { "Scale" }, detectedButton { "Show Detected Scales" };
    std::vector<ScaleCandidate> candidates;
    int64_t closedAt = 0;
    std::vector<std::pair<int32_t, int32_t>> previews;
    std::vector<std::pair<bool, bool>> applies;
};

} // namespace harlune::test
