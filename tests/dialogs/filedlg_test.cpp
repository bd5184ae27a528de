// The file dialog on a temporary folder: navigation by keyboard and mouse,
// choosing, cancelling, patterns, proposed names, replacing in save-as mode
// and overlong names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>

#include "dialogs/filedlg_paths.h"
#include "core.h"
#include "dlg_support.h"
#include "testing.h"

using namespace dlgtest;

namespace {

// A folder with a.txt, b.TXT, c.log, Übung.txt and sub/inner.txt; the
// process works in it while the test runs.
class FileDialog : public ::testing::Test {
protected:
    // Notes the old working folder before changing to the new one, so that TearDown can go back.
    // The tests depend on the change: relative names such as "sub/inner.txt" are resolved against
    // the current folder, and the expected paths are built from dir_.
    void SetUp() override {
        OwnerFrame();
        std::string templ = std::string(::testing::TempDir()) + "/filedlgXXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // The folder as the dialog sees it (no links resolved by it, but
        // the temporary folder may itself lie behind one).
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        dir_ = cwd;
        // The last name is split after its second hex escape because such an escape takes in every
        // hex digit that follows, and the b of "bung" is one.
        for (const char* f : {"a.txt", "b.TXT", "c.log",
                              "\xc3\x9c"
                              "bung.txt"})
            Write(dir_ + "/" + f, "x");
        mkdir((dir_ + "/sub").c_str(), 0755);
        Write(dir_ + "/sub/inner.txt", "y");
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion; a string still empty then
        // means that there is no folder to return to or to delete. The process leaves the folder
        // before it is removed.
        if (!oldCwd_.empty()) {
            EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        }
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
    }
    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

    // Builds a record in which every field not set here is zero, so a test changes just what it is
    // about. fullFile must fit szFullFile with its closing zero, as strcpy does not check the
    // length.
    FILEDLG Record(ULONG fl, const char* fullFile) {
        FILEDLG fd;
        std::memset(&fd, 0, sizeof fd);
        fd.cbSize = sizeof fd;
        fd.fl = fl;
        fd.pszTitle = const_cast<PSZ>("Datei w\204hlen");
        fd.pszOKButton = const_cast<PSZ>("Nehmen");
        std::strcpy(fd.szFullFile, fullFile);
        return fd;
    }
    // Runs the dialog with the steps; *pHwnd gets WinFileDlg's result.
    ModalRun Run(FILEDLG* fd, const std::string& steps, const std::function<void()>& probe = nullptr,
                 HWND* pHwnd = nullptr) {
        // Stays 0 when the call never ran or never returned. The call itself reports only 0 or 1
        // through RunModal; a test that wants the handle gets it by pHwnd.
        HWND h = 0;
        ModalRun r = RunModal(
            [&] {
                h = WinFileDlg(HWND_DESKTOP, OwnerClient(), fd);
                return ULONG(h != 0);
            },
            steps, probe);
        if (pHwnd) *pHwnd = h;
        return r;
    }
    std::string dir_, oldCwd_;
};

// The texts of a list box of the dialog now active.
std::vector<std::string> ListItems(ULONG id) {
    HWND lb = WinWindowFromID(WinQueryActiveWindow(HWND_DESKTOP), id);
    std::vector<std::string> v;
    LONG n = LONG(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)));
    for (LONG i = 0; i < n; i++) {
        // Emptied for each item, so a query that writes nothing yields an empty string and not the
        // text of the item before.
        char buf[300] = "";
        // Index and buffer size share one parameter, 16 bits each, so the index has to fit a
        // SHORT.
        WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROM2SHORT(SHORT(i), sizeof buf), MPFROMP(buf));
        v.push_back(buf);
    }
    return v;
}

// Like ListItems, this reads from the active window and works only while the dialog is open.
std::string ActiveItemText(ULONG id) {
    char buf[1200] = "";
    WinQueryDlgItemText(WinQueryActiveWindow(HWND_DESKTOP), id, sizeof buf, buf);
    return buf;
}

TEST_F(FileDialog, ShowsFoldersFilesAndItsTextsCentred) {
    struct Case {
        const char* fullFile;
        std::vector<std::string> files;
    } cases[] = {
        {"*.*", {"a.txt", "b.TXT", "c.log", "\232bung.txt"}},  // code page 850 on screen
        {"*.txt", {"a.txt", "b.TXT", "\232bung.txt"}},
        {"?.log", {"c.log"}},
        {"", {"a.txt", "b.TXT", "c.log", "\232bung.txt"}},
    };
    for (const Case& c : cases) {
        FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_CENTER, c.fullFile);
        std::vector<std::string> files, folders;
        std::string title, ok, cancel, folder, name;
        SWP swp{};
        // Starts as true, the opposite of what is expected, so the check fails if the probe never
        // ran.
        bool fOwnerEnabled = true;
        // The wait gives the probe its timer tick before Escape closes the dialog. Everything is
        // copied into locals, because the windows are gone by the time Run returns.
        ModalRun run = Run(&fd, "wait 100\nkey Escape\n", [&] {
            HWND h = WinQueryActiveWindow(HWND_DESKTOP);
            files = ListItems(DID_FILES_LB);
            folders = ListItems(DID_DIRECTORY_LB);
            char buf[200];
            WinQueryWindowText(h, sizeof buf, buf);
            title = buf;
            ok = ActiveItemText(DID_OK);
            cancel = ActiveItemText(DID_CANCEL);
            folder = ActiveItemText(DID_CURDIR_TXT);
            name = ActiveItemText(DID_FILENAME_ED);
            WinQueryWindowPos(h, &swp);
            fOwnerEnabled = WinIsWindowEnabled(OwnerFrame());
        });
        EXPECT_EQ(run.scriptStatus, 0) << run.error;
        EXPECT_EQ(files, c.files) << c.fullFile;
        // The pattern applies to files alone: "sub" is expected with "?.log" as well.
        EXPECT_EQ(folders, (std::vector<std::string>{"..", "sub"}));
        EXPECT_EQ(title, "Datei w\204hlen");
        EXPECT_EQ(ok, "Nehmen");
        EXPECT_EQ(cancel, "Abbruch");
        EXPECT_EQ(folder, dir_);
        EXPECT_EQ(name, c.fullFile);
        EXPECT_EQ(swp.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2);
        EXPECT_EQ(swp.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2);
        EXPECT_FALSE(fOwnerEnabled);
        EXPECT_EQ(fd.lReturn, DID_CANCEL);
        EXPECT_STREQ(fd.szFullFile, c.fullFile);  // cancelling leaves the field alone
    }
}

TEST_F(FileDialog, WithoutCenterItStandsWhereTheRecordSays) {
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "*.*");
    // Two different values, neither of them zero, so swapped or ignored coordinates would show.
    fd.x = 30;
    fd.y = 20;
    SWP swp{};
    ModalRun run =
        Run(&fd, "wait 100\nkey Escape\n", [&] { WinQueryWindowPos(WinQueryActiveWindow(HWND_DESKTOP), &swp); });
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 20);
}

TEST_F(FileDialog, KeyboardOpensAFolderAndTakesAFile) {
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_CENTER, "*.*");
    std::string folderInSub;
    HWND hwnd = 0;
    // Tab to the folders, "s" selects "sub", Enter opens it; Tab to the
    // files, "i" selects inner.txt, Enter takes it.
    ModalRun run = Run(
        &fd, "key Tab\nkey s\nkey Enter\nwait 100\nkey Tab\nkey i\nkey Enter\n",
        [&] { folderInSub = ActiveItemText(DID_CURDIR_TXT); }, &hwnd);
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_NE(hwnd, 0u);
    EXPECT_EQ(folderInSub, dir_ + "/sub");
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), dir_ + "/sub/inner.txt");
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

TEST_F(FileDialog, TypedNamesAndProposedNames) {
    struct Case {
        ULONG fl;
        std::string fullFile;  // the proposed name
        std::string steps;
        LONG lReturn;
        std::string chosen;  // szFullFile afterwards
    } cases[] = {
        {FDS_SAVEAS_DIALOG, "", "type neu.txt\nkey Enter\n", DID_OK, dir_ + "/neu.txt"},
        {FDS_OPEN_DIALOG, "*.*", "type sub/inner.txt\nkey Enter\n", DID_OK, dir_ + "/sub/inner.txt"},
        // A folder typed into the field is opened, then a name taken there.
        {FDS_OPEN_DIALOG, "*.*", "type sub\nkey Enter\ntype inner.txt\nkey Enter\n", DID_OK, dir_ + "/sub/inner.txt"},
        {FDS_OPEN_DIALOG, "*.*", "type ../" + dir_.substr(dir_.rfind('/') + 1) + "/c.log\nkey Enter\n", DID_OK,
         dir_ + "/c.log"},
        // A proposed name relative to the current folder, and an absolute one.
        {FDS_OPEN_DIALOG, "sub/inner.txt", "key Enter\n", DID_OK, dir_ + "/sub/inner.txt"},
        {FDS_SAVEAS_DIALOG, dir_ + "/sub/neu.txt", "key Enter\n", DID_OK, dir_ + "/sub/neu.txt"},
        // A proposed folder that is not there: the current one, with the name kept.
        {FDS_SAVEAS_DIALOG, dir_ + "/nix/neu.txt", "key Enter\n", DID_OK, dir_ + "/neu.txt"},
        // Umlauts are typed in code page 850 and come back as the host's UTF-8.
        {FDS_OPEN_DIALOG, "*.*", "type Übung.txt\nkey Enter\n", DID_OK,
         dir_ + "/\xc3\x9c"
                "bung.txt"},
        // The labels' mnemonics reach the lists and the name field.
        {FDS_OPEN_DIALOG, "", "key alt+v\nkey s\nkey Enter\nkey alt+d\nkey i\nkey Enter\n", DID_OK,
         dir_ + "/sub/inner.txt"},
        {FDS_OPEN_DIALOG, "", "key alt+v\nkey s\nkey Enter\nkey alt+n\ntype inner.txt\nkey Enter\n", DID_OK,
         dir_ + "/sub/inner.txt"},
        // A pattern filters instead of choosing.
        {FDS_OPEN_DIALOG, "*.*", "type *.log\nkey Enter\nkey Escape\n", DID_CANCEL, "*.*"},
        {FDS_SAVEAS_DIALOG, "x.txt", "key Escape\n", DID_CANCEL, "x.txt"},
        // A folder that is not there is refused with a message.
        {FDS_SAVEAS_DIALOG, "",
         "type nix/neu.txt\nkey Enter\nexpect-window Das Verzeichnis " + dir_ +
             "/nix gibt es nicht.\nkey Enter\nkey Escape\n",
         DID_CANCEL, ""},
    };
    // The scripts type over a proposed "*.*" without clearing it, so the dialog must have the
    // field's text selected, also after a folder was opened. The cases share one folder and the
    // dialog must only return names: had the first case created neu.txt, the later one that falls
    // back to that name would meet the question about replacing.
    for (const Case& c : cases) {
        FILEDLG fd = Record(c.fl, c.fullFile.c_str());
        ModalRun run = Run(&fd, c.steps);
        EXPECT_EQ(run.scriptStatus, 0) << c.steps << run.error;
        EXPECT_EQ(fd.lReturn, c.lReturn) << c.steps;
        // Compared after a cancel too, where the field must still hold the proposed text and not
        // the pattern or name typed since.
        EXPECT_EQ(std::string(fd.szFullFile), c.chosen) << c.steps;
    }
}

TEST_F(FileDialog, OkWithoutANameSoundsTheAlarmAndStays) {
    FILEDLG fd = Record(FDS_SAVEAS_DIALOG, "");
    // The count runs on through the whole program, so only the difference to this value says
    // anything. The -1 below fails the test if the probe never ran.
    int alarmsBefore = pm::core::AlarmCount();
    int alarmsDuring = -1;
    ModalRun run = Run(&fd, "key Enter\nwait 100\nkey Escape\n", [&] { alarmsDuring = pm::core::AlarmCount(); });
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(alarmsDuring, alarmsBefore + 1);
    // That Escape could still cancel shows that Enter on the empty name had not closed the dialog.
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

TEST_F(FileDialog, ProposedNamePreselectsItsFolderAndFile) {
    FILEDLG fd = Record(FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB, "sub/inner.txt");
    std::string folder, name;
    std::vector<std::string> files;
    // No valid list index, so a probe that never ran cannot pass for a selected first item.
    LONG sel = -5;
    ModalRun run = Run(&fd, "wait 100\nkey Escape\n", [&] {
        folder = ActiveItemText(DID_CURDIR_TXT);
        name = ActiveItemText(DID_FILENAME_ED);
        files = ListItems(DID_FILES_LB);
        sel = LONG(LONGFROMMR(WinSendDlgItemMsg(WinQueryActiveWindow(HWND_DESKTOP), DID_FILES_LB, LM_QUERYSELECTION,
                                                MPFROMSHORT(SHORT(LIT_FIRST)), 0)));
    });
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(folder, dir_ + "/sub");
    EXPECT_EQ(name, "inner.txt");
    // The proposed text holds a name and no pattern, so the list shows all of "sub". Its one file
    // is the proposed one, which makes index 0 the expected selection.
    EXPECT_EQ(files, std::vector<std::string>{"inner.txt"});
    EXPECT_EQ(sel, 0);
}

TEST_F(FileDialog, SaveAsAsksBeforeReplacing) {
    struct Case {
        const char* answer;
        LONG lReturn;
        bool fChosen;
    } cases[] = {
        {"key y\n", DID_OK, true},
        {"key j\n", DID_OK, true},
        {"click-id 6\n", DID_OK, true},
        {"key n\nkey Escape\n", DID_CANCEL, false},
        {"key Escape\nkey n\nkey Escape\n", DID_CANCEL, false},
    };
    // Both y and j accept. Escape leaves the question open, so that case answers n afterwards;
    // each refusal returns to the file dialog, which needs an Escape of its own.
    for (const Case& c : cases) {
        std::string path = dir_ + "/a.txt";
        FILEDLG fd = Record(FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB | FDS_CENTER, path.c_str());
        ModalRun run =
            Run(&fd, "key Enter\nexpect-window Datei " + path + " existiert bereits. Ersetzen?\n" + c.answer);
        EXPECT_EQ(run.scriptStatus, 0) << c.answer << run.error;
        EXPECT_EQ(fd.lReturn, c.lReturn) << c.answer;
        // The path is the same whether it was chosen or left alone, so lReturn is what tells the
        // two outcomes apart.
        EXPECT_EQ(std::string(fd.szFullFile), path) << c.answer;  // chosen, or left as proposed
    }
    // Open mode never asks.
    FILEDLG fd = Record(FDS_OPEN_DIALOG, (dir_ + "/a.txt").c_str());
    // The script has no key left after Enter, so a question here would find no answer and the run
    // would not end with DID_OK.
    ModalRun run = Run(&fd, "key Enter\n");
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(fd.lReturn, DID_OK);
}

TEST_F(FileDialog, NamesThatDoNotFitThePathFieldAreRefused) {
    // The path field holds CCHMAXPATH bytes with the zero: 259 fit, 260 not.
    size_t room = CCHMAXPATH - 1 - (dir_.size() + 1);
    ASSERT_GT(room, 10u) << "temporary folder too deep for this test";
    struct Case {
        size_t cchName;
        bool fTaken;
    } cases[] = {{room, true}, {room + 1, false}, {300, false}, {1000, false}};
    for (const Case& c : cases) {
        std::string name(c.cchName, 'n');
        FILEDLG fd = Record(FDS_SAVEAS_DIALOG, "");
        std::string steps = "type " + name + "\nkey Enter\n";
        // Enter closes the message and Escape the dialog behind it, so the refusal must leave the
        // dialog open.
        if (!c.fTaken)
            steps +=
                "expect-window Der Dateiname ist zu lang: ein Pfad hat höchstens 259 Zeichen.\nkey Enter\n"
                "key Escape\n";
        ModalRun run = Run(&fd, steps);
        EXPECT_EQ(run.scriptStatus, 0) << c.cchName << run.error;
        EXPECT_EQ(fd.lReturn, c.fTaken ? DID_OK : DID_CANCEL) << c.cchName;
        if (c.fTaken) {
            EXPECT_EQ(std::string(fd.szFullFile), dir_ + "/" + name);
        } else {
            // A refused name must not be copied in part: the field stays as empty as it was
            // proposed.
            EXPECT_STREQ(fd.szFullFile, "");
        }
    }
}

TEST_F(FileDialog, DoubleClicksOpenAFolderAndTakeAFile) {
    // Where the first item of each list lies: measured in a first run.
    POINTL ptFolder{}, ptFile{};
    // This run must use the same FDS_CENTER as the second one, so that the dialog stands at the
    // same place and the measured points still hold.
    FILEDLG probeFd = Record(FDS_OPEN_DIALOG | FDS_CENTER, "*.*");
    Run(&probeFd, "wait 100\nkey Escape\n", [&] {
        HWND h = WinQueryActiveWindow(HWND_DESKTOP);
        for (auto [id, pt] : {std::pair<ULONG, POINTL*>{DID_DIRECTORY_LB, &ptFolder}, {DID_FILES_LB, &ptFile}}) {
            SWP swp;
            WinQueryWindowPos(WinWindowFromID(h, id), &swp);
            // Window coordinates count upwards from the bottom, so y + cy is the top edge and 6
            // less lies in the first row. A list at y 40 with height 100 gives 134.
            POINTL p{swp.x + 12, swp.y + swp.cy - 6};
            // The position of a list is relative to the dialog, while the mouse steps take screen
            // coordinates.
            WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
            *pt = p;
        }
    });
    // Still zero if the probe did not run or the list was not measured; the clicks below would
    // then go astray.
    ASSERT_NE(ptFolder.x, 0);
    auto dbl = [](POINTL p) { return "mouse dblclick 1 " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n"; };

    // ".." is the first folder: a double click goes up; "a.txt" is the
    // first file: a double click takes it.
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_CENTER, "sub/*.*");
    std::string after;
    // The wait stands between the two double clicks, so the probe sees the folder after going up
    // and before the file is taken.
    ModalRun run =
        Run(&fd, dbl(ptFolder) + "wait 100\n" + dbl(ptFile), [&] { after = ActiveItemText(DID_CURDIR_TXT); });
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(after, dir_);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), dir_ + "/a.txt");
}

// Written by CustomFileProc and reset by the test before its run, so that nothing is left over
// from an earlier one.
PFILEDLG g_pfdSeen = nullptr;
int g_cCustomInit = 0;
// Hands every message to the default procedure first and returns its result, so the dialog behaves
// as it does without an application procedure. On WM_INITDLG it also notes the record, which
// arrives in mp2.
MRESULT EXPENTRY CustomFileProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT mr = WinDefFileDlgProc(hwnd, msg, mp1, mp2);
    if (msg == WM_INITDLG) {
        g_cCustomInit++;
        g_pfdSeen = static_cast<PFILEDLG>(PVOIDFROMMP(mp2));
    }
    return mr;
}

TEST_F(FileDialog, ApplicationProcedureSeesTheRecord) {
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "*.*");
    fd.pfnDlgProc = CustomFileProc;
    g_pfdSeen = nullptr;
    g_cCustomInit = 0;
    ModalRun run = Run(&fd, "type a.txt\nkey Enter\n");
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(g_cCustomInit, 1);
    // The addresses are compared: the procedure must get the caller's own record and not a copy,
    // or its changes would not reach the caller.
    EXPECT_EQ(g_pfdSeen, &fd);
    EXPECT_EQ(std::string(fd.szFullFile), dir_ + "/a.txt");
}

TEST_F(FileDialog, BadRecordsAreRefused) {
    // These calls bypass RunModal, as a bad record must be refused before any dialog waits for
    // input; there are no script steps here to answer one.
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, OwnerClient(), nullptr), 0u);
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "*.*");
    fd.cbSize = 8;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, OwnerClient(), &fd), 0u);
    fd = Record(FDS_OPEN_DIALOG, "");
    // With the array filled to its last byte, the search for the closing zero must stop at the
    // size of the field.
    std::memset(fd.szFullFile, 'x', sizeof fd.szFullFile);  // no zero anywhere
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, OwnerClient(), &fd), 0u);
    EXPECT_EQ(fd.lSRC, FDS_ERR_INVALID_PATHFILE);
    fd = Record(FDS_OPEN_DIALOG | FDS_CUSTOM, "");
    fd.usDlgId = 999;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, OwnerClient(), &fd), 0u);
    EXPECT_EQ(fd.lSRC, FDS_ERR_INVALID_DIALOG);
    // A refused call must not leave the owner disabled, or the tests that follow would work with a
    // dead window.
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

TEST_F(FileDialog, ListingSortsAndFollowsLinksToFolders) {
    ASSERT_EQ(symlink((dir_ + "/sub").c_str(), (dir_ + "/Verweis").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/a.txt").c_str(), (dir_ + "/zeiger.txt").c_str()), 0);
    // The target does not exist. Such a link is still listed, among the files.
    ASSERT_EQ(symlink((dir_ + "/fehlt").c_str(), (dir_ + "/kaputt.txt").c_str()), 0);
    pm::filedlg::Listing l;
    ASSERT_TRUE(pm::filedlg::List(dir_, "*.txt", &l));
    // "Verweis" is a link to a folder and counts as one, although it does not match the pattern.
    // Capitals are ignored in sorting: by plain byte order it would come before "sub".
    EXPECT_EQ(l.folders, (std::vector<std::string>{"..", "sub", "Verweis"}));
    // The umlaut sorts behind z, as the first byte of its UTF-8 form is greater than any ASCII
    // letter.
    EXPECT_EQ(l.files, (std::vector<std::string>{"a.txt", "b.TXT", "kaputt.txt", "zeiger.txt",
                                                 "\xc3\x9c"
                                                 "bung.txt"}));
}

// ---- The host side alone -----------------------------------------------------

TEST(FileDialogPaths, ParseReadsFolderPatternAndName) {
    using pm::filedlg::Parse;
    struct Case {
        const char* text;
        const char* folder;
        const char* pattern;
        const char* name;
    } cases[] = {
        {"", "/b/c", "", ""},
        {"*.*", "/b/c", "*.*", ""},
        {"  x.txt  ", "/b/c", "", "x.txt"},
        {"d/x.txt", "/b/c/d", "", "x.txt"},
        {"../x.txt", "/b", "", "x.txt"},
        {"/etc/*.conf", "/etc", "*.conf", ""},
        {"/etc/", "/etc", "", ""},
        {"/", "/", "", ""},
        {"..", "/b", "", ""},
        {".", "/b/c", "", ""},
        {"~/notiz", "/home/u", "", "notiz"},
        {"~", "/home/u", "", ""},
        {"a//b/./c.txt", "/b/c/a/b", "", "c.txt"},
        {"/../../x", "/", "", "x"},
    };
    // The last part of the text becomes the pattern if it has a wildcard, else the name; after a
    // final slash, or when it is "." or "..", both stay empty. In "a//b/./c.txt" the empty part
    // and the dot drop out, giving /b/c/a/b and c.txt. Going up from the root stays at the root.
    for (const Case& c : cases) {
        // The current and the home folder are passed in, so the results do not depend on where or
        // by whom the test is run.
        auto r = Parse(c.text, "/b/c", "/home/u");
        EXPECT_EQ(r.folder, c.folder) << c.text;
        EXPECT_EQ(r.pattern, c.pattern) << c.text;
        EXPECT_EQ(r.name, c.name) << c.text;
    }
}

TEST(FileDialogPaths, MatchIsWildcardAndCaseBlind) {
    using pm::filedlg::Match;
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},    {"*.*", "a.b", true},          {"*", "x", true},
        {"*.txt", "a.TXT", true},   {"*.txt", "a.txt.bak", false}, {"?.log", "c.log", true},
        {"?.log", "cc.log", false}, {"a*b", "ab", true},           {"a*b", "axxb", true},
        {"a*b", "axxc", false},     {"*a*", "bab", true},          {"x", "X", true},
        {"x?", "x", false},
    };
    // "*.*" takes README although it has no dot, so it stands for all names. A star may match
    // nothing, as "a*b" does with "ab", but a question mark needs one character: "x?" refuses "x".
    for (const Case& c : cases) EXPECT_EQ(Match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileDialogPaths, ListingOfAMissingFolderFails) {
    pm::filedlg::Listing l;
    EXPECT_FALSE(pm::filedlg::List("/nonexistent-folder-of-the-file-dialog-test", "*", &l));
    ASSERT_TRUE(pm::filedlg::List("/", "*", &l));
    // The test for an empty list comes first because front() on an empty vector is undefined.
    EXPECT_TRUE(l.folders.empty() || l.folders.front() != "..");  // no way up from the root
}

}  // namespace
