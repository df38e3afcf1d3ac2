// Feeds arbitrary bytes to the project reader's parse stage, as a bare payload and as a whole
// file (whose mode word decides how it is read): no input may crash, leak or allocate beyond
// what it holds. A payload that loads must write back to bytes that load again to the same
// bytes, so reading never accepts what writing cannot give back.

#include <juce_core/juce_core.h>

#include "ui/editor/project/ProjectContainer.h"

#include <cstdint>
#include <cstdlib>

namespace
{

juce::MemoryBlock writeBack (const harlune::ProjectRecord& record)
{
    juce::MemoryOutputStream out;
    if (! harlune::writeProjectPayload (out, record))
        std::abort();
    return out.getMemoryBlock();
}

void checkRoundTrip (const harlune::ProjectRecord& record)
{
    const auto first = writeBack (record);
    juce::MemoryInputStream in (first, false);
    const auto again = harlune::readProjectPayload (in, {});
    if (again.status != harlune::ProjectReadStatus::loaded || writeBack (*again.record) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    {
        juce::MemoryInputStream in (data, size, false);
        const auto result = harlune::readProjectPayload (in, "0123456789abcdef0123456789abcdef");
        if (result.status == harlune::ProjectReadStatus::loaded)
            checkRoundTrip (*result.record);
    }
    {
        juce::MemoryInputStream in (data, size, false);
        const auto result = harlune::readProjectContainer (in, {});
        if (result.status == harlune::ProjectReadStatus::loaded)
            checkRoundTrip (*result.record);
    }
    return 0;
}
