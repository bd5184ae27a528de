// Private to platform/wps: the object record and the host launchers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pm/pmtypes.h"

namespace pm::wps {

struct Object {
    HOBJECT handle = NULLHANDLE;
    std::string cls;  // "wpFolder" or "wpProgram"
    std::string title;  // code page 850
    std::string location;  // "<WP_DESKTOP>" or the object id of its folder
    std::map<std::string, std::string> setup;  // upper-case keys, trimmed values
    std::string setupString;  // as the caller gave it (the last one, after an update)
};

// KEY=VALUE pairs of a setup string; keys upper case, blanks around "=" and
// around the value dropped.
std::map<std::string, std::string> ParseSetup(const std::string& setup);

std::vector<Object> AllObjects();
bool FindById(const std::string& id, Object* out);

// The host desktop's view of an object: a desktop entry for a program, a
// menu directory for a folder, and the menu of the folder it lies in.
void WriteLauncher(const Object& o);
void RemoveLauncher(const Object& o);
// Writes the menu of the folder with this object id anew from its contents.
void RefreshFolder(const std::string& folderId);

// The quoting of one argument in a desktop entry's Exec key, as the
// desktop entry format asks (before the key's own escaping of "\").
std::string QuoteExecArg(const std::string& arg);
// The value of a desktop entry string key: "\" as "\\", line breaks as \n.
std::string EscapeValue(const std::string& value);

}  // namespace pm::wps
