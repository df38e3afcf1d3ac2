#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace harlune
{

/** The hosts whose quirks the program works around. Told apart by the framework's named host
    checks (juce::PluginHostType), plus LUNA, which the framework does not know and which is
    recognised by the name of the host's executable, as is Ardour's headless session tool
    ("luasession"). Everything else, the standalone program included, is `other`.

    Threads: detectHostKind may be called on any thread (the framework's detection is computed
    once); the override is set by tests before the editors they build. */
enum class HostKind
{
    other,
    garageBand,
    logicPro,
    luna,
    reaper,
    digitalPerformer,
    studioOne,
    cubaseOrNuendo,    // the framework's Cubase kinds (4 to generic) and Nuendo kinds (3 to generic)
    ardour
};

/** What a host's identity reduces to, from the framework's named checks and the host's path. */
struct HostIdentity
{
    bool isGarageBand = false;
    bool isLogic = false;
    bool isReaper = false;
    juce::String hostPath;
    bool isDigitalPerformer = false;
    bool isStudioOne = false;
    bool isCubaseOrNuendo = false;
    bool isArdour = false;
};

/** The kind a host identity stands for; the named checks win over the path. */
HostKind hostKindFor (const HostIdentity& identity);

/** The kind of the host this process runs in (the override when one is set). */
HostKind detectHostKind();

/** Makes detectHostKind answer the given kind (nullopt: detect again). For tests. */
void setHostKindOverride (std::optional<HostKind> kind);

inline bool isLogicOrGarageBand (HostKind kind) noexcept
{
    return kind == HostKind::logicPro || kind == HostKind::garageBand;
}

} // namespace harlune
