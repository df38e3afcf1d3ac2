#pragma once

// An editor whose harmony pane is the real HarmonizerPanel (every other panel a placeholder), for
// the tests of the harmony voices and the undo history.

#include "editor/EditorTestSupport.h"
#include "ui/views/HarmonizerPanel.h"

namespace harlune::test
{

/** The placeholders, with the real harmony panel. */
class HarmonyPanelFactory final : public EditorPanelFactory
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
        return std::make_unique<HarmonizerPanel> (p, e, v, l);
    }
    std::unique_ptr<OverviewPanelView> createOverview (MainComponent& e, TrackPanel& p, juce::Viewport& v) override
    {
        return base().createOverview (e, p, v);
    }
    std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& e) override { return base().createAboutPanel (e); }
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& e) override { return base().createShortcutsPanel (e); }
    std::unique_ptr<EditorPanel> createSettingsPanel (MainComponent& e) override { return base().createSettingsPanel (e); }
    std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component& e, double& progress) override
    {
        return base().createExportProgressView (e, progress);
    }

private:
    static EditorPanelFactory& base() { return EditorPanelFactory::placeholders(); }
};

/** A standalone editor (no render step of its own) with the real harmony panel in a viewport of
    600 x 200. */
struct HarmonyEditorFixture
{
    HarmonyEditorFixture()
    {
        editor.harmonyViewport.setSize (600, 200);   // the panel follows its viewport
    }

    HarmonizerPanel& panel() { return static_cast<HarmonizerPanel&> (editor.getHarmonyPane()); }
    VoicePanel& strip (int i) { return *panel().getStrips()[(size_t) i]; }
    const EditRecord& lastRecord() { return doc.getUndoStep (doc.getUndoIndex()).records.front(); }

    HarmonyPanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
    Arrangement& doc = editor.getArrangement();
};

} // namespace harlune::test
