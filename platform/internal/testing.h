// Support for in-process tests of the PM layer and the programs on it.
// RunScript is the scripted run's (platform/backend/headless/script.cpp);
// the rest is the window core's (platform/core/observe.cpp).
#pragma once

#include <string>

#include "pm/pmwin.h"
#include "surface.h"

namespace pm::test {

// Runs steps of the script language (the PM_SCRIPT steps, one a line) in
// this process: each step runs when the message loop would block, exactly
// as in a scripted run, and the call returns when the steps are used up and
// the program is idle again (instead of ending the process with status 3).
// Messages are dispatched by the call's own loop (WinGetMsg/WinDispatchMsg)
// unless a modal loop of the program is running. WM_QUIT ends the call and
// stays posted for the program's own loop. Returns 0, or the status a
// scripted run would end with (2 script error, 3 steps used up inside a
// modal loop, 4 failed expectation, 5 WM_QUIT came while steps were left);
// the message is in *error.
int RunScript(HAB hab, const std::string& steps, std::string* error = nullptr);

// Reads steps of the script language without running them: true with the
// number of steps, or false with the message a scripted run would end with
// (status 2).
bool ParseScript(const std::string& steps, size_t* count, std::string* error);

// Dispatches whatever is posted, painted or due without moving the clock.
void RunUntilIdle(HAB hab);

// The whole screen as it looks now (painting done first).
const Surface& Screen();

// The dump text (the `dump` step's output).
std::string Dump();

// Virtual time in milliseconds since the start.
unsigned long Now();

}  // namespace pm::test
