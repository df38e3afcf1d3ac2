#pragma once

// Settings that belong to a host project rather than to one track ("UseHostTempo", "BPM",
// "Beat", "RefFreq", "ScaleNote", "Scale"), shared by every editor that shows a track of that
// project. A process-wide registry hands out one ProjectProperties per 64-bit project key (the
// host document for a track bound to a host document, the track's time-map key otherwise) and
// counts the listeners (side bars) that share it. Every change sends an asynchronous change
// message to all attached listeners, the writer included.
//
// Threads: the registry and the property changes are used on the message thread only; the
// registry has no lock.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace harlune
{

class ProjectProperties : public juce::PropertySet,
                          public juce::ChangeBroadcaster
{
public:
    using Key = juce::uint64;

    // The keys that the side bar keeps here.
    static constexpr const char* useHostTempoKey = "UseHostTempo";
    static constexpr const char* bpmKey = "BPM";
    static constexpr const char* beatKey = "Beat";
    static constexpr const char* refFreqKey = "RefFreq";
    static constexpr const char* scaleNoteKey = "ScaleNote";
    static constexpr const char* scaleKey = "Scale";

    /** An empty set with case-sensitive keys and no fallback properties. */
    ProjectProperties();
    ~ProjectProperties() override;

    //==============================================================================
    /** Enters an empty set for the key, with no listeners, unless the key has one already. */
    static void create (Key projectKey);

    /** Attaches the listener to the key's set (made when needed), detaching it first from the
        project it was attached to: attaching the only listener of a key to that key again
        therefore starts from an empty set. */
    static void attach (Key projectKey, juce::ChangeListener* listener);

    /** Detaches the listener; a listener that is not attached is ignored. When the last listener
        of a key goes, its values are dropped: the key keeps an empty set. */
    static void detach (juce::ChangeListener* listener);

    /** The key's set, or null when the key has none. */
    static ProjectProperties* findForKey (Key projectKey);

    /** The set that the listener is attached to, or null. */
    static ProjectProperties* find (juce::ChangeListener* listener);

    /** The number of listeners attached to the key (0 for an unknown key). */
    static int getNumListeners (Key projectKey);

    /** Deletes every set and empties the registry (the shut-down of the shared services). */
    static void clearRegistry();

protected:
    void propertyChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ProjectProperties)
};

} // namespace harlune
