#pragma once

#include "platform/HostDocumentController.h"

#include <juce_core/juce_core.h>

namespace harlune
{

class MainComponent;

/** The roles an instance takes for a host document, as the document controller makes them. For
    now they hold nothing but what they are made with: the playback renderer and the editor
    renderer play nothing yet, and the editor view follows no selection.

    Threads: made and destroyed on the host's document thread. */
class ARAPlaybackRenderer final : public HostPlaybackRenderer
{
};

class ARAEditorRenderer final : public HostEditorRenderer
{
};

class ARAEditorView final : public HostEditorView
{
public:
    MainComponent* owningEditor = nullptr;   // none until an editor opens on the view
    juce::String selectionSignature;         // empty until the host selects
};

} // namespace harlune
