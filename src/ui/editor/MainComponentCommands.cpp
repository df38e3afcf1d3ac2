/*
 * Supplies the editor's menu and shortcut commands through the JUCE command target interface,
 * along with several actions behind them and its reactions to focus and time ruler changes. The
 * set of command ids depends on the session type; each id is then described with name, keys, tick
 * and enabled state, and finally carried out by a switch on the same id. Descriptions are computed
 * from live state such as the edit mode, the undo position and the clip list, so they hold only
 * for the moment they are requested. Ruler changes flow the other way, into the play position, the
 * cycle range, the control bar and, when a host is bound, the host's transport.
 */
#include "ui/editor/MainComponent.h"

#include "foundation/Rounding.h"
#include "foundation/ThreadRoles.h"
#include "platform/ReadmeLocation.h"
#include "ui/editor/EditorCommands.h"
#include "ui/editor/MidiExport.h"
#include "ui/editor/PluginBase.h"
#include "ui/editor/project/ProjectCommands.h"

namespace harlune
{

juce::URL manualPageAddress()
{
    return juce::URL (ReadmeLocation::readmeAddress());
}

namespace
{
    // Pairs an id with its fixed menu texts. Keys, ticks and enabled state are not kept here
    // because they are set per id in getCommandInfo.
    struct CommandEntry
    {
        juce::CommandID id;
        const char* name;
        const char* category;
    };

    // Lookup is by id, so the order of rows has no effect on it. A new command needs a row here, a
    // place in getAllCommands and a case in perform; without the row it would be offered with no
    // name. The Undo and Redo texts are replaced whenever their info is built.
    const CommandEntry commandTable[] = {
        { EditorCommand::about, "About Harlune", "" },
        { EditorCommand::settings, "Settings", "" },
        { EditorCommand::open, "Open", "File" },
        { EditorCommand::close, "Close", "File" },
        { EditorCommand::save, "Save", "File" },
        { EditorCommand::saveAs, "Save As", "File" },
        { EditorCommand::audioExport, "Audio Export", "File" },
        { EditorCommand::midiExport, "Midi Export", "File" },
        { EditorCommand::quit, "Quit", "File" },
        { EditorCommand::undo, "Undo ", "Edit" },
        { EditorCommand::redo, "Redo ", "Edit" },
        { EditorCommand::selectAllNotes, "Select All Notes", "Edit" },
        { EditorCommand::deleteNotes, "Delete Notes", "Edit" },
        { EditorCommand::pitchAmplitudeMode, "Pitch/Amplitude", "Mode" },
        { EditorCommand::timingMode, "Timing", "Mode" },
        { EditorCommand::pitchDrawingMode, "Pitch Drawing", "Mode" },
        { EditorCommand::temporaryNoteMode, "Temporary Note", "Mode" },
        { EditorCommand::harmonyMode, "Harmony", "Mode" },
        { EditorCommand::notesPlusMinusMode, "Notes +/-", "Mode" },
        { EditorCommand::noteView, "Note View", "Mode" },
        { EditorCommand::pitchTrackView, "Pitch Track View", "Mode" },
        { EditorCommand::keyboardShortcuts, "Keyboard Shortcuts", "Help" },
        { EditorCommand::downloadManual, "Download Harlune Manual", "Help" },
    };

    /** Commands 14 .. 19 and the edit modes they select. */
    int editModeOfCommand (juce::CommandID id)
    {
        // The result doubles as a test: callers treat any value of 0 or more as an edit mode
        // command and -1 as something else. The TrackPanel mode values must therefore stay
        // non-negative.
        switch (id)
        {
            case EditorCommand::pitchAmplitudeMode: return TrackPanel::pitchAmplitudeMode;
            case EditorCommand::timingMode:         return TrackPanel::timingMode;
            case EditorCommand::pitchDrawingMode:   return TrackPanel::pitchDrawingMode;
            case EditorCommand::temporaryNoteMode:  return TrackPanel::temporaryNoteMode;
            case EditorCommand::harmonyMode:        return TrackPanel::harmonyMode;
            case EditorCommand::notesPlusMinusMode: return TrackPanel::notesPlusMinusMode;
            default: return -1;
        }
    }

    void append (juce::Array<juce::CommandID>& commands, std::initializer_list<juce::CommandID> ids)
    {
        for (const auto id : ids)
            commands.add (id);
    }

    // In JUCE this modifier means Cmd on macOS and Ctrl on other platforms, so one definition
    // serves both.
    const juce::ModifierKeys command = juce::ModifierKeys::commandModifier;
    const juce::ModifierKeys commandShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
}

// Three kinds of session give three lists. Standalone gets the file commands and Quit; a
// host-bound session loses Open and has only MIDI export from the file group; a session that is
// neither keeps Open and MIDI export and is the one that offers Delete Notes.
void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    namespace cmd = EditorCommand;
    const bool standalone = session.isStandaloneSession();
    const bool hostDocument = session.isHostBound();

    append (commands, { cmd::settings, cmd::about });
    if (! hostDocument)
        commands.add (cmd::open);
    if (standalone)
        append (commands, { cmd::save, cmd::saveAs, cmd::audioExport, cmd::close, cmd::midiExport, cmd::quit });
    else
        commands.add (cmd::midiExport);
    append (commands, { cmd::undo, cmd::redo, cmd::selectAllNotes });
    if (! standalone && ! hostDocument)
        commands.add (cmd::deleteNotes);
    append (commands, { cmd::pitchAmplitudeMode, cmd::timingMode, cmd::pitchDrawingMode, cmd::temporaryNoteMode, cmd::harmonyMode,
                         cmd::notesPlusMinusMode, cmd::noteView, cmd::pitchTrackView, cmd::keyboardShortcuts, cmd::downloadManual });
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    namespace cmd = EditorCommand;
    // This must run before the switch below: setInfo writes the name and the flags together, with
    // 0 clearing them, so a later call would wipe the ticks, the disabled state and the composed
    // undo name.
    for (const auto& entry : commandTable)
        if (entry.id == id)
            result.setInfo (entry.name, {}, entry.category, 0);

    auto& panel = *trackPanel;
    switch (id)
    {
        case cmd::settings: result.addDefaultKeypress (',', command); break;
        case cmd::open:     result.addDefaultKeypress ('o', command); break;
        case cmd::close:    result.addDefaultKeypress ('w', command); break;
        case cmd::save:     result.addDefaultKeypress ('s', command); break;
        case cmd::saveAs:   result.addDefaultKeypress ('s', commandShift); break;
        case cmd::quit:     result.addDefaultKeypress ('q', command); break;
        case cmd::undo:
        case cmd::redo:
        {
            const bool isRedo = id == cmd::redo;
            if (isRedo)
            {
                result.addDefaultKeypress ('z', commandShift);
                result.addDefaultKeypress ('y', command);
            }
            else
            {
                result.addDefaultKeypress ('z', command);
            }
            // The menu text carries the name of the step, and the second half of the pair decides
            // whether the item is enabled. A step can be available without a name, in which case
            // the label is just the verb and the item still works.
            const auto step = undoRedoName (isRedo);
            result.shortName = (isRedo ? "Redo " : "Undo ") + step.first;
            result.setActive (step.second);
            break;
        }
        case cmd::selectAllNotes: result.addDefaultKeypress ('a', command); break;
        case cmd::deleteNotes:    result.addDefaultKeypress (juce::KeyPress::deleteKey, juce::ModifierKeys()); break;
        case cmd::pitchAmplitudeMode: result.addDefaultKeypress ('1', juce::ModifierKeys()); break;
        case cmd::timingMode:         result.addDefaultKeypress ('2', juce::ModifierKeys()); break;
        case cmd::pitchDrawingMode:   result.addDefaultKeypress ('3', juce::ModifierKeys()); break;
        case cmd::temporaryNoteMode:  result.addDefaultKeypress ('4', juce::ModifierKeys()); break;
        case cmd::harmonyMode:        result.addDefaultKeypress ('5', juce::ModifierKeys()); break;
        case cmd::notesPlusMinusMode: result.addDefaultKeypress ('9', juce::ModifierKeys()); break;
        // The two view commands act as a radio pair driven by one flag, so exactly one of them is
        // ticked.
        case cmd::noteView:           result.setTicked (controlBar->isNoteViewOn()); break;
        case cmd::pitchTrackView:     result.setTicked (! controlBar->isNoteViewOn()); break;
        default: break;
    }
    // The tick comes from the panel's own mode and not from the last command, so it stays right
    // when the mode was changed by other means.
    if (const int mode = editModeOfCommand (id); mode >= 0)
        result.setTicked (panel.editMode == mode);

    // Saving and exporting need a document with a track: without one, Save wrote a project that
    // opens as nothing and Audio Export a dialog that exports nothing.
    if ((id == cmd::save || id == cmd::saveAs || id == cmd::audioExport || id == cmd::midiExport)
        && session.getArrangement().clips.empty())
        result.setActive (false);

    // While an overlay panel or an information window is shown, nothing is enabled.
    if (commandsDisabled)
        result.setActive (false);
}

// Returns the step's name and whether a step exists at all. The panel's pending strokes are asked
// first, and a kind of 0 or more from there settles the answer without looking at the
// arrangement's history.
std::pair<juce::String, bool> MainComponent::undoRedoName (bool isRedo) const
{
    // The pitch-drawing and overtone modes keep their own list of strokes: the step that the
    // command takes is named, whichever history it comes from.
    if (const int32_t pending = trackPanel->getPendingEditStepKind (isRedo); pending >= 0)
        return { session.getArrangement().getEditName (pending, false), true };

    const int steps = session.getArrangement().getNumUndoSteps();
    const int position = session.getArrangement().getUndoIndex();
    // The undo index points at the latest applied step, so Undo names that one and Redo the one
    // after it. With 3 steps and position 1, Undo takes step 1 and Redo step 2. At position 2 Redo
    // is unavailable since 2 < 2 fails; at position -1 Undo is unavailable and Redo would take
    // step 0.
    const int index = isRedo ? position + 1 : position;
    const bool available = isRedo ? position < steps - 1 : steps > 0 && position >= 0;
    if (! available || index < 0 || index >= steps)
        return { {}, false };
    const auto& records = session.getArrangement().getUndoStep (index).records;
    // A step without records has nothing to name it by but still counts as available.
    if (records.empty())
        return { {}, true };
    // A step holding several records is named after its first one.
    return { session.getArrangement().getEditName (records.front().kind, records.front().temporary), true };
}

// Returns true for every id, including when a guard inside a case made it do nothing, so JUCE
// regards the invocation as handled and does not pass it to another target.
bool MainComponent::perform (const InvocationInfo& info)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    namespace cmd = EditorCommand;
    const auto id = info.commandID;

    // Mode commands go through the control bar instead of writing the panel's mode here. Handling
    // them first keeps the six ids out of the switch.
    if (const int mode = editModeOfCommand (id); mode >= 0)
    {
        controlBar->setEditMode (mode);
        return true;
    }

    switch (id)
    {
        case cmd::about:    showAboutPanel(); break;
        case cmd::settings: showSettingsPanel(); break;
        case cmd::open:
            if (ownerPanel != nullptr)
                ownerPanel->showOpenFileDialog();
            break;
        case cmd::close: closeButtonClicked(); break;
        case cmd::save:
        case cmd::saveAs:
            // Save needs a known path; with an empty one it takes the same route as Save As and
            // asks for a file.
            if (id == cmd::save && projectPath.isNotEmpty())
                saveProject (*this, juce::File (projectPath));
            else
                saveProjectAs (*this, getSaveChooser());
            break;
        case cmd::audioExport: showExportDialog(); break;
        case cmd::midiExport:
            exportMidi (getSaveChooser());
            break;
        case cmd::quit: quitButtonClicked(); break;
        case cmd::undo:
        case cmd::redo:
            // No undo or redo during a mouse press, since the gesture in progress may be working
            // on the notes that the step would change. The history display is refreshed only when
            // a step was requested.
            if (! trackPanel->mousePressed)
            {
                if (id == cmd::undo)
                    undoSteps (1);
                else
                    redoSteps (1);
                controlBar->updateUndoRedoHistory();
            }
            break;
        case cmd::selectAllNotes: selectAllNotes(); break;
        case cmd::deleteNotes: deleteSelectedNotes(); break;
        case cmd::noteView:
        case cmd::pitchTrackView:
            controlBar->clickViewButton (id == cmd::noteView);
            break;
        case cmd::keyboardShortcuts: showShortcutsPanel(); break;
        case cmd::downloadManual: manualPageAddress().launchInDefaultBrowser(); break;
        default: break;
    }
    return true;
}

SaveFileChooser& MainComponent::getSaveChooser()
{
    // Built on first use and shared by all MainComponent instances. It lives until the program
    // ends, so the returned reference stays valid; a chooser set in saveChooser takes precedence
    // over it.
    static ModalSaveFileChooser modal;
    return saveChooser != nullptr ? *saveChooser : modal;
}

// Adds to the current selection without clearing it first. It does nothing while the auto pitch
// panel is visible, during recording or a mouse press, or in any mode other than pitch/amplitude
// and timing.
void MainComponent::selectAllNotes()
{
    auto& panel = *trackPanel;
    if (panel.getAutoPitchCorrectPanel().isVisible() || isRecording() || panel.mousePressed)
        return;
    if (panel.editMode != TrackPanel::pitchAmplitudeMode && panel.editMode != TrackPanel::timingMode)
        return;
    // Notes that overlap one of their clip's covered frame ranges are flagged in the cache.
    for (int i = 0; i < (int) panel.noteHidden.size(); ++i)
        if (! panel.noteHidden[(size_t) i])
            panel.selection.addToSelection (i);
    panel.repaint();
}

void MainComponent::closeButtonClicked()
{
    stopPreviewRendering();
    controlBar->hideUndoRedoHistory();
    if (ownerPanel == nullptr)
        return;
    // The tab is closed from a later message, once the click or command that led here has
    // returned. The component may be gone by then, and the safe pointer turns null in that case,
    // so the callback does nothing.
    juce::Component::SafePointer<MainComponent> self (this);
    auto* panel = ownerPanel;
    juce::MessageManager::callAsync ([self, panel]
    {
        if (self != nullptr)
            panel->closeTab (*self, true);
    });
}

void MainComponent::quitButtonClicked()
{
    stopPreviewRendering();
    controlBar->hideUndoRedoHistory();
    // Nothing is captured, so the request does not depend on this component still existing when
    // the message runs. The application instance is null when the code is not running inside a
    // JUCE application, and the quit is then skipped.
    juce::MessageManager::callAsync ([]
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    // Focus moving between this component and its descendants keeps held keys in force.
    if (focused == this || isParentOf (focused))
        return;

    // Focus went elsewhere: hold-key modes end as if their keys were released.
    if (! trackPanel->mousePressed && controlBar->isTemporaryNotesMode())
        controlBar->setTemporaryNoteSeparationMode (false);
    // The loop goes over pointers so that the flags themselves are cleared. A repaint is requested
    // only for a flag that was set.
    for (auto* flag : { &rKeyHeld, &mKeyHeld })
    {
        if (*flag)
        {
            *flag = false;
            trackPanel->repaint();
        }
    }
    trackPanel->playNoteUnderMouse (false);
}

// One notification covers marker and cycle changes alike, so both are processed each time. A
// negative marker request means that no move was asked for.
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &timeRuler->getChangeBroadcaster())
        return;

    const float requested = timeRuler->takeMarkerRequest();
    if (requested >= 0.0f)
    {
        // When the host drives playback the position is requested from it and not set locally. A
        // host-driven session with no bound host leaves the request without effect.
        if (session.isHostDriven())
        {
            if (session.isHostBound())
            {
                // The requested time is stored before the host is asked to move. Relaxed order
                // makes the single value atomic but does not order any other data with it.
                if (pluginBase != nullptr)
                    pluginBase->hostTime.store (requested, std::memory_order_relaxed);
                hostBinding->requestHostPlaybackPosition (isTransportPlaying(), requested);
            }
        }
        else
        {
            // Converts seconds to a sample index: 1.5 s at 48000 Hz gives 72000. The lower bound
            // keeps rounding from ever yielding a negative position.
            const int32_t position = std::max (0, roundHalfAwayFromZero ((double) requested * getOutputSampleRate()));
            setPlayPosition (0, -1, position, true, isTransportPlaying(), true);
        }
    }

    const bool cycleOn = timeRuler->isCycleEnabled();
    {
        // Starts from the stored range so that a ruler without a range, marked by a negative
        // start, changes only the switch and keeps the old limits.
        auto range = getCycleRange();
        range.on = cycleOn;
        if (const auto [start, end] = timeRuler->getCycleRange(); start >= 0.0f)
            range = { cycleOn, start, end };
        setCycleRange (range);
    }
    controlBar->setCycleButton (cycleOn);

    // The host's cycle follows the ruler's: a changed range, then a changed switch.
    if (session.isHostDriven() && session.isHostBound() && pluginBase != nullptr)
        if (auto* control = hostBinding->getPlaybackControl())
        {
            const auto hostCycle = pluginBase->getCycle();
            // The request takes a start and a length, not an end: a cycle from 4 to 10 is sent as
            // 4 and 6. Both requests are compared with the host's state first, so values it
            // already has are not sent again.
            if (const auto [start, end] = timeRuler->getCycleRange();
                start >= 0.0f && (start != hostCycle.start || end != hostCycle.end))
                control->requestSetCycleRange ((double) start, (double) end - (double) start);
            if (hostCycle.hostOn != cycleOn)
                control->requestEnableCycle (cycleOn);
        }
}

} // namespace harlune
