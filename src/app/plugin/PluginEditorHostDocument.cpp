// PluginEditor bound to a host document: what it shows when its editor goes.

#include "app/plugin/PluginEditor.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/PluginProcessor.h"

#include <algorithm>

namespace harlune
{

MainComponent* PluginEditor::findHostDocumentFallback (MainComponent& leaving)
{
    const auto& extension = processor.getExtension();
    // A controller alone is not enough: without an editor view this window follows no host
    // document, so there is no fallback to offer and the result is null.
    if (extension.documentController == nullptr || extension.editorView == nullptr)
        return nullptr;
    return extension.documentController->fallbackEditorFor (leaving);
}

bool PluginEditor::isHostDocumentTrack (const MainComponent& editor) const
{
    const auto& extension = processor.getExtension();
    if (extension.documentController == nullptr || extension.editorView == nullptr)
        return false;
    // Held in a local so that begin() and end() below come from one and the same list.
    const auto editors = extension.documentController->getTrackEditors();
    // The match is by address, so two editors showing equal content still count as different
    // tracks.
    return std::find (editors.begin(), editors.end(), &editor) != editors.end();
}

} // namespace harlune
