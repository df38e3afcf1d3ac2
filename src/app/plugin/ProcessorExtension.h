#pragma once

namespace harlune
{

class ARADocumentController;
class ARAPlaybackRenderer;
class ARAEditorRenderer;
class ARAEditorView;

/** What a host document binds to an instance: its document controller and the instance's
    renderers and view. Empty while the instance is not bound (own-track mode); the binding fills
    it once and for the instance's life.

    Threads: set on the message thread before the instance first processes; read everywhere. */
struct ProcessorExtension
{
    ARADocumentController* documentController = nullptr;
    ARAPlaybackRenderer* playbackRenderer = nullptr;
    ARAEditorRenderer* editorRenderer = nullptr;
    ARAEditorView* editorView = nullptr;

    bool isBound() const noexcept { return documentController != nullptr; }
};

} // namespace harlune
