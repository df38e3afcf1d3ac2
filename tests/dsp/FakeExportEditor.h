#pragma once

#include "FakeRenderEditor.h"
#include "HarmonicSignals.h"
#include "dsp/ExportTask.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace harlune::test
{

/** The editor as the export sees it: a FakeRenderEditor with one vowel track 0 (the right channel
    at half level), an optional background reader, a progress view that records its calls and the
    information window's messages. */
class FakeExportEditor : public ExportEditor
{
public:
    struct View : ExportProgressView
    {
        explicit View (FakeExportEditor& e) : owner (e) {}
        bool isShowingModal() const override { return owner.viewModal; }
        void show() override { owner.viewModal = true; ++owner.viewShown; }
        void close() override { owner.viewModal = false; ++owner.viewClosed; }
        FakeExportEditor& owner;
    };

    explicit FakeExportEditor (double trackRate = 44100.0, double seconds = 2.0, bool stereo = true)
    {
        vowel = makeVowel ({ .f0 = 180.0, .seconds = seconds, .rate = trackRate });
        std::vector<std::vector<float>> channels { vowel };
        if (stereo)
        {
            channels.push_back (vowel);
            for (auto& v : channels.back())
                v *= 0.5f;
        }
        const int hop = trackRate > 60000.0 ? 512 : 256;
        const float spacing = (float) (180.0 / trackRate * (hop * 16));
        auto analysis = makeSteadyAnalysis (render.arrangement, 0, (int) vowel.size() / hop + 1, trackRate, spacing);
        // The last frame shortened to end with the source (real analyses keep every frame one hop
        // long); it is not marked as edited, so its hops are rendered from cold engines.
        analysis->frameLengths.assign (analysis->frameLengths.size() - 1, hop);
        analysis->frameLengths.push_back ((int) vowel.size() - hop * ((int) vowel.size() / hop));
        player = &render.addTrack (0, channels, trackRate, std::move (analysis));
        render.state.buildEngineSets (1, { 0, false, trackRate > 60000.0 });
        render.setPlaying (false);
    }

    RenderEditor& getRenderEditor() override { return render; }
    juce::AudioFormatReader* getBackgroundReader() override { return background.get(); }
    std::unique_ptr<ExportProgressView> createExportProgressView (double& progress) override
    {
        watchedProgress = &progress;
        if (onProgressViewMade)
            onProgressViewMade();
        return std::make_unique<View> (*this);
    }
    void showInformation (const juce::String& title, const juce::String& reason) override
    {
        messages.push_back ({ title, reason });
    }

    FakeRenderEditor render;
    TrackPlayer* player = nullptr;
    std::vector<float> vowel;
    std::unique_ptr<juce::AudioFormatReader> background;
    double* watchedProgress = nullptr;
    /** Called when the task asks for its progress view, on the message thread before its
        thread starts. */
    std::function<void()> onProgressViewMade;
    bool viewModal = false;
    int viewShown = 0, viewClosed = 0;
    std::vector<std::pair<juce::String, juce::String>> messages;
};

} // namespace harlune::test
