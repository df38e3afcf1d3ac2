#pragma once

#include "platform/HostKind.h"
#include "ui/views/QuickHelpPanelActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace harlune
{

/** What the keyboard-shortcut help needs of the editor that owns it: the menus and key mappings
    it lists, the deliverable and host that decide which rows exist, the three editing options
    whose rows change their text, the track panel's quick-help lines, and (as QuickHelpPanelHost)
    the editor component with its commands-disabled flag and menu refresh. The editor implements
    it through an adapter (EditorShortcutsPanel); the panel's tests use a fake.

    Threads: message thread only. */
class ShortcutsPanelEditor : public QuickHelpPanelHost
{
public:
    /** The editor's menu bar: its names and the menu of each. */
    virtual juce::MenuBarModel& getMenuBarModel() = 0;

    /** The command manager whose key mappings give each command's keys; null when the editor has
        none (then no menu command has a key). */
    virtual juce::ApplicationCommandManager* getCommandManager() = 0;

    /** The editor runs in the standalone program. */
    virtual bool isStandalone() const = 0;
    /** The editor is a plug-in editor bound to a host document (ARA). */
    virtual bool hasAraBinding() const = 0;
    /** The host as the framework's named checks report it. */
    virtual HostKind getHostKind() const = 0;

    /** The track panel's current options (stored as "SnapToSemitones", "SnapCycle" and
        "SibilantsEditingMode"). */
    virtual bool isSnapToSemitonesOn() const = 0;
    virtual bool isSnapCycleOn() const = 0;
    virtual bool isSibilantsEditingOn() const = 0;

    /** The label of the track switcher's key scheme for the editor's document ("F1-F12",
        "Ctrl 1-9", ...); empty when there is no switcher. */
    virtual juce::String getTrackSwitchShortcutLabel() = 0;

    /** Replaces the track panel's quick-help lines (text, key text; a pair of empty strings is a
        blank line) and repaints the track panel. */
    virtual void setQuickHelpLines (std::vector<std::pair<juce::String, juce::String>> lines) = 0;
};

} // namespace harlune
