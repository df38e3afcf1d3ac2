#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace harlune
{

/** The bookkeeping of where a document's sources came from, written as sources are taken in; the
    session keeps it, and a project keeps its hop phase.

    Threads: message thread only. */
struct EditorSourceMaps
{
    int32_t hopPhase = 0;                               // the latest analysis frame overhang
    std::map<uint64_t, int32_t> sourceKeyMap;           // host key -> source id
    std::map<int32_t, uint64_t> sourceIdMap;            // source id -> host key
    std::map<juce::String, int32_t> sourceNameMap;      // source key text -> source id
    std::map<uint64_t, juce::String> keyTextMap;        // host key -> source name
};

} // namespace harlune
