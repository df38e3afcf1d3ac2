// The user's choices of the keyboard-shortcut help: which shortcuts the quick-help overlay shows
// ("ShortcutsQuickHelpEntries") and whether it is on ("ShortcutsQuickHelp"), the lines handed to
// the track panel, and the clicks that change them.

#include "ui/views/ShortcutsPanel.h"

#include <limits>

namespace harlune
{

namespace
{
    const char* const quickHelpKey = "ShortcutsQuickHelp";
    const char* const quickHelpEntriesKey = "ShortcutsQuickHelpEntries";
}

// In force until a stored "ShortcutsQuickHelpEntries" replaces it. An id may lack a row in the
// current table, as 1140 does in the standalone program: it stays in the set and in the stored
// text but yields no quick-help line.
const std::set<int32_t>& ShortcutsPanel::defaultQuickHelpIds()
{
    static const std::set<int32_t> ids { 1020, 1030, 1040, 1050, 1051, 1060, 1070, 1080, 1090, 1140,
                                         1150, 1160, 1170, 1180, 2100, 2110, 2120, 2130, 2140, 2150 };
    return ids;
}

int32_t ShortcutsPanel::leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulated as a magnitude that stops growing once it leaves the 32-bit range, so that a
    // long run of digits cannot overflow: such a piece reads as 0.
    constexpr int64_t limit = (int64_t) std::numeric_limits<int32_t>::max() + 1;
    int64_t magnitude = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit)
            return 0;
    }

    const int64_t value = negative ? -magnitude : magnitude;
    // The limit above lets a magnitude of 2147483648 through, because -2147483648 still fits in 32
    // bits; the positive 2147483648 is turned into 0 here.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return 0;
    return (int32_t) value;
}

juce::String ShortcutsPanel::quickHelpEntriesToString() const
{
    juce::StringArray ids;
    for (const auto id : quickHelpIds)
        ids.add (juce::String (id));
    return ids.joinIntoString (",");
}

// Runs on the settings file's change messages and on each table build. Both choices are first
// compared with what the panel holds, so the message caused by its own setValue ends here without
// work.
void ShortcutsPanel::loadSettings()
{
    if (properties.containsKey (quickHelpKey))
    {
        const bool on = leadingInteger (properties.getValue (quickHelpKey)) != 0;
        if (on != quickHelpButton.getToggleState())
        {
            // Without notification, since onClick would run quickHelpClicked and write the setting
            // back.
            quickHelpButton.setToggleState (on, juce::dontSendNotification);
            list.updateContent();
            list.repaint();
            updateQuickHelp();
        }
    }

    if (properties.containsKey (quickHelpEntriesKey))
    {
        const auto stored = properties.getValue (quickHelpEntriesKey);
        if (stored != quickHelpEntriesToString())
        {
            // An empty stored text means that nothing is ticked, unlike an absent key, which keeps
            // the current ticks. A piece without digits becomes 0, an id that no row has.
            quickHelpIds.clear();
            if (stored.isNotEmpty())
            {
                juce::StringArray pieces;
                pieces.addTokens (stored, ",", {});
                for (const auto& piece : pieces)
                    quickHelpIds.insert (leadingInteger (piece));
            }
            updateQuickHelp();
            repaint();
        }
    }
}

// Walks the rows, not the ids, so the lines follow the order of the table.
void ShortcutsPanel::updateQuickHelp()
{
    std::vector<std::pair<juce::String, juce::String>> lines;
    if (quickHelpButton.getToggleState())
    {
        bool newSection = false;
        for (const auto& entry : entries)
        {
            if (entry.isHeader != 0)
            {
                newSection = true;
                continue;
            }
            if (quickHelpIds.count (entry.id) == 0)
                continue;
            // A header only sets the flag, and the blank line is added with the next ticked row.
            // With just 1020 and 1160 ticked the result is Preview Sound, one blank line, Snap To
            // Semitones, however many headers lie between.
            if (newSection && ! lines.empty())
                lines.emplace_back();
            lines.emplace_back (entry.label + " " + entry.category, entry.keyText);
            newSection = false;
        }
    }
    editor.setQuickHelpLines (std::move (lines));
}

void ShortcutsPanel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! quickHelpButton.getToggleState() || row < 0 || row >= (int) entries.size())
        return;
    const auto& entry = entries[(size_t) row];
    const int w = list.getVisibleRowWidth();
    // Accepts only the drawn check box: with rows 440 wide, x 411 to 426 and y 3 to 19.
    if (entry.isHeader != 0 || e.x < w - 29 || e.x > w - 14 || e.y < 3 || e.y > 19)
        return;

    // erase returns 0 for an id that was not ticked, so one click either removes or adds it. Rows
    // with the same id change together.
    if (quickHelpIds.erase (entry.id) == 0)
        quickHelpIds.insert (entry.id);
    properties.setValue (quickHelpEntriesKey, quickHelpEntriesToString());
    updateQuickHelp();
    list.repaint();
}

void ShortcutsPanel::toggleQuickHelp()
{
    updateToggleFromDocument (quickHelpButton);
}

void ShortcutsPanel::quickHelpClicked()
{
    properties.setValue (quickHelpKey, quickHelpButton.getToggleState());
    list.updateContent();
    list.repaint();
    updateQuickHelp();
}

void ShortcutsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &properties)
        loadSettings();
}

} // namespace harlune
