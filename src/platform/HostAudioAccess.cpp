/*
 * Ties a host reader's life to a C++ object: create asks for 32-bit samples and passes a refusal
 * on as null, and the destructor returns the reference to the host.
 */
#include "platform/HostAudioAccess.h"

namespace harlune
{

std::unique_ptr<HostAudioReader> HostAudioReader::create (HostAudioAccess& access, const HostAudioSource& source)
{
    auto ref = access.createAudioReader (source, false);
    if (ref == nullptr)
        return nullptr;
    return std::unique_ptr<HostAudioReader> (new HostAudioReader (access, ref));
}

HostAudioReader::~HostAudioReader()
{
    access.destroyAudioReader (reference);
}

} // namespace harlune
