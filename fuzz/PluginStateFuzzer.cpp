// Feeds arbitrary bytes to the plug-in's stored-state reader as a host would hand them back: no
// input may crash, leak or allocate beyond what it holds. A state that reads gives a document
// payload that reads again, a tempo list that writes back to bytes that read and write again the
// same, and an own track's number that reads back as it was written.

#include <juce_core/juce_core.h>

#include "app/plugin/InstanceNumberStream.h"
#include "app/plugin/PluginStateReader.h"
#include "model/TempoListStream.h"
#include "ui/editor/project/ProjectPayload.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto state = harlune::readStoredPluginState (data, size);
    if (state.status != harlune::StoredPluginState::Status::read)
        return 0;

    juce::MemoryInputStream payload (state.payload, false);
    if (harlune::readProjectPayload (payload, {}).status != harlune::ProjectReadStatus::loaded)
        std::abort();

    juce::MemoryInputStream rest (state.rest, false);
    char switcherState[13];
    rest.read (switcherState, sizeof (switcherState));
    harlune::TimeMap map;
    if (harlune::readTempoList (rest, map))
    {
        juce::MemoryOutputStream out;
        harlune::writeTempoList (out, map);
        juce::MemoryInputStream again (out.getData(), out.getDataSize(), false);
        harlune::TimeMap second;
        if (! harlune::readTempoList (again, second))
            std::abort();
        // Compared as bytes: a stored NaN is a value like any other here.
        juce::MemoryOutputStream secondOut;
        harlune::writeTempoList (secondOut, second);
        if (secondOut.getMemoryBlock() != out.getMemoryBlock())
            std::abort();

        if (const auto number = harlune::readInstanceNumber (rest))
        {
            juce::MemoryOutputStream numberOut;
            harlune::writeInstanceNumber (numberOut, *number);
            juce::MemoryInputStream numberAgain (numberOut.getData(), numberOut.getDataSize(), false);
            if (harlune::readInstanceNumber (numberAgain) != number)
                std::abort();
        }
    }
    return 0;
}
