// The edit preview: the preview thread renders the edited frames of one clip into the preview
// FIFO, which the audio callback plays while the transport is stopped.

#include "session/Session.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

bool Session::startPreview (int32_t trackId, int firstFrame, int endFrame, float gain, PreviewEngines* engines)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto player = tracks.find (trackId);
    const auto* clip = arrangement.getClip (trackId);
    if (player == tracks.end() || player->second == nullptr || clip == nullptr)
        return false;
    const auto* source = arrangement.getSource (player->second->sourceId);
    if (source == nullptr)
        return false;

    if (previewRendering == nullptr)
        previewRendering = std::make_unique<PreviewRendering> (previewFifo, previewLock, previewReady, documentLock, engines);
    if (! previewRendering->start (player->second.get(), clip, source, firstFrame, endFrame, gain, getMainVoicePitch(),
                                   getFormantShift(), getMainVoicePan() / 100.0f, getOutputSampleRate()))
        return false;
    previewActive = true;
    return true;
}

void Session::setPreviewFrameRange (int firstFrame, int endFrame)
{
    if (previewRendering != nullptr)
        previewRendering->setFrameRange (firstFrame, endFrame);
}

void Session::stopPreview()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    previewActive = false;
    // Joins the preview thread, clears the preview region and frees the shared engines.
    if (previewRendering != nullptr)
        previewRendering->stop();
    {
        const juce::ScopedLock sl (previewLock);
        previewFifo.reset();
    }
    previewTime = -1.0f;
}

} // namespace harlune
