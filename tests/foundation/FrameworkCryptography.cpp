// The framework's cryptography module, compiled into this test program only: its MD5 is the
// reference that the program's own digest is compared with.

#include <juce_cryptography/juce_cryptography.cpp>
