// The help manager. A help instance is an object window of the class
// "PMHelpInstance" that holds the help library (a compiled help file), the
// application's help table and the windows associated with it; it answers
// the HM_ messages. Panels are shown in a help viewer frame that the
// instance creates at the first display and keeps until it is destroyed.
//
// The help table comes from the resources (0xFFFF0000 | id in
// phtHelpTable, with hmodHelpTableModule) or from memory (a HELPTABLE array
// ending with an item whose window id is 0). Each HELPITEM names an
// application window by its id, its help subtable and its extended help
// panel; a subtable maps item ids (menu items) to panels.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codepage.h"
#include "drives.h"
#include "helpfile.h"
#include "helpmgr.h"
#include "helpviewer.h"
#include "pm/pm.h"
#include "resources.h"
#include "core.h"

namespace pm::help {
namespace {

const char* const kInstanceClass = "PMHelpInstance";

struct Item {
    uint16_t idAppWindow;
    uint16_t idExtPanel;
    std::vector<std::pair<uint16_t, uint16_t>> sub;  // item id -> panel
};

struct Instance {
    std::shared_ptr<const Document> doc;
    std::vector<Item> items;
    std::string title;  // code page 850
    HWND hwndViewer = NULLHANDLE;
    std::vector<HWND> apps;  // associated windows, in the order of association
    HWND hwndActive = NULLHANDLE;  // set by HM_SET_ACTIVE_WINDOW
};

std::map<HWND, std::unique_ptr<Instance>>& Instances() {
    static std::map<HWND, std::unique_ptr<Instance>> m;
    return m;
}
const pm::core::LiveCount kHelp("help-instances", [] { return Instances().size(); });

Instance* Get(HWND hwnd) {
    auto it = Instances().find(hwnd);
    return it == Instances().end() ? nullptr : it->second.get();
}

// ---- finding files ---------------------------------------------------------

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `dir` whose name is `name` ignoring letter case; the exact
// name wins when there are several.
std::string EntryIn(const std::string& dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return {};
    std::string exact = dir + "/" + name;
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) return exact;
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Follows the folder names below `base`, each ignoring letter case.
std::string Below(std::string base, const std::vector<std::string>& parts) {
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        base = EntryIn(base, p);
        if (base.empty()) return {};
    }
    return base;
}

std::string ProgramDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string p(buf, size_t(n));
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash ? slash : 1);
}

// ---- help tables -------------------------------------------------------------

bool LoadTable(PHELPINIT phinit, std::vector<Item>* out) {
    uintptr_t raw = uintptr_t(phinit->phtHelpTable);
    if ((raw >> 16) == 0xFFFF) {
        std::vector<pm::res::HelpItem> items;
        if (!pm::res::LoadHelpTable(phinit->hmodHelpTableModule, uint32_t(raw & 0xFFFF), &items)) return false;
        for (const auto& it : items) {
            Item item{it.idAppWindow, it.idExtPanel, {}};
            std::vector<uint16_t> words;
            if (it.idSubTable && pm::res::LoadHelpSubTable(phinit->hmodHelpTableModule, it.idSubTable, &words))
                for (size_t i = 0; i + 1 < words.size(); i += 2) item.sub.push_back({words[i], words[i + 1]});
            out->push_back(std::move(item));
        }
        return true;
    }
    if (!raw) return false;
    // A table in memory: items up to one with window id 0; each subtable
    // starts with its item size in words (at least 2: item, panel), then
    // the items up to an item id of 0.
    for (const HELPTABLE* p = phinit->phtHelpTable; p->idAppWindow; ++p) {
        Item item{p->idAppWindow, p->idExtPanel, {}};
        if (const USHORT* st = p->phstHelpSubTable) {
            USHORT size = st[0];
            if (size < 2) return false;
            for (const USHORT* w = st + 1; w[0]; w += size) item.sub.push_back({w[0], w[1]});
        }
        out->push_back(std::move(item));
    }
    return true;
}

HWND FrameOf(HWND hwnd) {
    // The window itself when it is a frame, else the frame above it.
    for (HWND h = hwnd; h && h != HWND_DESKTOP && h != HWND_OBJECT; h = WinQueryWindow(h, QW_PARENT)) {
        char name[16] = {};
        if (WinQueryClassName(h, sizeof name, name) > 0 && strcmp(name, "#1") == 0) return h;
    }
    return NULLHANDLE;
}

// The associated window of `inst` that stands above hwnd along parents and
// owners (a dialog owned by the client leads to the frame).
HWND AppOf(const Instance& inst, HWND hwnd) {
    for (int guard = 0; hwnd && guard < 64; ++guard) {
        if (std::find(inst.apps.begin(), inst.apps.end(), hwnd) != inst.apps.end()) return hwnd;
        HWND up = WinQueryWindow(hwnd, QW_PARENT);
        if (!up || up == HWND_DESKTOP || up == HWND_OBJECT) up = WinQueryWindow(hwnd, QW_OWNER);
        if (up == HWND_DESKTOP || up == HWND_OBJECT) up = NULLHANDLE;
        hwnd = up;
    }
    return NULLHANDLE;
}

HWND ActiveApp(Instance& inst) {
    if (inst.hwndActive && WinIsWindow(0, inst.hwndActive)) return inst.hwndActive;
    if (HWND h = AppOf(inst, WinQueryActiveWindow(HWND_DESKTOP))) return h;
    for (HWND h : inst.apps)
        if (WinIsWindow(0, h)) return h;
    return NULLHANDLE;
}

const Item* ItemFor(const Instance& inst, HWND hwndApp) {
    USHORT id = WinQueryWindowUShort(hwndApp, QWS_ID);
    for (const Item& it : inst.items)
        if (it.idAppWindow == id) return &it;
    return nullptr;
}

HWND Viewer(Instance& inst) {
    if (inst.hwndViewer && WinIsWindow(0, inst.hwndViewer)) return inst.hwndViewer;
    HWND owner = inst.apps.empty() ? NULLHANDLE : inst.apps.front();
    inst.hwndViewer = CreateViewer(inst.doc, inst.title, owner, false);
    return inst.hwndViewer;
}

ULONG DisplayPanel(Instance& inst, uint16_t id) {
    if (!inst.doc->Find(id)) return HMERR_PANEL_NOT_FOUND;
    HWND v = Viewer(inst);
    if (!v) return HMERR_NO_MEMORY;
    return ViewerShowPanel(v, id) ? 0 : HMERR_PANEL_NOT_FOUND;
}

MRESULT EXPENTRY InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Instance* inst = Get(hwnd);
    if (!inst) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case HM_EXT_HELP: {
            HWND app = ActiveApp(*inst);
            if (!app) return MRFROMLONG(HMERR_NO_FRAME_WND_IN_CHAIN);
            const Item* it = ItemFor(*inst, app);
            if (!it) return MRFROMLONG(HMERR_HELPITEM_NOT_FOUND);
            return MRFROMLONG(DisplayPanel(*inst, it->idExtPanel));
        }
        case HM_DISPLAY_HELP: {
            if (LONGFROMMP(mp1) == 0) {
                // Help on using help: the help manager's own panels.
                HWND v = Viewer(*inst);
                if (!v) return MRFROMLONG(HMERR_NO_MEMORY);
                ViewerShowHelpOnHelp(v);
                return 0;
            }
            if (SHORT1FROMMP(mp2) != HM_RESOURCEID) return MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            return MRFROMLONG(DisplayPanel(*inst, uint16_t(SHORT1FROMMP(mp1))));
        }
        case HM_HELP_CONTENTS:
        case HM_HELP_INDEX: {
            HWND v = Viewer(*inst);
            if (!v) return MRFROMLONG(HMERR_NO_MEMORY);
            if (msg == HM_HELP_CONTENTS)
                ViewerShowContents(v);
            else
                ViewerShowIndex(v);
            return 0;
        }
        case HM_KEYS_HELP:
            // Keys are described on the extended help panel.
            return WinSendMsg(hwnd, HM_EXT_HELP, 0, 0);
        case HM_DISMISS_WINDOW:
            if (inst->hwndViewer && WinIsWindowVisible(inst->hwndViewer)) {
                WinSendMsg(WinWindowFromID(inst->hwndViewer, FID_CLIENT), WM_CLOSE, 0, 0);
                return 0;
            }
            return MRFROMLONG(HMERR_HELP_INST_CALLED_INVALID);
        case HM_SET_ACTIVE_WINDOW: inst->hwndActive = HWNDFROMMP(mp1); return MRFROMLONG(TRUE);
        case HM_SET_HELP_LIBRARY_NAME: {
            const char* name = static_cast<const char*>(mp1);
            if (!name) return MRFROMLONG(HMERR_OPEN_LIB_FILE);
            std::string path = FindHelpFile(name);
            if (path.empty()) return MRFROMLONG(HMERR_OPEN_LIB_FILE);
            auto doc = std::make_shared<Document>();
            LoadResult r = LoadFile(path, doc.get());
            if (r != LoadResult::Ok)
                return MRFROMLONG(r == LoadResult::Damaged ? HMERR_INVALID_LIB_FILE : HMERR_READ_LIB_FILE);
            if (inst->hwndViewer) WinDestroyWindow(inst->hwndViewer);
            inst->hwndViewer = NULLHANDLE;
            inst->doc = std::move(doc);
            return 0;
        }
        case WM_DESTROY:
            if (inst->hwndViewer && WinIsWindow(0, inst->hwndViewer)) WinDestroyWindow(inst->hwndViewer);
            Instances().erase(hwnd);
            return 0;
        default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

ULONG Create(PHELPINIT phinit, HWND* phwnd) {
    static bool fRegistered = false;
    if (!fRegistered) {
        if (!WinRegisterClass(0, kInstanceClass, InstanceProc, 0, 0)) return HMERR_NO_MEMORY;
        fRegistered = true;
    }
    auto inst = std::make_unique<Instance>();
    if (!LoadTable(phinit, &inst->items)) return HMERR_HELPTABLE_UNDEFINE;
    if (!phinit->pszHelpLibraryName || !*phinit->pszHelpLibraryName) return HMERR_OPEN_LIB_FILE;
    // The library may be a list of names separated by blanks; the first
    // is the one whose panels the instance shows.
    std::string names = phinit->pszHelpLibraryName;
    std::string first = names.substr(0, names.find(' '));
    std::string path = FindHelpFile(first);
    if (path.empty()) return HMERR_OPEN_LIB_FILE;
    auto doc = std::make_shared<Document>();
    LoadResult r = LoadFile(path, doc.get());
    if (r == LoadResult::Damaged) return HMERR_INVALID_LIB_FILE;
    if (r != LoadResult::Ok) return HMERR_READ_LIB_FILE;
    inst->doc = std::move(doc);
    inst->title =
        phinit->pszHelpWindowTitle && *phinit->pszHelpWindowTitle ? phinit->pszHelpWindowTitle : inst->doc->title;
    HWND hwnd =
        WinCreateWindow(HWND_OBJECT, kInstanceClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 0, nullptr, nullptr);
    if (!hwnd) return HMERR_NO_MEMORY;
    Instances()[hwnd] = std::move(inst);
    *phwnd = hwnd;
    return 0;
}

}  // namespace

std::vector<std::string> HelpPath() {
    std::vector<std::string> dirs;
    std::string boot = Below(pm::drives::BootDriveDir(), {"OS2", "HELP"});
    if (!boot.empty() && IsDir(boot)) dirs.push_back(boot);
    std::string own = ProgramDir();
    if (!own.empty()) dirs.push_back(own);
    dirs.push_back(".");
    return dirs;
}

std::string FindHelpFile(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsFile(name) ? name : std::string();
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
        // A drive form (C:\OS2\HELP\X.HLP, \WEXA\X.INF on the current drive).
        std::string host;
        return pm::drives::HostPath(name, &host) && IsFile(host) ? host : std::string();
    }
    for (const std::string& dir : HelpPath()) {
        std::string p = EntryIn(dir, name);
        if (!p.empty() && IsFile(p)) return p;
    }
    return {};
}

bool MenuItemHelp(HWND hwndMenuOwner, USHORT idItem) {
    for (auto& [hwnd, inst] : Instances()) {
        HWND app = AppOf(*inst, hwndMenuOwner);
        if (!app) continue;
        const Item* it = ItemFor(*inst, app);
        if (!it) return false;
        uint16_t panel = it->idExtPanel;
        for (const auto& [item, p] : it->sub)
            if (item == idItem) panel = p;
        if (panel == it->idExtPanel &&
            std::none_of(it->sub.begin(), it->sub.end(), [&](const auto& e) { return e.first == idItem; })) {
            // The application may answer for an item its subtable lacks.
            WinSendMsg(app, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(1), MPFROM2SHORT(idItem, idItem));
        }
        return DisplayPanel(*inst, panel) == 0;
    }
    return false;
}

bool DialogHelp(HWND hwndDlg, USHORT idFocusItem) {
    for (auto& [hwnd, inst] : Instances()) {
        if (!AppOf(*inst, hwndDlg)) continue;
        // The dialog's own HELPITEM: its subtable may name a panel for the
        // item that has the focus, else its extended help panel.
        const Item* it = ItemFor(*inst, hwndDlg);
        if (!it) return false;
        uint16_t panel = it->idExtPanel;
        for (const auto& [item, p] : it->sub)
            if (idFocusItem && item == idFocusItem) panel = p;
        return DisplayPanel(*inst, panel) == 0;
    }
    return false;
}

}  // namespace pm::help

using namespace pm::help;

extern "C" {

PMAPI HWND WinCreateHelpInstance(HAB, PHELPINIT phinit) {
    if (!phinit) return NULLHANDLE;
    if (phinit->cb < sizeof(HELPINIT)) {
        phinit->ulReturnCode = HMERR_INVALID_INIT_STRUCTURE;
        return NULLHANDLE;
    }
    HWND hwnd = NULLHANDLE;
    phinit->ulReturnCode = Create(phinit, &hwnd);
    return phinit->ulReturnCode ? NULLHANDLE : hwnd;
}

PMAPI BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
    if (!Get(hwndHelpInstance)) return FALSE;
    return WinDestroyWindow(hwndHelpInstance);
}

PMAPI BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    if (!hwndApp || !WinIsWindow(0, hwndApp)) return FALSE;
    if (hwndHelpInstance == NULLHANDLE) {
        // Instance 0 removes the window's association, whichever it was.
        for (auto& [h, inst] : Instances()) {
            inst->apps.erase(std::remove(inst->apps.begin(), inst->apps.end(), hwndApp), inst->apps.end());
            if (inst->hwndActive == hwndApp) inst->hwndActive = NULLHANDLE;
        }
        return TRUE;
    }
    Instance* inst = Get(hwndHelpInstance);
    if (!inst || !FrameOf(hwndApp) || FrameOf(hwndApp) != hwndApp) return FALSE;
    for (auto& [h, other] : Instances())
        other->apps.erase(std::remove(other->apps.begin(), other->apps.end(), hwndApp), other->apps.end());
    inst->apps.push_back(hwndApp);
    return TRUE;
}

PMAPI HWND WinQueryHelpInstance(HWND hwndApp) {
    for (auto& [h, inst] : Instances())
        if (AppOf(*inst, hwndApp)) return h;
    return NULLHANDLE;
}

}  // extern "C"
