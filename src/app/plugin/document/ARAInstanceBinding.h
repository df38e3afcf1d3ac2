#pragma once

#include "platform/HostDocumentController.h"

namespace harlune
{

struct ProcessorExtension;

/** Binds a plug-in instance to a host document: fills the instance's extension slot with the
    document controller and the roles it made for the instance, once.

    Threads: the host's document thread, before the instance first processes. */
class ARAInstanceBinding final : public HostBoundInstance
{
public:
    explicit ARAInstanceBinding (ProcessorExtension& extensionToFill) : extension (extensionToFill) {}

    void bindToHostDocument (HostDocumentController& controller, HostPlaybackRenderer* playbackRenderer,
                             HostEditorRenderer* editorRenderer, HostEditorView* editorView) override;

private:
    ProcessorExtension& extension;
};

} // namespace harlune
