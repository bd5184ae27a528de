// Desktop objects: folders and program objects in the PM layer's object
// store (one file an object in the data folder's wps/), each also written
// as a launcher or a menu directory of the host desktop (launchers.cpp).
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "places.h"
#include "pm/pmwp.h"
#include "wps/wps_impl.h"

namespace pm::wps {
namespace {

std::string StoreDir() { return pm::places::DataDir() + "/wps"; }

// Only blanks and tabs count. A string made of nothing else gives an empty result, as substr would
// throw when it is handed npos as a start.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Changes a to z alone and ignores the locale, so the upper bytes of code page 850 text stay as
// they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// Writes one key=value line a field without any escaping, so line breaks have to be kept out
// beforehand; WinCreateObject does that for the title and the setup string. The text goes to a
// .new file first and takes its final name by rename, so a failed write leaves the former record
// whole.
bool Save(const Object& o) {
    if (!pm::places::MakeDirs(StoreDir())) return false;
    std::ostringstream out;
    out << "class=" << o.cls << "\ntitle=" << o.title << "\nlocation=" << o.location
        << "\nsetupString=" << o.setupString << "\n";
    for (const auto& [k, v] : o.setup) out << "setup." << k << "=" << v << "\n";
    std::string path = StoreDir() + "/" + std::to_string(o.handle) + ".obj";
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << out.str();
        if (!f.flush()) return false;
    }
    chmod(tmp.c_str(), 0600);
    return rename(tmp.c_str(), path.c_str()) == 0;
}

// Splits each line at its first "=", so a value may itself hold that sign: "setup.PARAMETERS=/A=1"
// gives the key PARAMETERS and the value "/A=1". Lines with other keys are passed over, and a
// record without a class counts as not loaded.
bool Load(const std::string& path, HOBJECT handle, Object* o) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    o->handle = handle;
    std::string line;
    while (std::getline(f, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "class")
            o->cls = v;
        else if (k == "title")
            o->title = v;
        else if (k == "location")
            o->location = v;
        else if (k == "setupString")
            o->setupString = v;
        else if (k.rfind("setup.", 0) == 0)
            o->setup[k.substr(6)] = v;
    }
    return !o->cls.empty();
}

}  // namespace

// Cuts at every ";" and then at the first "=" of each part. "exename = A.EXE;;X;EXENAME=B.EXE"
// leaves one entry, EXENAME with B.EXE: the parts without "=" are dropped, and a later key
// replaces an earlier one.
std::map<std::string, std::string> ParseSetup(const std::string& setup) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < setup.size()) {
        size_t j = setup.find(';', i);
        if (j == std::string::npos) j = setup.size();
        std::string pair = setup.substr(i, j - i);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            std::string key = Upper(Trim(pair.substr(0, eq)));
            if (!key.empty()) out[key] = Trim(pair.substr(eq + 1));
        }
        i = j + 1;
    }
    return out;
}

// Reads the directory anew on each call, so a record saved or removed just before is already
// accounted for. The order is that of readdir, and a store that cannot be opened gives an empty
// list.
std::vector<Object> AllObjects() {
    std::vector<Object> out;
    DIR* d = opendir(StoreDir().c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".obj") != 0) continue;
        char* end = nullptr;
        unsigned long h = strtoul(name.c_str(), &end, 10);
        // The digits must run right up to the ending: "7.obj" is handle 7, while "7a.obj" stops at
        // "a.obj" and is skipped. Handle 0 is left out because it stands for no object.
        if (h == 0 || std::string(end) != ".obj") continue;
        Object o;
        if (Load(StoreDir() + "/" + name, HOBJECT(h), &o)) out.push_back(std::move(o));
    }
    closedir(d);
    return out;
}

// Compares without regard to letter case and takes the first hit. On a miss *out stays untouched.
bool FindById(const std::string& id, Object* out) {
    for (Object& o : AllObjects()) {
        auto it = o.setup.find("OBJECTID");
        if (it != o.setup.end() && strcasecmp(it->second.c_str(), id.c_str()) == 0) {
            *out = o;
            return true;
        }
    }
    return false;
}

// The launcher's file names are derived from the record, so this needs the object as it was
// stored. The menu of the surrounding folder is left to the caller.
void Remove(const Object& o) {
    RemoveLauncher(o);
    unlink((StoreDir() + "/" + std::to_string(o.handle) + ".obj").c_str());
}

// One above the highest handle in use: 3 and 7 give 8, and an empty store gives 1.
HOBJECT NextHandle() {
    HOBJECT h = 1;
    for (const Object& o : AllObjects())
        if (o.handle >= h) h = o.handle + 1;
    return h;
}

}  // namespace pm::wps

using namespace pm::wps;

extern "C" {

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags) {
    if (!pszClassName || !pszTitle || !pszLocation || ulFlags > CO_UPDATEIFEXISTS) return NULLHANDLE;
    std::string cls = pszClassName;
    if (cls != "wpFolder" && cls != "wpProgram") return NULLHANDLE;
    Object o;
    o.cls = cls;
    o.title = pszTitle;
    o.setupString = pszSetupString ? pszSetupString : "";
    // One line a field in the store: a setup string does not span lines.
    if (o.setupString.find_first_of("\r\n") != std::string::npos || o.title.find_first_of("\r\n") != std::string::npos)
        return NULLHANDLE;
    o.setup = ParseSetup(o.setupString);
    // The location: the desktop, or a folder named by its object id.
    std::string loc = Trim(pszLocation);
    if (strcasecmp(loc.c_str(), "<WP_DESKTOP>") == 0) {
        o.location = "<WP_DESKTOP>";
    } else {
        Object folder;
        if (!FindById(loc, &folder) || folder.cls != "wpFolder") return NULLHANDLE;
        // Takes the folder's own spelling of its id, because RefreshFolder and WinDestroyObject
        // compare locations exactly although FindById ignores case.
        o.location = folder.setup["OBJECTID"];
    }
    // An object that is there already.
    Object old;
    bool exists = false;
    // With an object id, that id alone decides whether the object exists. Without one, class,
    // title and location must all agree with an object that has no id either.
    auto id = o.setup.find("OBJECTID");
    if (id != o.setup.end()) {
        exists = FindById(id->second, &old);
    } else {
        for (Object& other : AllObjects())
            if (other.cls == o.cls && other.title == o.title && other.location == o.location &&
                !other.setup.count("OBJECTID")) {
                old = other;
                exists = true;
                break;
            }
    }
    if (exists) {
        if (ulFlags == CO_FAILIFEXISTS) return NULLHANDLE;
        if (ulFlags == CO_UPDATEIFEXISTS) {
            // Keys that the new string does not name keep their stored values. Handle, class and
            // location also stay those of the stored object, since o is then overwritten with old.
            for (const auto& [k, v] : o.setup) old.setup[k] = v;
            old.title = o.title;
            old.setupString = o.setupString;
            o = old;
        } else {
            // Nothing of the old setup survives here, but the new object takes over the handle, so
            // callers that hold it still reach the object.
            Remove(old);
            o.handle = old.handle;
        }
    }
    if (o.handle == NULLHANDLE) o.handle = NextHandle();
    if (!Save(o)) return NULLHANDLE;
    // Must follow Save: the folder's menu is built from the records in the store, and the new
    // program would otherwise be missing from it.
    WriteLauncher(o);
    return o.handle;
}

// Destroys a folder's contents first, by recursion, while the outer loops go on over the list read
// at the start. A folder without an object id has no contents to look for, as objects name their
// folder by that id.
BOOL WinDestroyObject(HOBJECT hObject) {
    std::vector<Object> all = AllObjects();
    for (const Object& o : all) {
        if (o.handle != hObject) continue;
        if (o.cls == "wpFolder") {
            auto id = o.setup.find("OBJECTID");
            for (const Object& inner : all)
                if (id != o.setup.end() && inner.location == id->second) WinDestroyObject(inner.handle);
        }
        Remove(o);
        // After the record is gone, so that the rewritten menu no longer lists the object.
        if (o.location != "<WP_DESKTOP>") RefreshFolder(o.location);
        return TRUE;
    }
    return FALSE;
}

HOBJECT WinQueryObject(PCSZ pszObjectID) {
    Object o;
    return pszObjectID && FindById(pszObjectID, &o) ? o.handle : NULLHANDLE;
}

}  // extern "C"
