// Shared state of the desktop backend's files: the X display SDL opened,
// the table of host windows and the queue of translated events. Only the
// files of this folder include it.
#pragma once

#include <string>

#include "backend.h"

// Xlib names some event types with macros that collide with the PM
// layer's event names; the backend speaks of the X constants by value.
#include <X11/Xlib.h>
#undef None
#undef FocusIn
#undef FocusOut
#undef Expose

namespace pm::native {

// SDL's X display, or null before init and after the display went away.
Display* XDisplay();
// The top-level surface shown in an X window (SDL's client window), 0 if
// none of ours.
HostWindow HostOfXWindow(::Window xwin);
// Queues an event for waitEvent.
void QueueEvent(const Event& ev);
// Screen height in pixels, for the change of orientation.
int ScreenHeight();

// Converts a root-window position to PM screen coordinates.
void RootToScreen(int rx, int ry, int* x, int* y);
// Reports the loss of the display (once) and marks the backend dead.
void ReportDisplayGone();

// ---- File drops (xdnd.cpp) ------------------------------------------
// The drop target lives on a connection of its own, so that SDL never
// sees (and answers) the drag messages meant for the PM layer.
// Opens that connection and creates the drop-target window that every
// top-level window forwards drags to; false when the display refuses.
bool XdndInit(const char* displayName);
// The connection's file descriptor for waiting, -1 without one.
int XdndFd();
// Makes a top-level window a drop target.
void XdndAttach(::Window xwin);
// Handles the drag messages that arrived; queues DragOver/DragLeave/Drop.
void XdndPump();
// Sends the answer to the last drag position, once the core has seen it.
void XdndFlushAnswer();
// The core's answer to the last position: taken or not, with kDropCopy,
// kDropMove or kDropLink.
void XdndSetAnswer(bool accept, unsigned op);
void XdndShutdown();
// The backend's own connection and its hidden window (null, 0 without).
Display* OwnDisplay();
::Window OwnWindow();

// ---- Clipboard (clipboard.cpp) ---------------------------------------
// Reads a selection ("CLIPBOARD", "PRIMARY") of another program as UTF-8
// on the own connection, large transfers (INCR) included. False when it
// holds no text or the owner does not answer in time.
bool ReadForeignSelection(const char* selectionName, std::string* utf8);
// Whether that selection's owner offers a text, asked without fetching it.
bool ForeignSelectionHasText(const char* selectionName);

// ---- This program's selections as their owner (selection.cpp) -------
// Both are owned on the own connection and answered there, large texts in
// pieces; another program taking one ends this program's ownership.
// The selection of the moment (PRIMARY): this program owns it from now on
// (again), and `text` is called only when a reader asks for the text. An
// empty function gives the ownership up, unless another program has taken
// it since.
void PrimaryOwn(PrimaryText text);
// Whether this program owns PRIMARY (as far as the server has told it).
bool PrimaryOwned();
// This program's own selection text, made now; false when it owns none.
bool PrimaryOwnText(std::string* utf8);
// The clipboard (CLIPBOARD): this program owns it with this text (up to a
// zero byte; null: none), shared with the PM clipboard and kept as it is
// until the next copy or until another program takes the clipboard; false
// when the server refused.
bool ClipboardOwn(SharedText utf8);
// The text this program holds on the clipboard, null when the clipboard
// is not (any more) this program's.
const std::string* ClipboardOwnText();
// Handles an event of the own connection that belongs to a selection
// (requests, the loss of one, the readers of a large text taking their
// pieces); false: not one of these.
bool SelectionHandleEvent(const XEvent& ev);
// Forgets the ownerships and the transfers (the connection closes).
void SelectionShutdown();

}  // namespace pm::native
