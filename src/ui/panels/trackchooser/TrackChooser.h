#pragma once

#include "platform/Clock.h"
#include "ui/editor/TrackSwitcherState.h"
#include "ui/panels/trackchooser/TrackChooserButtons.h"
#include "ui/panels/trackchooser/TrackChooserTrackComponent.h"
#include "ui/views/OverviewSources.h"
#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace harlune
{

class MainComponent;
class PluginWindow;

/** What the track switcher reads of a track besides its editor: the name and colour its row
    shows and the host's order of the track (the "DAW" order and a new row's number). Tracks
    without a host document answer from their PluginBase; the host document's tracks through
    TrackChooser::trackInfoReader. */
struct TrackChooserTrackInfo
{
    juce::String name;
    juce::uint32 colour = 0;   // ARGB; 0 draws no name tab
    int32_t orderIndex = -1;   // -1 when the host gives none
};

/** The track switcher of one host document: an overlay inside a plug-in window that lists every
    track of the document, one row per track editor, sorts them, previews a track while the
    pointer hovers its overview, moves a clicked track into the window, lets the rows be dragged
    into a custom order, picks the keys that switch tracks and marks reference tracks.

    The switchers live in a process-wide registry keyed by document key, which owns them; the
    static operations below are the registry's. Nothing is erased from it until the shared
    objects are released (deleteAll). Queries of a key without a switcher give a neutral answer
    and insert nothing.

    Split by concern: TrackChooser.cpp (construction, settings, menus, keys, painting),
    TrackChooserLayout.cpp (show, hide, layout, selecting, previewing, dragging, the rows'
    refresh), TrackChooserRegistry.cpp (the registry and its operations, the stored state, the
    track keys, the sorted track list).

    Threads: message thread only (asserted by the registry's operations); no lock. */
class TrackChooser : public juce::Component,
                     public juce::ChangeListener,
                     private juce::Timer,
                     public OverviewRowSettings
{
public:
    /** One scheme of track keys: highest index + 1 keys from the first key code on, with the
        modifier flags (juce::ModifierKeys) held. */
    struct ShortcutScheme
    {
        juce::String label;
        int highestIndex = 0;
        int firstKeyCode = 0;
        int modifierFlags = 0;
        juce::String modifierSymbol;
    };

    /** The six schemes, the command key being the framework's command modifier (Ctrl here). */
    static std::vector<ShortcutScheme> makeShortcutSchemes();

    enum class Sorting { daw = 0, recent = 1, pitch = 2, custom = 3 };

    static constexpr int hoverGuardMilliseconds = 300;
    static constexpr int shownCountLimit = 5;

    explicit TrackChooser (const Clock& clock = Clock::system());
    ~TrackChooser() override;

    //==============================================================================================
    // The registry (TrackChooserRegistry.cpp)

    static void createForDocument (uint64_t key);
    static void addTrack (uint64_t key, MainComponent* editor);
    static void removeTrack (uint64_t key, MainComponent* editor);
    static void writeTrackState (uint64_t key, MainComponent* editor, juce::OutputStream& out);
    static void writeTrackStateTo (TrackChooser* chooser, MainComponent* editor, juce::OutputStream& out);
    static void readTrackState (uint64_t key, MainComponent* editor, juce::InputStream& in);
    static void hideForDocument (uint64_t key);
    static bool handleTrackShortcut (uint64_t key, PluginWindow* window, const juce::KeyPress& press, bool perform);
    static void show (uint64_t key, PluginWindow* window, bool viaButton);
    static void relayoutFor (uint64_t key);
    static bool hasRows (uint64_t key);
    static bool isShown (uint64_t key);
    static std::vector<MainComponent*> getReferenceRows (uint64_t key);
    static int getRefTrackColorType (uint64_t key);
    static juce::String getShortcutTypeLabel (uint64_t key);
    static bool isRowMouseDown();
    static std::vector<MainComponent*> collectTracksSorted (TrackChooser& chooser, bool onlyReferences);
    static void refreshRows (TrackChooser& chooser);
    /** The switcher of a key; null when it has none (nothing is inserted). */
    static TrackChooser* find (uint64_t key);
    /** Deletes every switcher and empties the registry (the release of the shared objects). */
    static void deleteAll();
    static int getNumRegistered();
    /** The clock of the switchers created from now on (their hover guard and the rows' last use):
        the system's unless a test hands its own, which it hands back before it goes. */
    static void useClock (const Clock& clock);

    /** The name, colour and host order of the tracks of a host document, set by the plug-in's
        host-document side; it answers nothing for other tracks, which give their PluginBase's. */
    static std::function<std::optional<TrackChooserTrackInfo> (MainComponent&)>& trackInfoReader();
    static TrackChooserTrackInfo readTrackInfo (MainComponent& editor);
    /** The "Pitch" order's key: the mean pitch of the editor's voiced frames inside its clips, 0
        without any. */
    static double meanVoicedPitch (MainComponent& editor);

    //==============================================================================================
    // The overlay (TrackChooser.cpp, TrackChooserLayout.cpp)

    void hide (PluginWindow* window);
    void layoutRows();
    void positionRows();
    void selectTrack (PluginWindow* window, MainComponent* track, int zoomFlag);
    bool previewTrack (MainComponent* track);
    void dragReorder (int contentY);
    void loadSettings();

    Sorting getSorting() const noexcept;
    const ShortcutScheme& getShortcutScheme() const noexcept { return schemes[(size_t) shortcutType]; }
    int getShortcutType() const noexcept { return shortcutType; }
    int getRefColorType() const noexcept { return refColorType; }
    const std::map<MainComponent*, TrackChooserTrackComponent*>& getRows() const noexcept { return rows; }
    TrackChooserTrackComponent* getRow (MainComponent* editor) const;
    PluginWindow* getCurrentWindow() const noexcept { return currentWindow; }
    MainComponent* getPreviewTrack() const noexcept { return previewedTrack; }
    bool isShownViaButton() const noexcept { return shownViaButton; }
    bool isHidePending() const noexcept { return hidePending; }
    void clearHidePending() noexcept { hidePending = false; }
    int getShownCount() const noexcept { return shownCount; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    TrackChooserShadowComponent& getShadow() noexcept { return shadow; }
    juce::PropertiesFile& getSettings();

    /** The menus' results as their items number them (the menus call these when they close). */
    void applyShortcutMenuResult (int result);
    void applyReferenceMenuResult (int result);

    //==============================================================================================
    // OverviewRowSettings: the drawing values shared by every row's overview
    bool isPitchTrackView() const override { return drawing.pitchTrackView; }
    bool isScaleChosen() const override { return drawing.scaleHighlight; }
    std::set<int> getScaleHighlight() const override { return drawing.scalePitches; }
    std::pair<float, float> getNotesPitchRange() const override { return drawing.pitchRange; }
    float getLevelReference() const override { return drawing.levelPeak; }

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    friend struct TrackChooserProbe;

    struct DrawingValues
    {
        bool pitchTrackView = false, scaleHighlight = false;
        std::set<int> scalePitches;
        float levelPeak = 0.0f;
        std::pair<float, float> pitchRange;
    };

    void timerCallback() override;
    void sortButtonClicked();
    void showShortcutMenu();
    void showReferenceMenu();
    void rebuildQuickHelps();
    void repaintRows();
    void updateAllReferenceTracks();
    bool isMouseButtonDownOnContent() const;
    void countOpeningByButton();
    void paintHint (juce::Graphics& g);
    void insertRow (MainComponent* editor, int32_t number);
    void eraseRow (MainComponent* editor);

    TrackChooserShadowComponent shadow;
    juce::Label sortingLabel;
    ToggleLabelButton dawButton { "DAW" }, recentButton { "Recent" }, pitchButton { "Pitch" }, customButton { "Custom" };
    PopupMenuLookAndFeel referenceMenuLook { false }, shortcutMenuLook { true };
    std::vector<ShortcutScheme> schemes;
    LabelButton shortcutsButton;
    TrackChooserRefMenuButton referenceButton;
    juce::Viewport viewport;
    juce::Component content;
    const Clock& clock;
    int64_t lastInteractionTime = 0;
    const bool logicHost;
    PluginWindow* currentWindow = nullptr;
    MainComponent* previewedTrack = nullptr;
    bool shownViaButton = false;
    int shortcutType = 0, refColorType = 0;
    std::map<MainComponent*, TrackChooserTrackComponent*> rows;
    bool hidePending = false;
    int shownCount = 0;
    DrawingValues drawing;
    std::unique_ptr<juce::PropertiesFile> ownSettings;   // only without the process's settings file
    juce::ChangeBroadcaster* listenedSettings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackChooser)
};

/** Makes the plug-ins' switcher calls (TrackSwitcher) reach the track switchers, unless a
    switcher is installed already (tests install their own). Message thread. */
void installTrackChooser();
/** Undoes installTrackChooser when its switcher is the installed one. */
void uninstallTrackChooser();

} // namespace harlune
