#pragma once

namespace harlune
{

/** Lets the track switcher read a host document's track as the track gives it: its name, its
    colour and the order index of its region sequence (-1 without one). Idempotent; message
    thread. */
void installAraTrackInfoForSwitcher();

} // namespace harlune
