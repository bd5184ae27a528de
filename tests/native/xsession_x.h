// The X side of the end-to-end helpers (see xsession.h), for code that
// includes Xlib itself: the pieces of an XDND drag source that both the
// tests and the pmxdnd-drag program use.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xs {

// Waits up to ms for the next X event; false on timeout.
bool NextEvent(Display* d, XEvent* ev, int ms);

// Sends a client message of 32-bit items to window `to` (the target or its
// proxy) about window `target`.
void SendClientMessage(Display* d, Window to, Window target, Atom type, long l0, long l1, long l2, long l3, long l4);

// Answers a request for the drag's data: the data, when the request's
// target is one of `offered` (any target when it is empty); else refused.
void ServeSelection(Display* d, const XSelectionRequestEvent& r, const std::string& data,
                    const std::vector<Atom>& offered = {});

}  // namespace xs
