// Drive forms of names (C:\OS2\HELP\X) and the host paths they stand for.
// Implemented in platform/dos.
#pragma once

#include <string>

namespace pm::drives {

constexpr int kBootDrive = 3;  // C:
constexpr int kHostDrive = 26;  // Z:, the host's "/"

// The host folder of the boot drive (C in the PM layer's data folder); its
// \OS2, \OS2\HELP and \OS2\DLL are made when missing, and \OS2\VIEW.EXE
// is the PM layer's manual viewer.
std::string BootDriveDir();

// The current drive (3 or 26) and its current directory (without drive and
// leading backslash), from the working directory.
int CurrentDrive(std::string* dir = nullptr);

// The host path a name stands for: drive letter or the current drive, an
// absolute or a relative name, parts looked up ignoring case. False when
// the drive does not exist or the name is malformed.
bool HostPath(const std::string& name, std::string* host);

// The drive form of a host path ("Z:\home\x", or "C:\..." inside the boot
// drive).
std::string DriveForm(const std::string& hostPath);

}  // namespace pm::drives
