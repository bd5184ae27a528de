// WinFileDlg and WinDefFileDlgProc: the layer's standard dialog for choosing
// a file of the host file system. A name field, the current folder, a list
// of folders (".." first) and a list of the files that match the pattern;
// Enter or a double click opens a folder or takes a file. The chosen file's
// absolute host path goes into szFullFile. In save-as mode an existing file
// is replaced only after the user agreed. Texts are German.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "codepage.h"
#include "core.h"
#include "dialogs/dialog_manager.h"
#include "dialogs/filedlg_paths.h"
#include "pm/pmstddlg.h"

namespace pm::filedlg {
namespace {

// The longest text the name field takes: far more than a path may have, so
// that an overlong name is refused with a message rather than cut.
constexpr int kNameFieldLimit = 4 * CCHMAXPATH;

struct State {
    PFILEDLG pfd = nullptr;
    std::string folder;  // absolute host path of the current folder
    std::string pattern;  // files shown
    Listing listing;  // real (host) names, in list order
};

std::unordered_map<HWND, std::unique_ptr<State>>& States() {
    static std::unordered_map<HWND, std::unique_ptr<State>> states;
    return states;
}

// The state made by WinFileDlg for the dialog being created; taken over by
// WinDefFileDlgProc at WM_INITDLG (a stack, as a file dialog may open
// another from its own procedure).
std::vector<std::unique_ptr<State>>& Pending() {
    static std::vector<std::unique_ptr<State>> pending;
    return pending;
}
const pm::core::LiveCount kFileDlgs("filedlg-records", [] { return States().size() + Pending().size(); });

State* Find(HWND hwnd) {
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : it->second.get();
}

std::string Home() {
    const char* h = std::getenv("HOME");
    return (h && *h == '/') ? std::string(h) : std::string("/");
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return buf;
    return Home();
}

// Host names are UTF-8; the windows of the layer show code page 850.
std::string ToScreen(const std::string& utf8) {
    std::string out;
    cp850::FromUtf8(utf8, &out);
    return out;
}
std::string FromScreen(const std::string& cp850) { return cp850::ToUtf8(cp850); }

std::string ItemText(HWND hwnd, ULONG id) {
    HWND h = WinWindowFromID(hwnd, id);
    LONG n = h ? WinQueryWindowTextLength(h) : 0;
    if (n <= 0) return std::string();
    std::string s(size_t(n) + 1, '\0');
    LONG got = WinQueryWindowText(h, n + 1, s.data());
    s.resize(got > 0 ? size_t(got) : 0);
    return s;
}

std::string Caption(HWND hwnd) {
    LONG n = WinQueryWindowTextLength(hwnd);
    std::string s(size_t(n > 0 ? n : 0) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, LONG(s.size()), s.data());
    s.resize(got > 0 ? size_t(got) : 0);
    return s;
}

ULONG Ask(HWND hwnd, const std::string& utf8Text, ULONG fl) {
    return WinMessageBox(HWND_DESKTOP, hwnd, ToScreen(utf8Text).c_str(), Caption(hwnd).c_str(), 0, fl | MB_MOVEABLE);
}

void FillList(HWND hwndList, const std::vector<std::string>& names) {
    WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
    for (const auto& n : names)
        WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(SHORT(LIT_END)), MPFROMP(ToScreen(n).c_str()));
    if (!names.empty()) WinSendMsg(hwndList, LM_SETTOPINDEX, 0, 0);
}

// Shows a folder: the path, its folders and its matching files. A folder
// that cannot be read is refused and the dialog stays where it was.
bool ShowFolder(HWND hwnd, State* st, const std::string& folder, bool fReport) {
    Listing l;
    if (!List(folder, st->pattern, &l)) {
        if (fReport) Ask(hwnd, "Das Verzeichnis " + folder + " kann nicht gelesen werden.", MB_OK | MB_ERROR);
        return false;
    }
    st->folder = folder;
    st->listing = std::move(l);
    WinSetDlgItemText(hwnd, DID_CURDIR_TXT, ToScreen(st->folder).c_str());
    FillList(WinWindowFromID(hwnd, DID_DIRECTORY_LB), st->listing.folders);
    FillList(WinWindowFromID(hwnd, DID_FILES_LB), st->listing.files);
    return true;
}

LONG Selection(HWND hwnd, ULONG idList) {
    return LONG(LONGFROMMR(WinSendDlgItemMsg(hwnd, idList, LM_QUERYSELECTION, MPFROMSHORT(SHORT(LIT_FIRST)), 0)));
}

// The name in the name field, as a host text. A name that was put there
// from the file list stands for the real file even where code page 850
// cannot show it.
std::string TypedName(HWND hwnd, State* st) {
    std::string shown = ItemText(hwnd, DID_FILENAME_ED);
    LONG i = Selection(hwnd, DID_FILES_LB);
    if (i >= 0 && size_t(i) < st->listing.files.size() && ToScreen(st->listing.files[size_t(i)]) == shown)
        return st->listing.files[size_t(i)];
    return FromScreen(shown);
}

void OpenSelectedFolder(HWND hwnd, State* st) {
    LONG i = Selection(hwnd, DID_DIRECTORY_LB);
    if (i < 0 || size_t(i) >= st->listing.folders.size()) return;
    std::string target = Join(st->folder, st->listing.folders[size_t(i)]);
    if (ShowFolder(hwnd, st, target, true)) {
        WinSendDlgItemMsg(hwnd, DID_DIRECTORY_LB, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    }
}

void Finish(HWND hwnd, State* st, const std::string& path) {
    std::memset(st->pfd->szFullFile, 0, sizeof st->pfd->szFullFile);
    std::memcpy(st->pfd->szFullFile, path.data(), path.size());
    st->pfd->lReturn = DID_OK;
    st->pfd->lSRC = FDS_SUCCESSFUL;
    st->pfd->ulFQFCount = 1;
    WinDismissDlg(hwnd, DID_OK);
}

// OK (or Enter in the name field): a pattern filters, a folder is opened,
// a file is taken once the checks pass.
void TakeName(HWND hwnd, State* st) {
    std::string typed = TypedName(hwnd, st);
    Request r = Parse(typed, st->folder, Home());
    if (!r.pattern.empty()) {
        std::string old = st->pattern;
        st->pattern = r.pattern;
        if (!ShowFolder(hwnd, st, r.folder, true)) st->pattern = old;
        return;
    }
    if (r.name.empty()) {
        // Only a folder: the selected one of the list when the field is empty.
        if (typed.find_first_not_of(" \t") == std::string::npos) {
            if (WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, DID_DIRECTORY_LB))
                OpenSelectedFolder(hwnd, st);
            else
                WinAlarm(HWND_DESKTOP, WA_WARNING);  // no name to take
            return;
        }
        if (ShowFolder(hwnd, st, r.folder, true)) WinSetDlgItemText(hwnd, DID_FILENAME_ED, "");
        return;
    }
    std::string path = Join(r.folder, r.name);
    if (IsFolder(path)) {
        if (ShowFolder(hwnd, st, path, true)) WinSetDlgItemText(hwnd, DID_FILENAME_ED, "");
        return;
    }
    if (path.size() >= CCHMAXPATH) {
        Ask(hwnd, "Der Dateiname ist zu lang: ein Pfad hat höchstens " + std::to_string(CCHMAXPATH - 1) + " Zeichen.",
            MB_OK | MB_ERROR);
        return;
    }
    if (!IsFolder(r.folder)) {
        Ask(hwnd, "Das Verzeichnis " + r.folder + " gibt es nicht.", MB_OK | MB_ERROR);
        return;
    }
    if ((st->pfd->fl & FDS_SAVEAS_DIALOG) && Exists(path)) {
        if (Ask(hwnd, "Datei " + path + " existiert bereits. Ersetzen?", MB_YESNO | MB_ICONQUESTION) != MBID_YES)
            return;
    }
    Finish(hwnd, st, path);
}

MRESULT OnInitDlg(HWND hwnd) {
    if (Pending().empty()) return (MRESULT)FALSE;
    std::unique_ptr<State> owned = std::move(Pending().back());
    Pending().pop_back();
    State* st = owned.get();
    States()[hwnd] = std::move(owned);
    // Dialog procedures of the application find the record in the
    // dialog's user word, where the platform keeps it.
    WinSetWindowPtr(hwnd, QWL_USER, st->pfd);

    Request r = Parse(st->pfd->szFullFile, CurrentFolder(), Home());
    st->pattern = r.pattern.empty() ? "*" : r.pattern;
    if (!ShowFolder(hwnd, st, r.folder, false)) {
        // A proposed folder that is not there: start in the current one,
        // keeping the proposed name.
        ShowFolder(hwnd, st, CurrentFolder(), false);
    }
    HWND hwndName = WinWindowFromID(hwnd, DID_FILENAME_ED);
    WinSendMsg(hwndName, EM_SETTEXTLIMIT, MPFROMSHORT(kNameFieldLimit), 0);
    std::string shown = r.name.empty() ? r.pattern : r.name;
    WinSetWindowText(hwndName, ToScreen(shown).c_str());
    WinSendMsg(hwndName, EM_SETSEL, MPFROM2SHORT(0, USHORT(kNameFieldLimit)), 0);
    if (!r.name.empty()) {
        for (size_t i = 0; i < st->listing.files.size(); i++)
            if (st->listing.files[i] == r.name)
                WinSendDlgItemMsg(hwnd, DID_FILES_LB, LM_SELECTITEM, MPFROMSHORT(SHORT(i)), MPFROMSHORT(TRUE));
    }

    if (st->pfd->fl & FDS_CENTER) {
        RECTL rcl;
        WinQueryWindowRect(hwnd, &rcl);
        LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - rcl.xRight) / 2;
        LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - rcl.yTop) / 2;
        WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE);
    } else {
        // The record's position is in pixels, relative to the parent.
        WinSetWindowPos(hwnd, HWND_TOP, st->pfd->x, st->pfd->y, 0, 0, SWP_MOVE);
    }
    WinSetFocus(HWND_DESKTOP, hwndName);
    return (MRESULT)TRUE;
}

MRESULT OnControl(HWND hwnd, State* st, MPARAM mp1) {
    USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
    if (id == DID_DIRECTORY_LB && code == LN_ENTER) {
        OpenSelectedFolder(hwnd, st);
    } else if (id == DID_FILES_LB && code == LN_SELECT) {
        LONG i = Selection(hwnd, DID_FILES_LB);
        if (i >= 0 && size_t(i) < st->listing.files.size())
            WinSetDlgItemText(hwnd, DID_FILENAME_ED, ToScreen(st->listing.files[size_t(i)]).c_str());
    } else if (id == DID_FILES_LB && code == LN_ENTER) {
        TakeName(hwnd, st);
    }
    return (MRESULT)0;
}

// ---- The dialog's template --------------------------------------------------

res::DialogItemTemplate Item(const char* cls, ULONG id, int x, int y, int cx, int cy, ULONG style,
                             const std::string& text = std::string()) {
    res::DialogItemTemplate t;
    t.className = cls;
    t.id = id;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    t.style = WS_VISIBLE | style;
    t.text = text;
    return t;
}

res::DialogTemplate BuildTemplate(const FILEDLG& fd) {
    bool fSave = (fd.fl & FDS_SAVEAS_DIALOG) != 0;
    res::DialogTemplate t;
    t.flCreateFlags = FCF_TITLEBAR | FCF_DLGBORDER;
    res::DialogItemTemplate& fr = t.frame;
    fr.className = "#1";
    fr.id = DID_FILE_DIALOG;
    fr.text = fd.pszTitle ? fd.pszTitle : (fSave ? "Sichern unter" : "\231ffnen");  // "Öffnen"
    fr.style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
    fr.cx = 260;
    fr.cy = 190;
    // Positions in dialog units of the system font.
    fr.children.push_back(
        Item("#5", DID_FILENAME_TXT, 6, 166, 120, 8, SS_TEXT | DT_LEFT | DT_MNEMONIC | WS_GROUP, "Datei~name:"));
    fr.children.push_back(Item("#6", DID_FILENAME_ED, 8, 154, 244, 8, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP));
    fr.children.push_back(Item("#5", DID_CURDIR_TXT, 6, 140, 248, 8, SS_TEXT | DT_LEFT | WS_GROUP));
    fr.children.push_back(
        Item("#5", DID_DIRECTORY_TXT, 6, 128, 120, 8, SS_TEXT | DT_LEFT | DT_MNEMONIC | WS_GROUP, "~Verzeichnisse:"));
    fr.children.push_back(Item("#7", DID_DIRECTORY_LB, 6, 28, 120, 98, WS_TABSTOP));
    ULONG flFiles = WS_TABSTOP | ((fSave && !(fd.fl & FDS_ENABLEFILELB)) ? WS_DISABLED : 0);
    fr.children.push_back(
        Item("#5", DID_FILES_TXT, 134, 128, 120, 8, SS_TEXT | DT_LEFT | DT_MNEMONIC | WS_GROUP, "~Dateien:"));
    fr.children.push_back(Item("#7", DID_FILES_LB, 134, 28, 120, 98, flFiles));
    std::string ok = (fd.pszOKButton && *fd.pszOKButton) ? fd.pszOKButton : "OK";
    fr.children.push_back(Item("#3", DID_OK, 6, 6, 56, 14, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, ok));
    fr.children.push_back(Item("#3", DID_CANCEL, 68, 6, 56, 14, BS_PUSHBUTTON | WS_TABSTOP, "Abbruch"));
    if (fd.fl & FDS_HELPBUTTON)
        fr.children.push_back(Item("#3", DID_HELP_PB, 130, 6, 56, 14, BS_PUSHBUTTON | BS_HELP | WS_TABSTOP, "Hilfe"));
    return t;
}

}  // namespace
}  // namespace pm::filedlg

using namespace pm;

PMAPI MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    filedlg::State* st = filedlg::Find(hwnd);
    switch (msg) {
        case WM_INITDLG: return filedlg::OnInitDlg(hwnd);
        case WM_DESTROY: filedlg::States().erase(hwnd); return WinDefDlgProc(hwnd, msg, mp1, mp2);
        case WM_CONTROL:
            if (st) return filedlg::OnControl(hwnd, st, mp1);
            break;
        case WM_CHAR: {
            // A list box answers Enter with LN_ENTER itself and passes the
            // key on: it must not also press OK.
            USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
            if (st && (fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP) && (vk == VK_ENTER || vk == VK_NEWLINE)) {
                HWND f = WinQueryFocus(HWND_DESKTOP);
                if (f == WinWindowFromID(hwnd, DID_DIRECTORY_LB) || f == WinWindowFromID(hwnd, DID_FILES_LB))
                    return (MRESULT)TRUE;
            }
            break;
        }
        case WM_COMMAND:
            if (!st) break;
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK: filedlg::TakeName(hwnd, st); return (MRESULT)0;
                case DID_CANCEL:
                    st->pfd->lReturn = DID_CANCEL;
                    st->pfd->lSRC = FDS_SUCCESSFUL;
                    WinDismissDlg(hwnd, DID_CANCEL);
                    return (MRESULT)0;
                default: return (MRESULT)0;
            }
        default: break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

PMAPI HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
    if (!pfild) return NULLHANDLE;
    if (pfild->cbSize < offsetof(FILEDLG, szFullFile) + sizeof pfild->szFullFile) return NULLHANDLE;
    pfild->lReturn = 0;
    if (!std::memchr(pfild->szFullFile, '\0', sizeof pfild->szFullFile)) {
        pfild->lSRC = FDS_ERR_INVALID_PATHFILE;  // a proposed name without its zero
        return NULLHANDLE;
    }
    res::DialogTemplate tmpl;
    if (pfild->fl & FDS_CUSTOM) {
        if (!res::LoadDialogTemplate(pfild->hMod, pfild->usDlgId, &tmpl)) {
            pfild->lSRC = FDS_ERR_INVALID_DIALOG;
            return NULLHANDLE;
        }
    } else {
        tmpl = filedlg::BuildTemplate(*pfild);
    }
    auto st = std::make_unique<filedlg::State>();
    st->pfd = pfild;
    filedlg::Pending().push_back(std::move(st));
    size_t depth = filedlg::Pending().size();
    PFNWP pfn = pfild->pfnDlgProc ? pfild->pfnDlgProc : WinDefFileDlgProc;
    HWND hwndDlg = NULLHANDLE;
    ULONG result = dlg::DialogBox(hwndParent, hwndOwner, tmpl, dlg::Units::kDialog, pfn, pfild, &hwndDlg);
    // A procedure that never let WM_INITDLG reach WinDefFileDlgProc leaves
    // its state behind.
    if (filedlg::Pending().size() == depth) filedlg::Pending().pop_back();
    if (result == DID_ERROR || hwndDlg == NULLHANDLE) {
        pfild->lSRC = FDS_ERR_INVALID_DIALOG;
        return NULLHANDLE;
    }
    if (pfild->lReturn == 0) pfild->lReturn = LONG(result);
    // The dialog is gone; the handle it had stands for success.
    return hwndDlg;
}
