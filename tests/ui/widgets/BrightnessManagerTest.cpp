/*
 * Checks how one brightness value reaches everything that paints: a slider position becomes a
 * brightness, the brightness a colour factor and a grey for native window backgrounds. The live
 * manager is found through a static instance pointer, which the free function brightnessFactor()
 * follows, so each test keeps its manager in a local scope. Listeners count and order the change
 * messages, and the last tests check colour scaling and the conversion of grey levels to channel
 * values.
 */
#include "ui/widgets/BrightnessManager.h"

#include "platform/WindowBackground.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Counts its calls and, when given a shared vector, appends its id there, so that several
// listeners together record the order in which they were told. The vector must outlive the
// listener's use.
struct CountingListener : juce::ChangeListener
{
    explicit CountingListener (std::vector<int>* order = nullptr, int id = 0) : order (order), id (id) {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++calls;
        if (order != nullptr)
            order->push_back (id);
    }
    int calls = 0;
    std::vector<int>* order;
    int id;
};

TEST (BrightnessManager, SliderValuesGiveBrightnessFactorAndNativeGrey)
{
    // The expected numbers follow 1 + slider / 100 for brightness, brightness + 0.25 for the
    // factor and 0.215 x factor for the grey: slider 50 gives 1.5, 1.75 and 0.37625.
    struct Case { float slider, brightness, factor, grey; };
    for (auto c : { Case { 0.0f, 1.0f, 1.25f, 0.26875f }, Case { 50.0f, 1.5f, 1.75f, 0.37625f } })
    {
        BrightnessManager manager;
        manager.setBrightness (brightnessForSliderValue (c.slider));
        EXPECT_FLOAT_EQ (manager.getBrightness(), c.brightness);
        EXPECT_FLOAT_EQ (brightnessFactor(), c.factor);
        EXPECT_FLOAT_EQ (BrightnessManager::nativeBackgroundGrey (manager.getBrightness()), c.grey);
    }
}

TEST (BrightnessManager, WithoutAManagerTheFactorIsTheDefault)
{
    // A manager still alive from an earlier test in the same process would fail this.
    EXPECT_EQ (BrightnessManager::getInstance(), nullptr);
    EXPECT_FLOAT_EQ (brightnessFactor(), 1.25f);
    {
        BrightnessManager manager;
        EXPECT_EQ (BrightnessManager::getInstance(), &manager);
        manager.setBrightness (2.0f);
        EXPECT_FLOAT_EQ (brightnessFactor(), 2.25f);
    }
    // After the release painters fall back to the default again.
    EXPECT_EQ (BrightnessManager::getInstance(), nullptr);
    EXPECT_FLOAT_EQ (brightnessFactor(), 1.25f);
}

TEST (BrightnessManager, TheSameBrightnessTwiceNotifiesOnce)
{
    BrightnessManager manager;
    CountingListener listener;
    manager.addChangeListener (&listener);

    manager.setBrightness (1.3f);
    manager.setBrightness (1.3f);
    EXPECT_EQ (listener.calls, 1);

    // The stored default is no change either.
    BrightnessManager::getInstance()->setBrightness (1.3f);
    EXPECT_EQ (listener.calls, 1);
    manager.removeChangeListener (&listener);
}

TEST (BrightnessManager, AChangeNotifiesSynchronouslyNewestListenerFirstEvenWithNothingRegistered)
{
    BrightnessManager manager;
    std::vector<int> order;
    CountingListener first (&order, 1), second (&order, 2);
    manager.addChangeListener (&first);
    manager.addChangeListener (&second);

    manager.setBrightness (0.75f);
    // Both ids are already there when setBrightness returns; no message loop runs in between.
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    EXPECT_FLOAT_EQ (brightnessFactor(), 1.0f);

    manager.removeChangeListener (&first);
    manager.removeChangeListener (&second);
}

TEST (BrightnessManager, RegisteredComponentsAreRefreshedAndWindowsWithoutAPeerAreOnlyRepainted)
{
    BrightnessManager manager;
    juce::Component editor;
    juce::DocumentWindow window ("w", juce::Colours::black, 0);   // never put on the desktop
    manager.insert (&editor);
    manager.insert (&window);
    manager.insert (&editor);
    EXPECT_TRUE (manager.isRegistered (&editor));

    CountingListener listener;
    manager.addChangeListener (&listener);
    // Unlike setBrightness, refresh notifies although the brightness is unchanged, and once in
    // total, not once per registered component.
    manager.refresh();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_FALSE (WindowBackground::setNativeBackgroundGrey (window, 0.3f));

    manager.erase (&editor);
    manager.erase (&editor);   // erasing what is not registered does nothing
    manager.erase (&window);
    EXPECT_FALSE (manager.isRegistered (&editor));
    manager.removeChangeListener (&listener);
}

TEST (BrightnessManager, ScaledColoursBrightenButNeverPassWhiteAndKeepAlpha)
{
    const auto fill = scaled (0xFF373737, 2.25f);
    EXPECT_GT (fill.getRed(), 0x37);
    EXPECT_EQ (fill.getRed(), fill.getGreen());
    // 0xC0 is 192, and 192 x 2.25 = 432 passes 255, so the result stops at white.
    EXPECT_EQ (scaled (0xFFC0C0C0, 2.25f), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (scaled (0xBF232323, 1.0f), juce::Colour (0xBF232323));
    EXPECT_EQ (scaled (0x80FAFAFA, 2.25f).getAlpha(), 0x80);
}

TEST (WindowBackground, GreyLevelsBecomeChannelValues)
{
    // 0.26875 x 255 = 68.53, which rounds to 69; levels outside 0 to 1 end at 0 or 255.
    EXPECT_EQ (WindowBackground::channelForGrey (0.26875f), 69);
    EXPECT_EQ (WindowBackground::channelForGrey (0.0f), 0);
    EXPECT_EQ (WindowBackground::channelForGrey (1.5f), 255);
    EXPECT_EQ (WindowBackground::channelForGrey (-1.0f), 0);
}

} // namespace
} // namespace harlune
