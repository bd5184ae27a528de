// Support for the dialog tests: one PM session per test program, an owner
// frame whose client runs a modal call from inside the message loop (so
// that script steps answer it), and a probe that runs once while the modal
// loop waits (a timer of the client), to look at the screen and the dump.
#pragma once

#include <functional>
#include <string>

#include "pm/pm.h"

namespace dlgtest {

HAB Hab();

// The owner frame and its client (created once, visible, active).
HWND OwnerFrame();
HWND OwnerClient();

// Runs `call` from the client's procedure (a posted message), feeds the
// script steps while it waits and returns its result. `probe`, if given,
// runs at the first timer tick, which the steps reach with "wait 100".
struct ModalRun {
    ULONG result = 0xdeadbeef;
    int scriptStatus = -1;
    std::string error;
};
ModalRun RunModal(const std::function<ULONG()>& call, const std::string& steps,
                  const std::function<void()>& probe = nullptr);

// Runs steps with the main loop (modeless dialogs).
int Steps(const std::string& steps, std::string* error = nullptr);

// The dump lines (without the header) whose text contains every fragment.
bool DumpHas(const std::string& dump, const std::initializer_list<std::string>& fragments);
std::string DumpLineOf(const std::string& dump, const std::initializer_list<std::string>& fragments);

// The id of the window with the focus, or -1 when none.
long FocusId();

// WM_CHAR messages the owner's client has received.
int OwnerCharCount();

}  // namespace dlgtest
