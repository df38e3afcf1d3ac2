/*
 * Fits the vertical zoom and scroll position to the pitches that are visible in the current time
 * window, and manages the toggles that say when this happens. An automatic trigger enters through
 * verticalAutoZoomIfEnabled, which consults its toggle and then runs verticalAutoZoom on the range
 * found by getVisibleNotesPitchRange. The toggles are kept as one string in the settings: a click
 * writes it, and reading it back sets the toggles.
 */
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <cfloat>

namespace harlune
{

void TrackPanel::verticalAutoZoom()
{
    // Rescaling while a button is held would move the content under a running drag.
    if (isMouseButtonDown (true))
        return;

    // Without any voiced frame in view the range comes back inverted (lowest above highest), so
    // this test also covers the empty case.
    const auto [lo, hi] = getVisibleNotesPitchRange();
    if (! (hi > lo))
        return;

    const float bottom = lo - 0.8f, top = hi + 1.6f;
    const auto H = (float) viewport.getViewHeight();
    // The slider runs linearly from 0 at minPixelsPerSemitone to 1000 at maxPixelsPerSemitone.
    // With limits of 10 and 70, a 480 pixel view over 12 semitones needs 40 pixels each, which
    // gives 500.
    const float wanted = ((H / (top - bottom)) - minPixelsPerSemitone) / (maxPixelsPerSemitone - minPixelsPerSemitone) * 1000.0f;
    // The synchronous notification lets the slider's listeners run before the next statement reads
    // pixelsPerSemitone.
    verticalZoomSlider.setValue (wanted, juce::sendNotificationSync);

    // Puts the middle of the range at half the view height: with highestPitch 84, middle 61 and 40
    // pixels per semitone it lies 920 pixels down, so a 480 pixel view needs the panel's top at
    // -680.
    setTopLeftPosition (getX(), -(int) (((float) highestPitch - (bottom + top) / 2.0f) * pixelsPerSemitone - H / 2.0f));
}

void TrackPanel::verticalAutoZoomIfEnabled (int option)
{
    if (option < 0 || option > VerticalAutoZoomOption::resizeWindow)
        return;
    if (verticalAutoZoomOptions[(size_t) option]->getToggleState())
        verticalAutoZoom();
}

std::pair<float, float> TrackPanel::getVisibleNotesPitchRange()
{
    // A scrolled panel has a negative x: -500 at 100 pixels per second means the view starts at 5
    // s.
    const float t0 = (float) -getX() / pixelsPerSecond;
    const float t1 = t0 + (float) viewport.getViewWidth() / pixelsPerSecond;
    float lowest = FLT_MAX, highest = FLT_MIN;

    const auto scan = [&] (const Arrangement& a) {
        for (const auto& [id, clip] : a.clips)
        {
            const auto* source = a.getSource (clip->sourceId);
            if (source == nullptr)
                continue;

            // Both curves are indexed by the same frame, so the shorter one sets the limit; if
            // either is empty, the last frame becomes -1 and the loop does not run.
            const int n = (int) std::min (source->pitch.size(), source->voiced.size());
            const int from = std::max ({ clip->frameAtTime (t0), (int) clip->firstFrame, 0 });
            const int to = std::min ({ clip->frameAtTime (t1), (int) clip->lastFrame, n - 1 });
            for (int f = from; f <= to; ++f)
                if (source->voiced[(size_t) f])
                {
                    lowest = std::min (lowest, source->pitch[(size_t) f]);
                    highest = std::max (highest, source->pitch[(size_t) f]);
                }
        }
    };

    scan (arrangement);
    int colourMode = 0;
    for (auto* other : mainComponent.getReferenceTracks (colourMode))
        if (other != nullptr)
            scan (other->getArrangement());

    return { lowest, highest };
}

void TrackPanel::readVerticalAutoZoomOptions()
{
    if (! settings.containsKey (verticalAutoZoomSettingsKey))
        return;

    const auto stored = settings.getValue (verticalAutoZoomSettingsKey);
    if (stored == verticalAutoZoomOptionsToString())
        return;

    const auto numbers = parseVerticalAutoZoomOptions (stored);
    // An option whose number is not in the stored text is switched off. Sending no notification
    // keeps the toggles' listeners from reacting as if the user had clicked.
    for (size_t i = 0; i < verticalAutoZoomOptions.size(); ++i)
        verticalAutoZoomOptions[i]->setToggleState (numbers.count ((int) i) != 0, juce::dontSendNotification);
}

juce::String TrackPanel::verticalAutoZoomOptionsToString() const
{
    std::array<bool, VerticalAutoZoomOption::count> on {};
    for (size_t i = 0; i < verticalAutoZoomOptions.size(); ++i)
        on[i] = verticalAutoZoomOptions[i]->getToggleState();
    return formatVerticalAutoZoomOptions (on);
}

void TrackPanel::verticalAutoZoomOptionClicked()
{
    settings.setValue (verticalAutoZoomSettingsKey, verticalAutoZoomOptionsToString());
}

void TrackPanel::showVerticalAutoZoomPopup()
{
    verticalAutoZoomBox.removeAllChildren();
    verticalAutoZoomBox.addAndMakeVisible (verticalAutoZoomLabel);
    verticalAutoZoomLabel.setBounds (8, 8, 170, 18);

    optionToggles[VerticalAutoZoomOption::trackSwitcher].setEnabled (mainComponent.isPlugin());
    optionToggles[VerticalAutoZoomOption::followHostZoom].setEnabled (false);

    int y = 28;
    for (auto* toggle : verticalAutoZoomOptions)
    {
        // Disabled toggles take up no row, so three enabled ones sit at 28, 48 and 68 and the box
        // becomes 96 high.
        if (! toggle->isEnabled())
            continue;
        verticalAutoZoomBox.addAndMakeVisible (toggle);
        toggle->setBounds (22, y, 170, 18);
        y += 20;
    }
    verticalAutoZoomBox.setBounds (0, 0, 195, y + 8);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupMenuLookAndFeel);
    // The menu only refers to the box, which must outlive it; the final false keeps a click on a
    // toggle from closing the menu.
    menu.addCustomItem (1, verticalAutoZoomBox, verticalAutoZoomBox.getWidth(), verticalAutoZoomBox.getHeight(), false);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&verticalZoomButton));
}

} // namespace harlune
