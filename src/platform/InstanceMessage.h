#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace harlune
{

/** What a second start of the program hands to the running one: the folder it was started in and
    its command line. On the wire:

        "HLI1"                      4 bytes
        directory byte count        uint32, little-endian
        directory                   UTF-8, an absolute path
        command-line byte count     uint32, little-endian
        command line                UTF-8

    with nothing after the command line, at most maxInstanceMessageBytes in all and no zero byte in
    either text. The reader takes outside bytes (any local process of our user may connect), so it
    checks every length before it reads. */
struct InstanceMessage
{
    juce::String workingDirectory;
    juce::String commandLine;
};

inline constexpr size_t maxInstanceMessageBytes = 65536;

/** The message's bytes; empty when it would not fit maxInstanceMessageBytes or the directory is
    not absolute (the receiver would refuse it). */
juce::MemoryBlock writeInstanceMessage (const InstanceMessage& message);

/** The message, or nothing when the bytes are not exactly one well-formed message. */
std::optional<InstanceMessage> readInstanceMessage (const void* data, size_t size);

/** The command line as the receiving program should see it. The program takes its command line as
    one path, possibly in double quotes (how the framework joins an argument holding a blank); a
    relative path is made absolute against the sender's directory, so that it names the file the
    user meant, whatever the running instance's own folder. Options (a leading '-'), absolute and
    home-relative paths and an empty line are passed on as they are. */
juce::String resolveCommandLine (const InstanceMessage& message);

} // namespace harlune
