/*
 * Finds the README from a binary's own location and turns its path into a file address that holds
 * only plain characters and percent escapes.
 */
#include "platform/ReadmeLocation.h"

namespace harlune::ReadmeLocation
{

juce::File readmeFor (const juce::File& executable)
{
    const auto beside = executable.getSiblingFile ("README.md");
    if (beside.existsAsFile())
        return beside;

    // For Contents/x/plugin.so this looks in Contents/Resources.
    const auto inBundle = executable.getParentDirectory().getSiblingFile ("Resources").getChildFile ("README.md");
    return inBundle.existsAsFile() ? inBundle : beside;
}

juce::String addressOf (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    juce::String address ("file://");
    // Taken as unsigned, a byte above 127 stays positive and gives two hex digits: "é" becomes
    // %C3%A9, and a tab, padded, %09.
    for (const unsigned char c : path)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                           || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            address << (char) c;
        else
            address << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return address;
}

juce::String readmeAddress()
{
    return addressOf (readmeFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile)));
}

} // namespace harlune::ReadmeLocation
