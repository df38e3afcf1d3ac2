/*
 * Fills an instance's extension slot with the document controller and the roles made for it, each
 * cast from its host base type to the plug-in's own class.
 */
#include "app/plugin/document/ARAInstanceBinding.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/ProcessorExtension.h"

namespace harlune
{

void ARAInstanceBinding::bindToHostDocument (HostDocumentController& controller, HostPlaybackRenderer* playbackRenderer,
                                             HostEditorRenderer* editorRenderer, HostEditorView* editorView)
{
    jassert (! extension.isBound()); // once, for the instance's life
    if (extension.isBound())
        return;
    // The cast goes through a pointer, so a controller of another class leaves null here instead
    // of throwing; null roles stay null.
    extension.documentController = dynamic_cast<ARADocumentController*> (&controller);
    extension.playbackRenderer = dynamic_cast<ARAPlaybackRenderer*> (playbackRenderer);
    extension.editorRenderer = dynamic_cast<ARAEditorRenderer*> (editorRenderer);
    extension.editorView = dynamic_cast<ARAEditorView*> (editorView);
}

} // namespace harlune
