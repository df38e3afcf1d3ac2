#include "ui/editor/EditorPanels.h"

#include "foundation/ThreadRoles.h"

#include <algorithm>
#include <vector>

namespace harlune
{

namespace
{
    /** A panel not built yet: an empty component, hidden from the mouse. */
    template <typename Interface>
    class Placeholder : public Interface
    {
    public:
        // Neither the component nor its children take clicks, so the mouse reaches whatever lies
        // behind.
        Placeholder() { component.setInterceptsMouseClicks (false, false); }
        juce::Component& getComponent() override { return component; }

    protected:
        juce::Component component;
    };

    class PlaceholderOverview final : public Placeholder<OverviewPanelView>
    {
    public:
        void renderOverview() override {}
    };

    // Project state set here is returned unchanged, so it survives a round trip through the
    // missing bar. The button and transport calls have no effect.
    class PlaceholderControlBar final : public Placeholder<ControlBarPanel>
    {
    public:
        void setTransportButtonsEnabled (bool) override {}
        void updateTransportControls (bool) override {}
        void setSideBarButton (bool, juce::NotificationType) override {}
        void setRecordButtonVisible (bool) override {}
        ControlBarProjectState getProjectState() override { return state; }
        void setProjectState (const ControlBarProjectState& s) override { state = s; }

    private:
        ControlBarProjectState state;
    };

    // Like the control bar, it keeps only the project state. Scale selections are dropped, so
    // getScale answers -1 whatever was selected before.
    class PlaceholderSideBar final : public Placeholder<SideBarPanel>
    {
    public:
        juce::ApplicationCommandTarget* getCommandTarget() override { return nullptr; }
        void setMainControl (int32_t, float) override {}
        void setBpmText (double) override {}
        int64_t getScale() const override { return -1; }
        void selectScaleRoot (int) override {}
        void selectScaleIndex (int) override {}
        void enableDetectedScalesButton() override {}
        SideBarProjectState getProjectState() override { return state; }
        void setProjectState (const SideBarProjectState& s) override { state = s; }

    private:
        SideBarProjectState state;
    };

    /** Keeps the voice rows as plain records, so that undo and redo of voice edits keep their
        meaning before the real strips exist. The rows change under the document lock, which the
        render step holds while it reads them. */
    class PlaceholderHarmonyPane final : public Placeholder<HarmonyPanel>
    {
    public:
        // Only a reference to the lock is kept, so the lock must outlive the pane.
        explicit PlaceholderHarmonyPane (juce::CriticalSection& lock) : documentLock (lock) {}

        // The argument is ignored: a voice with default settings is added at the end.
        void addVoice (int) override
        {
            const juce::ScopedLock sl (documentLock);
            voices.emplace_back();
        }
        void removeLastVoice() override
        {
            const juce::ScopedLock sl (documentLock);
            // pop_back on an empty vector is undefined, so removing from an empty pane does
            // nothing.
            if (! voices.empty())
                voices.pop_back();
        }
        void insertVoice (int index) override
        {
            const juce::ScopedLock sl (documentLock);
            // The clamp keeps the iterator valid: with 3 voices, index 7 inserts at 3 (the end)
            // and index -1 at 0.
            voices.insert (voices.begin() + std::clamp (index, 0, (int) voices.size()), VoiceSettings {});
        }
        void removeVoice (int index) override
        {
            const juce::ScopedLock sl (documentLock);
            // Unlike insertion, an index out of range is ignored rather than clamped, so no other
            // voice is removed in its place.
            if (index >= 0 && index < (int) voices.size())
                voices.erase (voices.begin() + index);
        }
        // Neither getter takes the lock itself; a caller on another thread has to hold it around
        // its reads, as the render step does.
        int getNumVoices() const override { return (int) voices.size(); }
        VoiceSettings getVoiceSettings (int voice) const override
        {
            // An unknown voice reads as default settings, so callers get a usable value without
            // checking the index.
            return voice >= 0 && voice < (int) voices.size() ? voices[(size_t) voice] : VoiceSettings {};
        }
        void setVoiceSettings (int voice, const VoiceSettings& settings) override
        {
            const juce::ScopedLock sl (documentLock);
            if (voice >= 0 && voice < (int) voices.size())
                voices[(size_t) voice] = settings;
        }

    private:
        juce::CriticalSection& documentLock;
        std::vector<VoiceSettings> voices;
    };

    /** Keeps the cycle switch and range, so that the control bar's cycle button and the host's
        loop keep their meaning before the real ruler exists. */
    class PlaceholderTimeRuler final : public Placeholder<TimeRulerPanel>
    {
    public:
        // Listeners can register here, but the setters below only store their values and send no
        // change message.
        juce::ChangeBroadcaster& getChangeBroadcaster() override { return broadcaster; }
        void setPlayTime (float) override {}
        // The same negative answer each time, as no marker request is ever stored here.
        float takeMarkerRequest() override { return -1.0f; }
        std::pair<float, float> getCycleRange() const override { return cycleRange; }
        void setCycleRange (std::pair<float, float> range) override { cycleRange = range; }
        bool isCycleEnabled() const override { return cycleEnabled; }
        void setCycleEnabled (bool enabled) override { cycleEnabled = enabled; }
        void setMarkerAt (float, float) override {}

    private:
        juce::ChangeBroadcaster broadcaster;
        // Both ends are equal, so the range has no length until setCycleRange is called.
        std::pair<float, float> cycleRange { -1000.0f, -1000.0f };
        bool cycleEnabled = false;
    };

    class PlaceholderShortcuts final : public Placeholder<ShortcutsPanelView>
    {
    public:
        void buildShortcutEntries() override {}
        void toggleQuickHelp() override {}
    };

    class PlaceholderFactory final : public EditorPanelFactory
    {
    public:
        std::unique_ptr<ControlBarPanel> createControlBar (MainComponent&, TrackPanel&, bool, bool) override
        {
            return std::make_unique<PlaceholderControlBar>();
        }
        std::unique_ptr<SideBarPanel> createSideBar (MainComponent&, TrackPanel&, juce::PropertiesFile&) override
        {
            return std::make_unique<PlaceholderSideBar>();
        }
        std::unique_ptr<EditorPanel> createNoteRuler (TrackPanel&, juce::Viewport&) override { return plain(); }
        std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent&, TrackPanel&, juce::Viewport&) override
        {
            return std::make_unique<PlaceholderTimeRuler>();
        }
        std::unique_ptr<EditorPanel> createOvertonePane (TrackPanel&) override { return plain(); }
        std::unique_ptr<EditorPanel> createFrequencyRuler (EditorPanel&) override { return plain(); }
        std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel&, MainComponent&, juce::Viewport&,
                                                         juce::CriticalSection& documentLock) override
        {
            // The lock is passed on because the voice rows are read by the render step while the
            // editor may change them.
            return std::make_unique<PlaceholderHarmonyPane> (documentLock);
        }
        std::unique_ptr<OverviewPanelView> createOverview (MainComponent&, TrackPanel&, juce::Viewport&) override
        {
            return std::make_unique<PlaceholderOverview>();
        }
        std::unique_ptr<EditorPanel> createAboutPanel (MainComponent&) override { return plain(); }
        std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent&) override
        {
            return std::make_unique<PlaceholderShortcuts>();
        }
        std::unique_ptr<SettingsPanelView> createSettingsPanel (MainComponent&) override
        {
            // The template is enough by itself here: this interface asks for nothing beyond
            // getComponent.
            return std::make_unique<Placeholder<SettingsPanelView>>();
        }
        std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component&, double&) override
        {
            // The only creator here that returns null instead of an empty panel, so its caller has
            // to cope with having no view.
            return nullptr;
        }

    private:
        // For panels that need only a component, with no class of their own.
        static std::unique_ptr<EditorPanel> plain() { return std::make_unique<Placeholder<EditorPanel>>(); }
    };

    // Not owned; null means that the placeholders are in use. It has no lock and relies on the
    // message thread checks in current and install.
    EditorPanelFactory* installedFactory = nullptr;
}

EditorPanelFactory& EditorPanelFactory::placeholders()
{
    // Built on first use and shared by every caller. It has no data members, so sharing it carries
    // nothing from one editor to another.
    static PlaceholderFactory factory;
    return factory;
}

EditorPanelFactory& EditorPanelFactory::current()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    return installedFactory != nullptr ? *installedFactory : placeholders();
}

// The caller keeps ownership, and the factory must stay alive while it is installed. Passing
// nullptr goes back to the placeholders. Only later calls of current see the change; panels
// already created stay as they are.
void EditorPanelFactory::install (EditorPanelFactory* factory)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    installedFactory = factory;
}

} // namespace harlune
