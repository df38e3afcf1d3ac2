#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace harlune
{

class MainComponent;

/** What the plug-ins and the editors ask of the track switcher, the process-wide registry of one
    switcher per document key (ui/panels/trackchooser, installed with the shared objects). The
    stand-in, which answers while none is installed, keeps no tracks, is never shown, takes no
    keys, writes each track's 13-byte state as that of a track without a row (twelve 0xFF bytes
    and one 0x00) and reads (skips) 13 bytes.

    Threads: message thread; the plug-in's state calls come from the host's thread holding the
    message manager's lock, which counts as the message thread. */
class TrackSwitcher
{
public:
    virtual ~TrackSwitcher() = default;

    static constexpr int stateBytes = 13;

    /** Makes the document's switcher before it has a track (a host document does at its start). */
    virtual void createForDocument (uint64_t) {}
    virtual void addTrack (uint64_t documentKey, MainComponent& editor) = 0;
    virtual void removeTrack (uint64_t documentKey, MainComponent& editor) = 0;
    virtual void writeTrackState (uint64_t documentKey, MainComponent& editor, juce::OutputStream& out) = 0;
    virtual void readTrackState (uint64_t documentKey, MainComponent& editor, juce::InputStream& in) = 0;

    virtual bool isShown (uint64_t documentKey) = 0;
    /** Shows the document's switcher over the window (viaButton counts an opening by the button). */
    virtual void show (uint64_t documentKey, juce::Component& window, bool viaButton) = 0;
    virtual void hide (uint64_t documentKey) = 0;
    /** Offers a key to the document's switcher; true when it took it. */
    virtual bool handleKey (uint64_t documentKey, const juce::KeyPress& key, bool mayReact) = 0;
    /** As handleKey, for the window the key was pressed in (a track key moves its track there). */
    virtual bool handleKeyFor (uint64_t documentKey, juce::Component& /*window*/, const juce::KeyPress& key, bool mayReact)
    {
        return handleKey (documentKey, key, mayReact);
    }
    /** Whether the document's switcher is shown over this window (it then lays out with it). */
    virtual bool isOwnedBy (uint64_t documentKey, const juce::Component& window) = 0;
    virtual void layOut (uint64_t documentKey) = 0;
    /** Destroys every document's switcher (the release of the process-wide objects). */
    virtual void clear() = 0;

    // What the editors ask of the document's switcher. A key without a switcher gives the
    // neutral answer, which is also what the stand-in gives.
    /** The label of the switcher's track-key scheme ("F1-F12", "Ctrl 1-9", ...); empty for none. */
    virtual juce::String getShortcutTypeLabel (uint64_t) { return {}; }
    /** Whether the switcher has a row (the track panel's switcher button shows). */
    virtual bool hasRows (uint64_t) { return false; }
    /** The reference tracks, the last of the display order first. */
    virtual std::vector<MainComponent*> getReferenceRows (uint64_t) { return {}; }
    /** 0 default colours, 1 the host's track colours, 2 shadow. */
    virtual int getRefTrackColorType (uint64_t) { return 0; }
    /** Whether a mouse button is held on a row of a shown switcher. */
    virtual bool isRowMouseDown() { return false; }
    /** Refreshes the rows of the document's shown switcher (names, colours, overviews). */
    virtual void relayoutFor (uint64_t) {}

    /** The process's switcher: the stand-in until one is installed. */
    static TrackSwitcher& get();
    /** Installs the process's switcher (not owned; null restores the stand-in). */
    static void install (TrackSwitcher* switcher);
    /** The installed switcher; null while the stand-in answers. */
    static TrackSwitcher* getInstalled();
};

} // namespace harlune
