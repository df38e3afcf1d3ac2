// The main of every headless test executable: brings the framework up (no display is needed to
// paint components into images) with the program's font mapping installed.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FontMapping.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Test discovery only lists the cases: it must not depend on the framework or a display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    juce::ScopedJuceInitialiser_GUI framework;
    harlune::ScopedDefaultLookAndFeel lookAndFeel;
    return RUN_ALL_TESTS();
}
