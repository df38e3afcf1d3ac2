#pragma once

// An editor whose harmony pane is the real HarmonizerPanel (every other panel a placeholder), for
// the tests of the harmony voices and the undo history.

#include "ui/editor/EditorTestSupport.h"
#include "ui/views/HarmonizerPanel.h"

namespace harlune::test
{

/** The placeholders, with the real harmony panel. */
class HarmonyPanelFactory final : public ForwardingPanelFactory
{
public:
    std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel& p, MainComponent& e, juce::Viewport& v,
                                                     juce::CriticalSection& l) override
    {
        return std::make_unique<HarmonizerPanel> (p, e, v, l);
    }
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
