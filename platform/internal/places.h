// The folders where the PM layer keeps its files: the user profile in the
// configuration folder, desktop objects, drives and recovery copies in the
// data folder. PM_ROOT, where set, holds all of them instead (tests always
// set it to a temporary folder).
#pragma once

#include <string>

namespace pm::places {

// $HOME, else (unset or empty) the user's home folder of the password
// database, else ".".
std::string HomeDir();

// $PM_ROOT, else $XDG_CONFIG_HOME/pmlayer, else $HOME/.config/pmlayer.
// The folder is not created.
std::string ConfigDir();

// $PM_ROOT, else $XDG_DATA_HOME/pmlayer, else $HOME/.local/share/pmlayer.
// The folder is not created.
std::string DataDir();

// Creates `dir` and the folders above it that are missing; folders this call
// creates are readable, writable and searchable by the user only. Returns
// true when `dir` is a folder afterwards.
bool MakeDirs(const std::string& dir);

}  // namespace pm::places
