// Modules of the PM layer: the parts that need large host libraries (the
// desktop's window system, the print system, the desktop's file types) are
// shared modules of their own, libpm_NAME.so beside libpm.so, loaded the
// first time they are needed. A program that never opens a window on the
// desktop, never prints and never takes a dropped file does not load those
// libraries at all, so it starts in a few milliseconds.
#pragma once

namespace pm {

// The entry `entry` of module NAME (a function with C linkage that the
// module exports), loaded on the first call and kept for the life of the
// process; nullptr when the module or its libraries cannot be loaded (the
// reason is written once to standard error), so that the caller fails the
// way it fails on the host's own errors. Callers ask each time they need
// the entry (a found entry is kept here).
void* ModuleEntry(const char* name, const char* entry);

// The folder the modules are looked for in: the one that holds libpm.so.
const char* ModuleFolder();

}  // namespace pm
