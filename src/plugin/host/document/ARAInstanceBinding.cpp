/*
 * Gives an instance's extension its document controller and its three roles for a host document,
 * keeping the first binding if called again.
 */
#include "plugin/host/document/ARAInstanceBinding.h"

#include "plugin/host/ProcessorExtension.h"
#include "plugin/host/document/ARADocumentController.h"
#include "plugin/host/document/ARARoles.h"

namespace harlune
{

void ARAInstanceBinding::bindToHostDocument (HostDocumentController& controller, HostPlaybackRenderer* playbackRenderer,
                                             HostEditorRenderer* editorRenderer, HostEditorView* editorView)
{
    jassert (! extension.isBound()); // once, for the instance's life
    if (extension.isBound())
        return;
    // Each cast gives null for an object of another class, and the role casts also for a role
    // passed as null, so these fields can stay null after binding.
    extension.documentController = dynamic_cast<ARADocumentController*> (&controller);
    extension.playbackRenderer = dynamic_cast<ARAPlaybackRenderer*> (playbackRenderer);
    extension.editorRenderer = dynamic_cast<ARAEditorRenderer*> (editorRenderer);
    extension.editorView = dynamic_cast<ARAEditorView*> (editorView);
}

} // namespace harlune
