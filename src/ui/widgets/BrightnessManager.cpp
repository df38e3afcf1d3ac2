/*
 * Keeps one brightness value and spreads it in two ways: refresh pushes it to the registered
 * windows and components, and painters fetch it through brightnessFactor whenever they draw.
 */
#include "BrightnessManager.h"

#include "platform/WindowBackground.h"

namespace harlune
{

namespace
{
    BrightnessManager* instance = nullptr;
}

BrightnessManager::BrightnessManager()
{
    jassert (instance == nullptr);
    instance = this;
}

BrightnessManager::~BrightnessManager()
{
    if (instance == this)
        instance = nullptr;
}

BrightnessManager* BrightnessManager::getInstance() noexcept
{
    return instance;
}

void BrightnessManager::setBrightness (float newBrightness)
{
    if (newBrightness == brightness)
        return;

    // Stored first, because refresh reads it: 1.0 gives the window grey (1.0 + 0.25) * 0.215 =
    // 0.26875.
    brightness = newBrightness;
    refresh();
}

void BrightnessManager::refresh()
{
    const auto grey = nativeBackgroundGrey (brightness);

    // Copy first: a repaint or a window call must not be able to change the set under the loop.
    const auto components = registeredComponents;
    for (auto* component : components)
    {
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (component))
            WindowBackground::setNativeBackgroundGrey (*window, grey);

        component->repaint();
    }

    sendSynchronousChangeMessage();
}

float brightnessFactor() noexcept
{
    // The fallback of 1.25 equals the factor at the default brightness of 1.0, so painting looks
    // the same without a manager.
    if (auto* manager = BrightnessManager::getInstance())
        return manager->getBrightness() + 0.25f;

    return 1.25f;
}

} // namespace harlune
