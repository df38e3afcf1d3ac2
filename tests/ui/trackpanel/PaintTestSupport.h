#pragma once

// Painting a track panel, or one of its painting routines, into an image of a part of it, and
// probing the pixels.

#include "TrackPanelTestSupport.h"

#include "ui/widgets/BrightnessManager.h"

#include <functional>
#include <memory>

namespace harlune
{

/** Reaches the painting steps and the state only painting keeps. */
struct TrackPanelPaintProbe
{
    static int noteImageRenders (const TrackPanel& p) { return p.noteImageRenders; }
    static void setPixelScale (TrackPanel& p, float s) { p.physicalPixelScale = s; }
    static void timingOverlay (TrackPanel& p, juce::Graphics& g) { p.paintTimingOverlay (g); }
    static void temporaryNoteOverlay (TrackPanel& p, juce::Graphics& g) { p.paintTemporaryNoteOverlay (g); }
    static void notesPlusMinusOverlay (TrackPanel& p, juce::Graphics& g) { p.paintNotesPlusMinusOverlay (g); }
};

namespace test
{

/** An image of one area of the panel (panel coordinates), painted by paint or by the routine. */
inline juce::Image paintArea (TrackPanel& panel, juce::Rectangle<int> area,
                              const std::function<void (juce::Graphics&)>& routine = {})
{
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.setOrigin (-area.getPosition());
    g.reduceClipRegion (area);
    if (routine)
        routine (g);
    else
        panel.paint (g);
    return image;
}

/** The pixel of an image of an area, at panel coordinates. */
inline juce::Colour pixelAt (const juce::Image& image, juce::Rectangle<int> area, int x, int y)
{
    return image.getPixelAt (x - area.getX(), y - area.getY());
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** Brightness factor 1.25 (no manager, as before start-up) or another through a live manager. */
struct Brightness
{
    explicit Brightness (float factor)
    {
        if (factor != 1.25f)
        {
            manager = std::make_unique<BrightnessManager>();
            manager->setBrightness (factor - 0.25f);
        }
    }
    std::unique_ptr<BrightnessManager> manager;
};

/** A panel with a chosen zoom, the pitch range 30 to 90 at 20 px per semitone (1200 px high). */
struct PaintFixture : PanelFixture
{
    explicit PaintFixture (bool plugin = false) : PanelFixture (plugin, 900, 500) {}

    void setView (float pixelsPerSecond, float pixelsPerSemitone = 20.0f, int width = 4000)
    {
        auto& p = *panel;
        p.pixelsPerSecond = pixelsPerSecond;
        p.pixelsPerSemitone = pixelsPerSemitone;
        p.amplitudeScale = 40.0f;
        p.setSize (width, juce::roundToInt (pixelsPerSemitone * (float) (p.highestPitch - p.lowestPitch)));
        p.rebuildNoteCache();
    }

    /** The y of the middle of a pitch's row. */
    int rowMiddle (int pitch) const
    {
        return juce::roundToInt ((float) panel->getHeight() - ((float) (pitch - panel->lowestPitch) + 0.5f) * panel->pixelsPerSemitone);
    }
};

} // namespace test
} // namespace harlune
