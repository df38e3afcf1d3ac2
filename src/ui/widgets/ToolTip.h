#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** What the tooltip window needs of an editor: the side bar's "ShowTooltips" value (a bool). */
class TooltipEditor
{
public:
    virtual ~TooltipEditor() = default;
    virtual juce::Value& getShowTooltipsValue() = 0;
};

/** What the tooltip window needs of the editor registry: whether an editor is registered. The
    live registry makes itself the instance while it exists. */
class TooltipEditorRegistry
{
public:
    TooltipEditorRegistry();
    virtual ~TooltipEditorRegistry();

    static TooltipEditorRegistry* getInstance() noexcept;

    virtual bool isRegisteredEditor (const TooltipEditor* editor) const = 0;

    JUCE_DECLARE_NON_COPYABLE (TooltipEditorRegistry)
};

/** The dark rounded bubble of the tooltips. */
class ToolTipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The widest a tip grows before it wraps. */
    static constexpr float maximumWidth = 400.0f;

    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The framework's default font, 14 high. */
    const juce::Font tooltipFont { 14.0f };
};

/** A tip's text laid out centred, word-wrapped, with balanced lines no wider than 400 pixels. */
juce::TextLayout layoutTooltipText (ToolTipLookAndFeel& laf, const juce::String& text, juce::Colour colour);

/** The program's tooltip window, a child of its owner. It shows a tip only while the editor it is
    pointed at has "ShowTooltips" on, except for components whose ID contains "alwaysToolTip". */
class ToolTip : public juce::TooltipWindow
{
public:
    static constexpr int delayMilliseconds = 1200;

    explicit ToolTip (juce::Component* parent);
    ~ToolTip() override;

    juce::String getTipFor (juce::Component& component) override;

    /** The decision of getTipFor: whether the component's own tip may be shown at all. */
    bool mayShowTipFor (const juce::Component& component) const;

    /** The look of this window (held by value). */
    ToolTipLookAndFeel lookAndFeel;

    /** While true no tip is shown (the plug-ins' editor registry sets it). */
    bool suppressed = false;

    /** The editor whose setting decides; set and cleared by the owner. */
    TooltipEditor* editor = nullptr;

protected:
    /** The editor whose setting decides now: the one set above, unless an owner that shows its
        editors one at a time answers itself. */
    virtual TooltipEditor* getTooltipEditor() const { return editor; }
};

} // namespace harlune
