#pragma once

#include "ui/widgets/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

/** What the about panel needs of the editor that shows it. The editor implements it through an
    adapter (EditorAboutPanel); the panel's tests use a fake. Message thread only. */
class AboutPanelHost
{
public:
    virtual ~AboutPanelHost() = default;

    /** The editor component: the panel's parent while it is shown. */
    virtual juce::Component& getAboutHostComponent() = 0;

    /** Sets or clears the editor's commands-disabled flag and refreshes its menus (command states
        and menu items, asynchronously). */
    virtual void setCommandsDisabled (bool disabled) = 0;
};

/** The modal "About" overlay of an editor: the program's icon and wordmark, the version line, a
    link and "Close" on a dark panel, 460 x 210. The editor builds it once, with the pictures, the
    version and the link, shows it centred and modal with its commands disabled, and keeps it for
    the next showing; closing takes it off the editor and gives the commands back.

    Threads: message thread only. */
class AboutPanel : public juce::Component,
                   public juce::ComponentListener
{
public:
    AboutPanel (AboutPanelHost& host, std::unique_ptr<juce::Drawable> leftPicture,
                std::unique_ptr<juce::Drawable> rightPicture, const juce::String& version,
                const juce::String& linkText, const juce::URL& linkAddress);
    ~AboutPanel() override;

    void paint (juce::Graphics&) override;
    /** Escape and Return close the panel; other keys go on. */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    /** A click outside the panel while it is modal closes it. */
    void inputAttemptWhenModal() override;
    /** Re-centres the panel in the watched editor when that was resized. */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** Leaves the modal state and the editor; the panel itself stays for the next showing. */
    void close();

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::HyperlinkButton& getLink() noexcept { return link; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    /** Where the pictures are drawn in a panel of this size: the left one within the first, the
        right one within the second (as wide as the box, as high as its proportions ask). */
    juce::Rectangle<float> leftPictureBox() const { return { 30.0f, 30.0f, 120.0f, 130.0f }; }
    juce::Rectangle<float> rightPictureBox() const;

private:
    AboutPanelHost& host;
    juce::DropShadower shadower;
    std::unique_ptr<juce::Drawable> leftPicture, rightPicture;
    juce::Label versionLabel;
    juce::HyperlinkButton link;
    LabelButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};

} // namespace harlune
