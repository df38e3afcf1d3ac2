#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace harlune
{

/** The interface brightness of the whole process. Every custom painter reads it at paint time
    through brightnessFactor(); a change repaints the registered windows and editors, keeps the
    native background of the registered top-level windows in step and tells the change listeners
    synchronously.

    One instance exists while the program runs: its constructor makes it the instance that
    getInstance() returns, its destructor clears that again. Message thread only, no lock.
*/
class BrightnessManager : public juce::ChangeBroadcaster
{
public:
    BrightnessManager();
    ~BrightnessManager() override;

    /** The live instance, or null before start-up and after the shared objects are released. */
    static BrightnessManager* getInstance() noexcept;

    float getBrightness() const noexcept { return brightness; }

    /** Stores a new brightness and refreshes; the same value again does nothing at all. */
    void setBrightness (float newBrightness);

    /** Applies the current brightness: native window backgrounds, repaints, then the listeners. */
    void refresh();

    /** The windows and editors that follow the brightness. A component must be erased before it
        is destroyed; erasing one that is not registered does nothing. */
    void insert (juce::Component* component) { registeredComponents.insert (component); }
    void erase (juce::Component* component) { registeredComponents.erase (component); }
    bool isRegistered (juce::Component* component) const { return registeredComponents.count (component) > 0; }

    /** The grey (0 to 1) of the native window background for a brightness. */
    static float nativeBackgroundGrey (float brightness) noexcept { return (brightness + 0.25f) * 0.215f; }

private:
    float brightness = 1.0f;
    std::set<juce::Component*> registeredComponents;

    JUCE_DECLARE_NON_COPYABLE (BrightnessManager)
};

/** The brightness factor m of every painter: brightness + 0.25, or 1.25 without a manager. */
float brightnessFactor() noexcept;

/** A colour × m: its HSB brightness multiplied by m and capped at 1, alpha kept. */
inline juce::Colour scaled (juce::Colour colour, float m) noexcept { return colour.withMultipliedBrightness (m); }
inline juce::Colour scaled (juce::uint32 argb, float m) noexcept { return juce::Colour (argb).withMultipliedBrightness (m); }

/** The brightness of the side bar's "GuiBrightness" slider value s: s / 100 + 1, single precision. */
inline float brightnessForSliderValue (float s) noexcept { return s / 100.0f + 1.0f; }

} // namespace harlune
