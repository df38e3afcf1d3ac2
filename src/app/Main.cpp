// The standalone program's entry: the framework's application run loop over CorvaneApplication.

#include "app/standalone/CorvaneApplication.h"

START_JUCE_APPLICATION (harlune::CorvaneApplication)
