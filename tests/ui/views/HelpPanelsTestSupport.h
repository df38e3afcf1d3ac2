#pragma once

// Editors built with the real keyboard-shortcut help and about panel (every other panel a
// placeholder), for the tests of the panels inside an editor.

#include "editor/EditorPanels.h"
#include "editor/MainComponent.h"
#include "ui/views/EditorHelpPanels.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace harlune::test
{

class HelpPanelFactory final : public EditorPanelFactory
{
public:
    std::unique_ptr<ControlBarPanel> createControlBar (MainComponent& e, TrackPanel& p, bool a, bool b) override
    {
        return base().createControlBar (e, p, a, b);
    }
    std::unique_ptr<SideBarPanel> createSideBar (MainComponent& e, TrackPanel& p, juce::PropertiesFile& s) override
    {
        return base().createSideBar (e, p, s);
    }
    std::unique_ptr<EditorPanel> createNoteRuler (TrackPanel& p, juce::Viewport& v) override { return base().createNoteRuler (p, v); }
    std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent& e, TrackPanel& p, juce::Viewport& v) override
    {
        return base().createTimeRuler (e, p, v);
    }
    std::unique_ptr<EditorPanel> createOvertonePane (TrackPanel& p) override { return base().createOvertonePane (p); }
    std::unique_ptr<EditorPanel> createFrequencyRuler (EditorPanel& o) override { return base().createFrequencyRuler (o); }
    std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel& p, MainComponent& e, juce::Viewport& v,
                                                     juce::CriticalSection& l) override
    {
        return base().createHarmonyPane (p, e, v, l);
    }
    std::unique_ptr<OverviewPanelView> createOverview (MainComponent& e, TrackPanel& p, juce::Viewport& v) override
    {
        return base().createOverview (e, p, v);
    }
    std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& e) override { return std::make_unique<EditorAboutPanel> (e); }
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& e) override
    {
        return std::make_unique<EditorShortcutsPanel> (e);
    }
    std::unique_ptr<EditorPanel> createSettingsPanel (MainComponent& e) override { return base().createSettingsPanel (e); }
    std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component& e, double& progress) override
    {
        return base().createExportProgressView (e, progress);
    }

private:
    static EditorPanelFactory& base() { return EditorPanelFactory::placeholders(); }
};

/** The standalone program's device holder, without a device. */
class NoDeviceStandalone final : public StandaloneProcessor
{
public:
    juce::AudioDeviceManager& getDeviceManager() override { return devices; }
    juce::PropertiesFile& getSettingsFile() override { return settingsFile; }
    juce::Timer& getTimer() override { return timer; }

    struct IdleTimer final : juce::Timer
    {
        void timerCallback() override {}
    };

    juce::AudioDeviceManager devices;
    juce::PropertiesFile settingsFile { juce::File(), juce::PropertiesFile::Options() };
    IdleTimer timer;
};

/** A standalone editor with the help panels, a command manager and settings in memory. */
struct HelpEditor
{
    struct Install
    {
        explicit Install (EditorPanelFactory& f) { EditorPanelFactory::install (&f); }
        ~Install() { EditorPanelFactory::install (nullptr); }
    };

    HelpPanelFactory factory;
    Install install { factory };
    NoDeviceStandalone standalone;
    juce::ApplicationCommandManager commands;
    juce::PropertiesFile settings { juce::File(), juce::PropertiesFile::Options() };
    MainComponent editor { &standalone, nullptr, nullptr, &commands, &settings, false };

    ShortcutsPanel& shortcuts() { return dynamic_cast<EditorShortcutsPanel&> (editor.getShortcutsPanel()).getPanel(); }
    AboutPanel& about() { return dynamic_cast<EditorAboutPanel&> (editor.getAboutPanel()).getPanel(); }

    /** The editor's show steps for an overlay panel. */
    void show (juce::Component& panel, juce::ComponentListener& listener)
    {
        editor.setCommandsDisabled (true);
        panel.setCentrePosition (editor.getWidth() / 2, editor.getHeight() / 2);
        editor.addAndMakeVisible (panel);
        panel.enterModalState (true);
        editor.addComponentListener (&listener);
    }

    /** The commands-disabled flag as the editor's commands report it. */
    bool commandsDisabled()
    {
        juce::ApplicationCommandInfo info (1);
        editor.getCommandInfo (1, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
    }
};

} // namespace harlune::test
