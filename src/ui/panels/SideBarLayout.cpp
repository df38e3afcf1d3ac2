/*
 * Places the side bar's controls in one tall column and paints the panel and section boxes behind
 * them. Positions are fixed pixel rows chained from y0, then y1, then y2, each depending on the
 * kind of editor, so optional rows push down what follows. paint takes the boxes from the bounds
 * that resized assigned, which means moving a control moves its box too. Colours are scaled by the
 * current brightness factor.
 */
#include "ui/panels/SideBar.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

void SideBar::resized()
{
    const int W = getWidth();
    // The plug-in layout starts 34 pixels lower, which leaves the row at 72 to useHostTempoButton;
    // otherwise the beat and tempo row begins there.
    const int y0 = isPluginEditor() ? 106 : 72;

    timeSectionLabel.setBounds (10, 10, 120, 18);
    beatsButton.setBounds (20, 38, 65, 18);
    timeButton.setBounds (90, 38, 65, 18);
    useHostTempoButton.setBounds (20, 72, 170, 18);
    beatLabel.setBounds (20, y0 + 1, 38, 18);
    beatField.setBounds (58, y0, 38, 18);
    beatMenuButton.setBounds (100, y0, 18, 18);
    tempoLabel.setBounds (128, y0 + 1, 48, 18);
    bpmField.setBounds (176, y0, 44, 18);
    gridLabel.setBounds (20, y0 + 34, 38, 18);
    gridComboBox.setBounds (58, y0 + 34, 60, 18);
    // Widths built from W keep a right margin: here 128 + (W - 144) ends 16 pixels short of the
    // edge.
    snapCycleButton.setBounds (128, y0 + 34, W - 144, 18);

    pitchSectionLabel.setBounds (10, y0 + 80, 120, 18);
    chromaticButton.setBounds (20, y0 + 108, 90, 18);
    scaleButton.setBounds (115, y0 + 108, 65, 18);
    referenceLabel.setBounds (20, y0 + 142, 100, 18);
    refFreqField.setBounds (W - 92, y0 + 143, 50, 18);
    refFreqMenuButton.setBounds (W - 38, y0 + 143, 18, 18);
    scaleNoteComboBox.setBounds (22, y0 + 176, 54, 18);
    // Anchored to the right: it starts at W - 150 and is 130 wide, so it ends at W - 20 whatever
    // the width.
    scaleComboBox.setBounds (W - 150, y0 + 176, 130, 18);
    showDetectedScalesButton.setBounds (22, y0 + 208, W - 42, 20);
    showScaleColorsButton.setBounds (20, y0 + 240, 150, 20);
    snapToSemitonesButton.setBounds (20, y0 + 268, 150, 20);
    doubleClickSnapLabel.setBounds (19, y0 + 298, 100, 20);
    doubleClickSnapComboBox.setBounds (122, y0 + 298, W - 142, 20);

    mainVoiceSectionLabel.setBounds (10, y0 + 344, 120, 18);
    mainVoicePitchLabel.setBounds (20, y0 + 374, 150, 18);
    mainVoicePitchSlider.setBounds (20, y0 + 390, W - 40, 18);
    mainVoiceFormantLabel.setBounds (20, y0 + 410, 150, 18);
    mainVoiceFormantSlider.setBounds (20, y0 + 426, W - 40, 18);
    mainVoiceVolumeLabel.setBounds (20, y0 + 446, 150, 18);
    mainVoiceVolumeSlider.setBounds (20, y0 + 462, W - 40, 18);
    mainVoicePanLabel.setBounds (20, y0 + 482, 150, 18);
    mainVoicePanSlider.setBounds (20, y0 + 498, W - 40, 18);

    brightnessLabel.setBounds (12, y0 + 540, 150, 18);
    brightnessSlider.setBounds (14, y0 + 558, W - 34, 18);
    previewAutoCycleChooserButton.setBounds (17, y0 + 596, W - 37, 18);
    sibilantsEditingButton.setBounds (14, y0 + 630, 130, 18);
    showFormantsButton.setBounds (14, y0 + 656, 125, 18);
    followCursorButton.setBounds (14, y0 + 682, 115, 18);

    // The rows below depend on the editor.
    int y1 = y0 + 708;
    // y1 is the next free row, in steps of 26. An ARA editor uses one row for following the host's
    // selection and, in LUNA, a second for its zoom. With y0 at 106 these sit at 814 and 840,
    // leaving y1 at 866; without ARA it stays at 814.
    if (editor.hasAraBinding())
    {
        followHostSelectionButton.setBounds (14, y1, 185, 18);
        if (editor.getHostKind() == HostKind::luna)
        {
            followHostZoomButton.setBounds (14, y0 + 734, 185, 18);
            y1 = y0 + 760;
        }
        else
        {
            y1 = y0 + 734;
        }
    }
    if (isPluginEditor())
    {
        showTrackNameButton.setBounds (14, y1, 135, 18);
        // The track name row takes y1, so the pitch lines row moves down by one step.
        y1 += 26;
    }
    showPitchLinesButton.setBounds (14, y1, 135, 18);
    // y2 is the last row of this group rather than the next free one: the tooltips row, or in a
    // plug-in the keyboard focus row beneath it. The remaining controls are offset from it.
    int y2 = y1 + 26;
    showTooltipsButton.setBounds (14, y2, 115, 18);
    if (isPluginEditor())
    {
        y2 = y1 + 52;
        mouseEnterKeyboardFocusButton.setBounds (14, y2, 200, 18);
    }

    // From here down the layout is the same for all editors. In the standalone one without ARA, y0
    // 72 gives y1 780 and y2 806, so this button lands at 838.
    keyboardShortcutsButton.setBounds (17, y2 + 32, W - 37, 18);
    midiReferenceLabel.setBounds (10, y2 + 64, 150, 18);
    midiFileLabel.setBounds (18, y2 + 92, 150, 18);
    midiOpenButton.setBounds (W - 72, y2 + 92, 52, 18);
    midiTrackLabel.setBounds (18, y2 + 119, 50, 18);
    midiTrackComboBox.setBounds (70, y2 + 119, W - 90, 18);
    showMidiReferenceButton.setBounds (18, y2 + 146, 160, 18);
    midiTransposeLabel.setBounds (18, y2 + 173, 60, 18);
    midiTransposeSlider.setBounds (20, y2 + 189, W - 42, 18);
    midiTempoButton.setBounds (20, y2 + 219, W - 40, 18);
    backgroundTrackLabel.setBounds (10, y2 + 265, 150, 18);
    backgroundFileLabel.setBounds (20, y2 + 293, 150, 18);
    backgroundOpenButton.setBounds (W - 72, y2 + 293, 52, 18);
    backgroundPanLabel.setBounds (20, y2 + 321, 150, 18);
    backgroundPanSlider.setBounds (20, y2 + 337, W - 40, 18);
}

void SideBar::paint (juce::Graphics& g)
{
    const float f = brightnessFactor();
    const auto W = (float) getWidth(), H = (float) getHeight();
    auto colour = [f] (juce::uint32 argb) { return scaled (argb, f); };

    // Both gradient points have x 0, so the shade changes from top to bottom only.
    g.setGradientFill (juce::ColourGradient (colour (0xFF353535), 0.0f, 0.0f, colour (0xFF313131), 0.0f, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 5.0f);
    g.setColour (colour (0xFF202020));
    g.drawRoundedRectangle (0.0f, 0.0f, W, H, 5.0f, 1.0f);

    const auto boxFill = colour (0xFF2F2F2F), boxOutline = colour (0xFF2C2C2C);
    auto box = [&] (const juce::Component& title, const juce::Component& last)
    {
        // The box begins 2 pixels under the title and ends 8 below the last control. For the time
        // section with y0 72, the title ends at 28 and the grid box at 124: top is 30, the height
        // 124 - 30 + 8 = 102, and the bottom 132.
        const int top = title.getBottom() + 2;
        const juce::Rectangle<float> r (13.0f, (float) top, W - 26.0f, (float) (last.getBottom() - top + 8));
        g.setColour (boxFill);
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (boxOutline);
        g.drawRoundedRectangle (r, 4.0f, 0.8f);
    };
    // The second argument must be the lowest control of its section; one placed further down would
    // fall outside the box.
    box (timeSectionLabel, gridComboBox);
    box (pitchSectionLabel, doubleClickSnapComboBox);
    box (mainVoiceSectionLabel, mainVoicePanSlider);
    box (midiReferenceLabel, midiTempoButton);
    // The background track belongs to the standalone editor, so a plug-in gets no box for it.
    if (! isPluginEditor())
        box (backgroundTrackLabel, backgroundPanSlider);
}

} // namespace harlune
