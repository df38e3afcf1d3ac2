/*
 * Builds the concrete panels and views and returns them as the interfaces the editor works with,
 * passing ownership to the caller. Most functions just hand their arguments to a constructor, so
 * the editor, track panel and viewports passed by reference stay the caller's to keep alive. Two
 * functions depend on a panel made earlier: the time ruler looks up the editor's control bar, and
 * the frequency ruler needs the overtone pane. installPanelFactory registers the single factory
 * object with EditorPanelFactory.
 */
#include "ui/panels/PanelFactory.h"

#include "ui/editor/MainComponent.h"
#include "ui/panels/EditorControlBar.h"
#include "ui/panels/EditorSideBar.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/views/EditorHelpPanels.h"
#include "ui/views/EditorViews.h"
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
    return std::make_unique<EditorSideBar> (editor, trackPanel, settings);
}

std::unique_ptr<EditorPanel> PanelFactory::createNoteRuler (TrackPanel& trackPanel, juce::Viewport& trackViewport)
{
    return std::make_unique<NoteRulerView> (trackPanel, trackViewport);
}

std::unique_ptr<TimeRulerPanel> PanelFactory::createTimeRuler (MainComponent& editor, TrackPanel& trackPanel,
                                                               juce::Viewport& trackViewport)
{
    // Kept as the concrete type because getBar is called on it below. With a control bar of
    // another type the cast gives null, and the ruler is returned without a cycle button.
    auto ruler = std::make_unique<TimeRulerView> (editor, trackPanel, trackViewport);
    // The control bar comes first: its cycle button decides whether the cycle area works.
    if (auto* controlBar = dynamic_cast<EditorControlBar*> (&editor.getControlBar()))
        ruler->getBar().setCycleButton (&controlBar->getBar().getCycleButton());
    return ruler;
}

std::unique_ptr<EditorPanel> PanelFactory::createOvertonePane (TrackPanel& trackPanel)
{
    return std::make_unique<OvertonePaneView> (trackPanel);
}

std::unique_ptr<EditorPanel> PanelFactory::createFrequencyRuler (EditorPanel& overtonePane)
{
    // The cast looks at the pane's component, not at the EditorPanel around it, because the ruler
    // is built on an OvertonePanel.
    if (auto* pane = dynamic_cast<OvertonePanel*> (&overtonePane.getComponent()))
        return std::make_unique<FrequencyRulerView> (*pane);
    // Any other pane gets the placeholder ruler, so the caller still receives a panel for it.
    return placeholders().createFrequencyRuler (overtonePane);
}

std::unique_ptr<HarmonyPanel> PanelFactory::createHarmonyPane (TrackPanel& trackPanel, MainComponent& editor,
                                                               juce::Viewport& harmonyViewport,
                                                               juce::CriticalSection& documentLock)
{
    return std::make_unique<HarmonizerPanel> (trackPanel, editor, harmonyViewport, documentLock);
}

std::unique_ptr<OverviewPanelView> PanelFactory::createOverview (MainComponent& editor, TrackPanel& trackPanel,
                                                                 juce::Viewport& trackViewport)
{
    // The levels are looked up when the function is called, not while the overview is being built.
    // The lambda holds the editor by reference, so the editor must outlive the view.
    return std::make_unique<OverviewView> ([&editor] { return recordingLevelsOf (editor); }, trackPanel, trackViewport);
}

std::unique_ptr<EditorPanel> PanelFactory::createAboutPanel (MainComponent& editor)
{
    return std::make_unique<EditorAboutPanel> (editor);
}

std::unique_ptr<ShortcutsPanelView> PanelFactory::createShortcutsPanel (MainComponent& editor)
{
    return std::make_unique<EditorShortcutsPanel> (editor);
}

std::unique_ptr<SettingsPanelView> PanelFactory::createSettingsPanel (MainComponent& editor)
{
    // The processor and the settings file are fetched from the editor at this moment, so both have
    // to be in place before the panel is created.
    return std::make_unique<SettingsPanel> (editor, editor.getStandaloneProcessor(), editor.getSettingsFile());
}

std::unique_ptr<ExportProgressView> PanelFactory::createExportProgressView (juce::Component& editor, double& progress)
{
    return std::make_unique<ExportProgressOverlay> (editor, progress);
}

void installPanelFactory()
{
    // Created on the first call and kept until the process ends, so the installed pointer does not
    // dangle. Further calls install the same object again.
    static PanelFactory factory;
    EditorPanelFactory::install (&factory);
}

} // namespace harlune
