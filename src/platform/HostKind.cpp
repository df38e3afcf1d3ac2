/*
 * Reduces what the framework reports about the running process to a single HostKind. Detection
 * looks at an atomic override first; without one it gathers a HostIdentity and hands it to a
 * mapping that depends on nothing but its argument, so that mapping gives the same answer in any
 * process.
 */
#include "platform/HostKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace harlune
{

namespace
{
    // -1: no override; else the HostKind's value.
    std::atomic<int> hostKindOverride { -1 };
}

HostKind hostKindFor (const HostIdentity& identity)
{
    if (identity.isGarageBand)
        return HostKind::garageBand;
    if (identity.isLogic)
        return HostKind::logicPro;
    if (identity.isReaper)
        return HostKind::reaper;
    if (identity.isDigitalPerformer)
        return HostKind::digitalPerformer;
    if (identity.isStudioOne)
        return HostKind::studioOne;
    if (identity.isCubaseOrNuendo)
        return HostKind::cubaseOrNuendo;
    if (identity.isArdour)
        return HostKind::ardour;

    // Reached only when no named check matched. An empty path gives an empty name and so ends as
    // other. LUNA matches in any letter case, luasession only exactly as written.
    const auto name = juce::File::createFileWithoutCheckingPath (identity.hostPath).getFileNameWithoutExtension();
    if (name.equalsIgnoreCase ("LUNA"))
        return HostKind::luna;
    if (name == "luasession")
        return HostKind::ardour;
    return HostKind::other;
}

HostKind detectHostKind()
{
    if (const int forced = hostKindOverride.load (std::memory_order_relaxed); forced >= 0)
        return (HostKind) forced;

    const juce::PluginHostType host;
    // The values are matched to HostIdentity's fields by position, with the path fourth; two
    // swapped flags would still compile.
    return hostKindFor ({ host.isGarageBand(), host.isLogic(), host.isReaper(), juce::PluginHostType::getHostPath(),
                         host.isDigitalPerformer(), host.isStudioOne(), host.isCubase() || host.isNuendo(),
                         host.isArdour() });
}

void setHostKindOverride (std::optional<HostKind> kind)
{
    hostKindOverride.store (kind.has_value() ? (int) *kind : -1, std::memory_order_relaxed);
}

} // namespace harlune
