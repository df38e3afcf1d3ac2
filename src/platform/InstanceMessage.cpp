/*
 * Packs a start folder and a command line into length-prefixed bytes, unpacks them strictly, and
 * resolves a relative path in the command line against that folder. Writer and reader share the
 * magic, the size limit and the absolute-folder test.
 */
#include "platform/InstanceMessage.h"

#include "platform/StrictUtf8.h"

#include <cstring>

namespace harlune
{

namespace
{
constexpr char magic[4] = { 'H', 'L', 'I', '1' };

// The count is in bytes, not characters ("é" counts 2), and writeInt stores it little-endian, as
// readText puts it together.
void appendText (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto bytes = text.toRawUTF8();
    const auto count = (uint32_t) std::strlen (bytes);
    out.writeInt ((int) count);
    out.write (bytes, count);
}

/** Reads one length-prefixed text at offset, advancing it; nothing when it does not fit or is
    not strict UTF-8 without zero bytes. */
std::optional<juce::String> readText (const uint8_t* bytes, size_t size, size_t& offset)
{
    if (size - offset < 4)
        return std::nullopt;
    const uint32_t count = (uint32_t) bytes[offset] | ((uint32_t) bytes[offset + 1] << 8)
                         | ((uint32_t) bytes[offset + 2] << 16) | ((uint32_t) bytes[offset + 3] << 24);
    offset += 4;
    // Compared with the bytes left, not added to offset, so that a huge count cannot wrap around.
    if (count > size - offset)
        return std::nullopt;

    const auto* text = reinterpret_cast<const char*> (bytes + offset);
    // A zero byte would end the JUCE string early and silently drop the text behind it.
    if (std::memchr (text, 0, count) != nullptr
        || ! isStrictUtf8 (text, count))
        return std::nullopt;
    offset += count;
    return juce::String::fromUTF8 (text, (int) count);
}

bool isAbsoluteDirectory (const juce::String& path)
{
    return path.startsWithChar ('/');
}
} // namespace

juce::MemoryBlock writeInstanceMessage (const InstanceMessage& message)
{
    if (! isAbsoluteDirectory (message.workingDirectory))
        return {};

    juce::MemoryOutputStream out;
    out.write (magic, sizeof (magic));
    appendText (out, message.workingDirectory);
    appendText (out, message.commandLine);
    if (out.getDataSize() > maxInstanceMessageBytes)
        return {};
    return out.getMemoryBlock();
}

std::optional<InstanceMessage> readInstanceMessage (const void* data, size_t size)
{
    if (data == nullptr || size > maxInstanceMessageBytes || size < sizeof (magic)
        || std::memcmp (data, magic, sizeof (magic)) != 0)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (data);
    size_t offset = sizeof (magic);
    auto directory = readText (bytes, size, offset);
    if (! directory || ! isAbsoluteDirectory (*directory))
        return std::nullopt;
    auto commandLine = readText (bytes, size, offset);
    // Bytes left over after the second text make the whole message invalid.
    if (! commandLine || offset != size)
        return std::nullopt;
    return InstanceMessage { *directory, *commandLine };
}

juce::String resolveCommandLine (const InstanceMessage& message)
{
    // Unquoted as the program unquotes its command line: a leading quote goes, and a trailing one.
    auto path = message.commandLine.trim();
    if (path.startsWithChar ('"') || path.startsWithChar ('\''))
    {
        path = path.substring (1);
        if (path.endsWithChar ('"') || path.endsWithChar ('\''))
            path = path.dropLastCharacters (1);
    }

    // These return the original line, quotes included, not the unquoted path.
    if (path.isEmpty() || path.startsWithChar ('-') || juce::File::isAbsolutePath (path))
        return message.commandLine;

    const auto absolute = juce::File (message.workingDirectory).getChildFile (path).getFullPathName();
    // Quoted again when it holds a blank, so that it stays one path: "my song" sent from /home/u
    // becomes "/home/u/my song" with its quotes.
    return absolute.containsChar (' ') ? absolute.quoted ('"') : absolute;
}

} // namespace harlune
