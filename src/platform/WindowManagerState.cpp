/*
 * Answers each question from the X server's current properties and keeps no copy, so a result can
 * be out of date as soon as the manager acts. A missing XLibrary gives false, no position or no
 * request.
 */
#include "WindowManagerState.h"

#include "XLibrary.h"

namespace harlune
{

namespace
{
    XLibrary::Id windowOf (const juce::ComponentPeer& peer)
    {
        // The native handle is an X window id carried in a pointer type, hence the cast through an
        // integer.
        return static_cast<XLibrary::Id> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
    }
}

bool WindowManagerState::isManaged()
{
    auto* x = XLibrary::get();
    if (x == nullptr)
        return false;
    const auto check = x->atom ("_NET_SUPPORTING_WM_CHECK");
    return ! x->longProperty (x->rootWindow(), check, XLibrary::windowType()).empty();
}

bool WindowManagerState::isMaximised (const juce::ComponentPeer& peer)
{
    auto* x = XLibrary::get();
    if (x == nullptr)
        return false;
    const auto state = x->longProperty (windowOf (peer), x->atom ("_NET_WM_STATE"), XLibrary::atomType());
    const auto has = [&] (const char* name) {
        const auto atom = x->atom (name);
        // Atom 0 is X's None, so a name without an atom counts as not set.
        return atom != 0 && std::find (state.begin(), state.end(), atom) != state.end();
    };
    // Both are required: a window stretched only vertically is not maximised.
    return has ("_NET_WM_STATE_MAXIMIZED_VERT") && has ("_NET_WM_STATE_MAXIMIZED_HORZ");
}

std::optional<juce::Point<int>> WindowManagerState::shownPosition (const juce::ComponentPeer& peer)
{
    auto* x = XLibrary::get();
    if (x == nullptr || ! x->isViewable (windowOf (peer)))
        return std::nullopt;
    if (const auto position = x->screenPosition (windowOf (peer)))
        return juce::Point<int> (position->first, position->second);
    return std::nullopt;
}

void WindowManagerState::requestMaximised (const juce::ComponentPeer& peer, bool maximised)
{
    auto* x = XLibrary::get();
    // Changing the state is the manager's job, so without one the message would have no effect.
    // The manager answers in its own time, and isMaximised may still give the old state just after
    // this call.
    if (x == nullptr || ! isManaged())
        return;
    // _NET_WM_STATE: action (0 remove, 1 add), two properties, source 1 (an application).
    x->sendToRoot (windowOf (peer), x->atom ("_NET_WM_STATE", false),
                   { maximised ? 1L : 0L, (long) x->atom ("_NET_WM_STATE_MAXIMIZED_VERT", false),
                     (long) x->atom ("_NET_WM_STATE_MAXIMIZED_HORZ", false), 1L, 0L });
}

} // namespace harlune
