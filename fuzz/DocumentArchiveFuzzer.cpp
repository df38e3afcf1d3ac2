// Feeds arbitrary bytes to the host document archive's reader as a host would hand them back, and
// reads every source record the tables point at: no input may crash, leak or allocate beyond what
// it holds. An archive that reads writes back to a container that reads to the same tables.
// Seeds: corpus/document_archive_fuzzer (one entry of each kind; an empty data block with a stash).

#include <juce_core/juce_core.h>

#include "app/plugin/document/ArchiveSourceRecord.h"
#include "app/plugin/document/DocumentArchive.h"

#include <cstdint>
#include <cstdlib>

namespace
{

juce::MemoryBlock tablesOf (const harlune::DocumentArchive& archive)
{
    juce::MemoryOutputStream out;
    harlune::writeDocumentArchive (out, archive);
    return out.getMemoryBlock();
}

}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto read = harlune::readDocumentArchive (in);
    if (read.status != harlune::DocumentArchiveRead::Status::read)
        return 0;

    const auto& archive = read.archive;
    for (const auto& entry : archive.sources)
    {
        harlune::PitchTrackResult result;
        auto record = archive.recordAt (entry.offset);
        harlune::readSourceRecord (record, result);
    }
    for (const auto& entry : archive.modifications)
        if (archive.recordBytes (entry.offset, entry.length).getSize() > archive.dataBlock.getSize())
            std::abort();

    const auto written = tablesOf (archive);
    juce::MemoryInputStream again (written, false);
    const auto second = harlune::readDocumentArchive (again);
    if (second.status != harlune::DocumentArchiveRead::Status::read || tablesOf (second.archive) != written)
        std::abort();
    return 0;
}
