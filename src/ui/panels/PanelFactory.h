#pragma once

#include "ui/editor/EditorPanels.h"

namespace harlune
{

/** The editor's real panel factory: each create function builds its panel of ui/panels or
    ui/views over the editor. */
class PanelFactory final : public EditorPanelFactory
{
public:
    std::unique_ptr<ControlBarPanel> createControlBar (MainComponent& editor, TrackPanel& trackPanel,
                                                       bool noStandaloneProcessor, bool hostFlag) override;
    std::unique_ptr<SideBarPanel> createSideBar (MainComponent& editor, TrackPanel& trackPanel,
                                                 juce::PropertiesFile& settings) override;
    std::unique_ptr<EditorPanel> createNoteRuler (TrackPanel& trackPanel, juce::Viewport& trackViewport) override;
    std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent& editor, TrackPanel& trackPanel,
                                                     juce::Viewport& trackViewport) override;
    std::unique_ptr<EditorPanel> createOvertonePane (TrackPanel& trackPanel) override;
    std::unique_ptr<EditorPanel> createFrequencyRuler (EditorPanel& overtonePane) override;
    std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel& trackPanel, MainComponent& editor,
                                                     juce::Viewport& harmonyViewport,
                                                     juce::CriticalSection& documentLock) override;
    std::unique_ptr<OverviewPanelView> createOverview (MainComponent& editor, TrackPanel& trackPanel,
                                                 juce::Viewport& trackViewport) override;
    std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& editor) override;
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& editor) override;
    std::unique_ptr<SettingsPanelView> createSettingsPanel (MainComponent& editor) override;
    std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component& editor, double& progress) override;
};

/** Makes editors built from now on use the real panels (a factory that lives for the process).
    The standalone program and the plug-ins call it at start-up. Message thread. */
void installPanelFactory();

} // namespace harlune
