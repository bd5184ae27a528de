// view: the PM layer's viewer for manuals and help files.
//   view NAME
// NAME is a host path, a drive form (C:\WEXA\WEXA.INF) or a file name that
// is looked up along the help path; letter case does not matter. The
// viewer opens at the first panel. A name that is missing or a file that is
// damaged is reported in a message box; the program then ends with status 1.
#include <memory>
#include <string>

#include "codepage.h"
#include "helpfile.h"
#include "helpmgr.h"
#include "helpviewer.h"
#include "pm/pm.h"

namespace {

std::string Cp(const std::string& utf8) {
    std::string s;
    pm::cp850::FromUtf8(utf8, &s);
    return s;
}

int Fail(const std::string& utf8Text) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, Cp(utf8Text).c_str(), "Handbuch", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    return 1;
}

int Run(HAB hab, int argc, char** argv) {
    if (argc < 2 || !*argv[1])
        return Fail("Bitte geben Sie beim Aufruf den Namen eines Handbuchs an, zum Beispiel: view WEXA.INF");
    std::string name = argv[1];
    std::string path = pm::help::FindHelpFile(name);
    if (path.empty()) return Fail("Das Handbuch \"" + name + "\" wurde nicht gefunden.");
    auto doc = std::make_shared<pm::help::Document>();
    pm::help::LoadResult r = pm::help::LoadFile(path, doc.get());
    if (r == pm::help::LoadResult::Damaged)
        return Fail("Die Datei \"" + name + "\" ist beschädigt oder kein Handbuch und kann nicht angezeigt werden.");
    if (r != pm::help::LoadResult::Ok) return Fail("Die Datei \"" + name + "\" kann nicht gelesen werden.");
    HWND hwndFrame = pm::help::CreateViewer(doc, doc->title, NULLHANDLE, true);
    if (!hwndFrame) return Fail("Das Fenster des Handbuchs kann nicht erzeugt werden.");
    pm::help::ViewerShowPanel(hwndFrame, doc->panels.front().id);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(hwndFrame);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    int rc = Run(hab, argc, argv);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}
