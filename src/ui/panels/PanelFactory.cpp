#include "ui/panels/PanelFactory.h"

#include "ui/panels/EditorControlBar.h"
#include "ui/views/ExportProgressOverlay.h"
#include "ui/views/HarmonizerPanel.h"

namespace harlune
{

std::unique_ptr<ControlBarPanel> PanelFactory::createControlBar (MainComponent& editor, TrackPanel& trackPanel,
                                                                 bool noStandaloneProcessor, bool hostFlag)
{
    return std::make_unique<EditorControlBar> (editor, trackPanel, noStandaloneProcessor, hostFlag);
}

std::unique_ptr<SideBarPanel> PanelFactory::createSideBar (MainComponent& editor, TrackPanel& trackPanel,
                                                           juce::PropertiesFile& settings)
{
    return placeholders().createSideBar (editor, trackPanel, settings);
}

std::unique_ptr<EditorPanel> PanelFactory::createNoteRuler (TrackPanel& trackPanel, juce::Viewport& trackViewport)
{
    return placeholders().createNoteRuler (trackPanel, trackViewport);
}

std::unique_ptr<TimeRulerPanel> PanelFactory::createTimeRuler (MainComponent& editor, TrackPanel& trackPanel,
                                                               juce::Viewport& trackViewport)
{
    return placeholders().createTimeRuler (editor, trackPanel, trackViewport);
}

std::unique_ptr<EditorPanel> PanelFactory::createOvertonePane (TrackPanel& trackPanel)
{
    return placeholders().createOvertonePane (trackPanel);
}

std::unique_ptr<EditorPanel> PanelFactory::createFrequencyRuler (EditorPanel& overtonePane)
{
    return placeholders().createFrequencyRuler (overtonePane);
}

std::unique_ptr<HarmonyPanel> PanelFactory::createHarmonyPane (TrackPanel& trackPanel, MainComponent& editor,
                                                               juce::Viewport& harmonyViewport,
                                                               juce::CriticalSection& documentLock)
{
    return std::make_unique<HarmonizerPanel> (trackPanel, editor, harmonyViewport, documentLock);
}

std::unique_ptr<EditorPanel> PanelFactory::createOverview (MainComponent& editor, TrackPanel& trackPanel,
                                                           juce::Viewport& trackViewport)
{
    return placeholders().createOverview (editor, trackPanel, trackViewport);
}

std::unique_ptr<EditorPanel> PanelFactory::createAboutPanel (MainComponent& editor)
{
    return placeholders().createAboutPanel (editor);
}

std::unique_ptr<ShortcutsPanelView> PanelFactory::createShortcutsPanel (MainComponent& editor)
{
    return placeholders().createShortcutsPanel (editor);
}

std::unique_ptr<EditorPanel> PanelFactory::createSettingsPanel (MainComponent& editor)
{
    return placeholders().createSettingsPanel (editor);
}

std::unique_ptr<ExportProgressView> PanelFactory::createExportProgressView (juce::Component& editor, double& progress)
{
    return std::make_unique<ExportProgressOverlay> (editor, progress);
}

void installPanelFactory()
{
    static PanelFactory factory;
    EditorPanelFactory::install (&factory);
}

} // namespace harlune
