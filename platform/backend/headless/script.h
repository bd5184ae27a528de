// The scripted run of the headless backend (script.cpp), as the backend's
// own code sees it. Nothing outside platform/backend/headless includes this.
#pragma once

namespace pm::headless {

// Reads and checks PM_SCRIPT (once per process: a program that starts the
// window system again goes on where it left off). A script that cannot be
// read or has a malformed line ends the process with status 2.
void LoadScript();

// What a wait does when no event is queued: runs the next step (which may
// queue events) or moves the clock by one slice of a `wait` (at most
// timeoutMs when that is not negative). With nothing left it ends the run
// (status 3), or inside pm::test::RunScript unwinds the program's loops.
void ScriptWait(long timeoutMs);

}  // namespace pm::headless
