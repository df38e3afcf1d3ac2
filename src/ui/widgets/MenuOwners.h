#pragma once

namespace harlune
{

class PreviewAutoCycleButton;

/** What the pitch-track view button needs of the control bar: its colour-mode menu
    ("Color relative to Note" / "Color relative to Pitch"). */
class ColourModeMenuOwner
{
public:
    virtual ~ColourModeMenuOwner() = default;
    virtual void showColourModeMenu() = 0;
};

/** What the vertical zoom button needs of the track panel: its auto-zoom options pop-up. */
class VerticalZoomMenuOwner
{
public:
    virtual ~VerticalZoomMenuOwner() = default;
    virtual void showVerticalAutoZoomPopup() = 0;
};

/** What a preview chooser entry needs of its panel: the hovered entry (null for none), after
    which the panel repaints itself completely. */
class PreviewAutoCycleOwner
{
public:
    virtual ~PreviewAutoCycleOwner() = default;
    virtual void setHoveredButton (PreviewAutoCycleButton* button) = 0;
};

} // namespace harlune
