#include "app/plugin/PluginStateReader.h"

#include "foundation/SerializationStreams.h"

namespace harlune
{

StoredPluginState readStoredPluginState (const void* data, size_t size)
{
    StoredPluginState state;
    juce::MemoryInputStream source (data, size, false);
    SerializationInputStream container (source);
    if (container.isDamaged())
        return state;

    // The payload reader takes everything to the end: take the container's payload whole first
    // (bounded as the project reader bounds it); the reader says where the document ends.
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream all (bytes, false);
        char chunk[16384];
        for (juce::int64 total = 0; total <= maxProjectPayloadBytes;)
        {
            const int n = container.read (chunk, (int) sizeof (chunk));
            if (n <= 0)
                break;
            all.write (chunk, (size_t) n);
            total += n;
        }
    }

    juce::MemoryInputStream in (bytes, false);
    auto result = readProjectPayload (in, {});
    state.payloadStatus = result.status;
    if (result.status != ProjectReadStatus::loaded)
    {
        state.status = StoredPluginState::Status::refused;
        return state;
    }
    const auto length = result.length;

    state.status = StoredPluginState::Status::read;
    state.record = std::move (result.record);
    state.payload.replaceAll (bytes.getData(), length);
    state.rest.replaceAll (static_cast<const char*> (bytes.getData()) + length, bytes.getSize() - length);
    return state;
}

} // namespace harlune
