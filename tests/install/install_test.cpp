// The installer as a user runs it: started in a folder holding the
// installation set, headless through PM_SCRIPT, with PM_ROOT as the place of
// the drives, the desktop objects and the launchers. Checked: the dialogs in
// the dump, their faces by pixels, the files on the drives byte for byte,
// the objects' setup strings, and the installed editor started through its
// launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_wexa.h"
#include "shot.h"

namespace fs = std::filesystem;
using namespace wexatest;

namespace {

const char* const kSet[] = {"WEXA.EXE",    "PRINT.EXE",   "WEXA.INF",   "WEXA.hlp",
                            "WEXA109.DLL", "Install.txt", "INSTALL.EXE"};

// The installation set in `folder`, from the build's dist folder; members
// the build does not make yet stand in as small files.
void PrepareSet(const std::string& folder) {
    fs::create_directories(folder);
    for (const char* name : kSet) {
        fs::path from = fs::path(PM_DIST) / name;
        if (fs::exists(from))
            fs::copy_file(from, fs::path(folder) / name, fs::copy_options::overwrite_existing);
        else
            WriteFile(folder + "/" + name, std::string("stand-in for ") + name + "\n");
    }
}

WexaRun Install(const TempDir& dir, const std::string& script, const std::string& setFolder,
                const std::vector<std::string>& env = {}) {
    return RunProgram(setFolder + "/INSTALL.EXE", dir, script, {}, env, setFolder);
}

std::string Drive(const TempDir& dir, const std::string& rest) { return dir.File("C/" + rest); }

// The fields of the stored objects: one map a file.
std::vector<std::map<std::string, std::string>> Objects(const TempDir& dir) {
    std::vector<std::map<std::string, std::string>> out;
    if (!fs::is_directory(dir.File("wps"))) return out;
    for (const auto& e : fs::directory_iterator(dir.File("wps"))) {
        std::map<std::string, std::string> o;
        std::istringstream in(ReadFile(e.path().string()));
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos && line.rfind("setup.", 0) != 0) o[line.substr(0, eq)] = line.substr(eq + 1);
        }
        out.push_back(o);
    }
    return out;
}

// The Exec key of a desktop entry as the program and its arguments: the
// string value's escapes undone, then the quoting.
std::vector<std::string> ExecArgs(const std::string& entry) {
    std::smatch m;
    std::vector<std::string> args;
    if (!std::regex_search(entry, m, std::regex("\nExec=([^\n]*)"))) return args;
    std::string value, v = m[1];
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            value += v[i];
        }
    }
    std::string cur;
    bool inQuote = false, any = false;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < value.size())
                cur += value[++i];
            else if (c == '"')
                inQuote = false;
            else
                cur += c;
        } else if (c == '"') {
            inQuote = any = true;
        } else if (c == ' ') {
            if (any || !cur.empty()) args.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty()) args.push_back(cur);
    // Field codes as a launcher reads them: a doubled percent sign is one,
    // one before a letter is a field code (%f), any other is dropped.
    for (std::string& a : args) {
        std::string out;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != '%') {
                out += a[i];
            } else if (i + 1 < a.size() && a[i + 1] == '%') {
                out += a[++i];
            } else if (i + 1 < a.size() && isalpha(static_cast<unsigned char>(a[i + 1]))) {
                out += a[i];
            }
        }
        a = out;
    }
    return args;
}

std::string WithoutHeader(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }

TEST(Installer, InstallsTheSetWithItsObjectsAndLaunchers) {
    TempDir dir;
    const std::string set = dir.File("set");
    PrepareSet(set);
    auto d = [&dir](int n) {
        std::string name = "d";
        name += std::to_string(n);
        name += ".txt";
        return dir.File(name);
    };
    WexaRun run =
        Install(dir,
                "dump " + d(1) +
                    "\nexpect-window Wexa Installationsprogramm Version 1.01\ntype xyz\nkey Delete\nkey Backspace\nkey "
                    "Enter\nkey Escape\ndump " +
                    d(2) + "\nclick-id 107\ndump " + d(3) + "\nclick-id 304\ndump " + d(4) + "\nshot " +
                    dir.File("s.png") + "\nclick-id 202\nexpect-window Installation\nclick-id 111\n",
                set);
    ASSERT_EQ(run.status, 0) << run.stderrText;

    // Dialog 103 alone on the screen, in its middle; the main window hidden.
    std::string d1 = ReadFile(d(1));
    int r[4];
    ASSERT_TRUE(WindowRect(d1, {"class=WC_FRAME", " id=103 ", "visible=1"}, r)) << d1;
    EXPECT_EQ(r[0], (1024 - r[2]) / 2);
    EXPECT_EQ(r[1], (768 - r[3]) / 2);
    EXPECT_TRUE(DumpHas(d1, {"class=WC_FRAME", "text=\"Install Wexa\"", "visible=0"})) << d1;
    EXPECT_EQ(DumpLines(d1, {"class=WC_FRAME", "visible=1"}).size(), 1u) << d1;
    // The read-me, which has the focus and does not take typing, and Escape
    // changing nothing.
    std::string readme = ReadFile(set + "/Install.txt").substr(0, 10);
    EXPECT_TRUE(DumpHas(d1, {"class=WC_MLE", " id=108 ", "text=\"" + readme, "focus=1"})) << d1;
    EXPECT_EQ(WithoutHeader(ReadFile(d(2))), WithoutHeader(d1));
    // The target directory proposed; the completion dialog at the end.
    EXPECT_TRUE(DumpHas(ReadFile(d(3)), {"class=WC_ENTRYFIELD", " id=301 ", "text=\"C:\\\\WEXA\""}));
    std::string d4 = ReadFile(d(4));
    // The wait pointer while the run works, the one of the dialog's start
    // again when it is done.
    EXPECT_EQ(ReadFile(d(3)).rfind("pointer=SPTR_WAIT ", 0), 0u);
    EXPECT_EQ(d4.rfind("pointer=" + d1.substr(8, d1.find(' ') - 8) + " ", 0), 0u) << d1.substr(0, 40);
    int dlg[4], btn[4];
    ASSERT_TRUE(WindowRect(d4, {"class=WC_FRAME", " id=200 ", "visible=1"}, dlg)) << d4;
    ASSERT_TRUE(WindowRect(d4, {"class=WC_BUTTON", " id=202 "}, btn)) << d4;

    // Its face: 34 raised rings three pixels each (light left, dark right),
    // the face inside them, and the sunken frame around the button.
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("s.png"), &shot));
    const int midY = dlg[1] + dlg[3] / 2, left = dlg[0], right = dlg[0] + dlg[2] - 1;
    const uint32_t white = 0xFFFFFF, dark = 0x808080, face = 0xCCCCCC;
    EXPECT_EQ(shot.At(left + 1, midY), white);
    EXPECT_EQ(shot.At(right - 1, midY), dark);
    EXPECT_EQ(shot.At(left + 34 * 3 - 1, midY), white) << "the last ring";
    EXPECT_EQ(shot.At(right - (34 * 3 - 1), midY), dark);
    EXPECT_EQ(shot.At(left + 34 * 3, midY), face) << "no 35th ring";
    EXPECT_NE(shot.At(left, midY), white) << "the outline over the outermost pixels";
    const int bMidY = btn[1] + btn[3] / 2, bMidX = btn[0] + btn[2] / 2;
    EXPECT_EQ(shot.At(btn[0] - 2, bMidY), dark);
    EXPECT_EQ(shot.At(btn[0] + btn[2] + 1, bMidY), white);
    EXPECT_EQ(shot.At(bMidX, btn[1] + btn[3] + 1), dark);
    EXPECT_EQ(shot.At(bMidX, btn[1] - 2), white);
    EXPECT_EQ(shot.At(btn[0] - 4, bMidY), face) << "margin 3";

    // The five files in their places, byte for byte.
    const std::pair<const char*, std::string> placed[] = {
        {"WEXA.EXE", Drive(dir, "WEXA/WEXA.EXE")},          {"PRINT.EXE", Drive(dir, "WEXA/PRINT.EXE")},
        {"WEXA.INF", Drive(dir, "WEXA/WEXA.INF")},          {"WEXA.hlp", Drive(dir, "OS2/HELP/WEXA.hlp")},
        {"WEXA109.DLL", Drive(dir, "OS2/DLL/WEXA109.DLL")},
    };
    for (const auto& [name, target] : placed) {
        ASSERT_TRUE(FileExists(target)) << target;
        EXPECT_EQ(ReadFile(target), ReadFile(set + "/" + name)) << name;
    }
    EXPECT_EQ(fs::status(Drive(dir, "WEXA/WEXA.EXE")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // The three objects with their setup strings exactly.
    auto objects = Objects(dir);
    ASSERT_EQ(objects.size(), 3u);
    std::map<std::string, std::map<std::string, std::string>> byTitle;
    for (auto& o : objects) byTitle[o["class"] + " " + o["title"]] = o;
    EXPECT_EQ(byTitle["wpFolder Wexapad"]["setupString"], "OBJECTID=<MY_FOLDER>");
    EXPECT_EQ(byTitle["wpFolder Wexapad"]["location"], "<WP_DESKTOP>");
    EXPECT_EQ(byTitle["wpProgram Wexapad"]["setupString"],
              "EXENAME= C:\\WEXA\\WEXA.EXE;ASSOCFILTER =*.doc,*.txt;ASSOCTYPE =Plain Text,OS/2 Command File,Dos "
              "Command File;");
    EXPECT_EQ(byTitle["wpProgram Wexapad"]["location"], "<MY_FOLDER>");
    EXPECT_EQ(byTitle["wpProgram Wexapad Handbuch"]["setupString"],
              "EXENAME= \\OS2\\VIEW.EXE;PARAMETERS=C:\\WEXA\\WEXA.INF;OBJECTID=<MY_HANDB>");

    // The launchers and the folder's menu.
    std::string editor = ReadFile(dir.File("applications/pmlayer-Wexapad.desktop"));
    EXPECT_NE(editor.find("\nName=Wexapad\n"), std::string::npos) << editor;
    EXPECT_NE(editor.find("text/plain;"), std::string::npos) << editor;
    std::vector<std::string> args = ExecArgs(editor);
    ASSERT_EQ(args.size(), 3u) << editor;
    EXPECT_EQ(fs::path(args[0]).filename(), "pmrun");
    EXPECT_EQ(args[1], "C:\\WEXA\\WEXA.EXE");
    EXPECT_EQ(args[2], "%f");
    std::string manual = ReadFile(dir.File("applications/pmlayer-MY_HANDB.desktop"));
    args = ExecArgs(manual);
    ASSERT_EQ(args.size(), 3u) << manual;
    EXPECT_EQ(args[1], "C:\\OS2\\VIEW.EXE") << "a program without a drive is on the boot drive";
    EXPECT_EQ(args[2], "C:\\WEXA\\WEXA.INF");
    std::string menu = ReadFile(dir.File("menus/applications-merged/pmlayer-MY_FOLDER.menu"));
    EXPECT_NE(menu.find("<Filename>pmlayer-Wexapad.desktop</Filename>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Filename>pmlayer-MY_HANDB.desktop</Filename>"), std::string::npos) << menu;
    EXPECT_NE(ReadFile(dir.File("desktop-directories/pmlayer-MY_FOLDER.directory")).find("Name=Wexapad\n"),
              std::string::npos);
}

TEST(Installer, TargetsAreUsedAsTyped) {
    const std::string typed40(40, 'x');
    struct Case {
        const char* name;
        std::string keys;  // in dialog 300, before "Weiter"
        std::string installedExe;  // below drive C:, or empty for none
        std::vector<std::string> absent;
    } const cases[] = {
        {"trailing backslash", "key End\ntype \\\n", "WEXA/WEXA.EXE", {}},
        {"empty", "key Delete\n", "WEXA.EXE", {"WEXA"}},
        {"two levels below a missing folder", "key Delete\ntype C:\\A\\B\n", "", {"A"}},
        {"at most 32 characters", "key Delete\ntype C:\\" + typed40 + "\n", std::string(29, 'x') + "/WEXA.EXE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The set on drive C:, as from a folder of that drive.
        const std::string set = Drive(dir, "INSTALL");
        PrepareSet(set);
        WexaRun run = Install(dir,
                              "click-id 107\n" + c.keys + "dump " + dir.File("d.txt") +
                                  "\nclick-id 304\nexpect-window Fertig\nclick-id 202\nclick-id 111\n",
                              set);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        if (!c.installedExe.empty()) {
            EXPECT_EQ(ReadFile(Drive(dir, c.installedExe)), ReadFile(set + "/WEXA.EXE"));
        }
        for (const std::string& a : c.absent) EXPECT_FALSE(FileExists(Drive(dir, a))) << a;
        // The boot drive's copies are made whatever the target.
        EXPECT_EQ(ReadFile(Drive(dir, "OS2/DLL/WEXA109.DLL")), ReadFile(set + "/WEXA109.DLL"));
        EXPECT_EQ(ReadFile(Drive(dir, "OS2/HELP/WEXA.hlp")), ReadFile(set + "/WEXA.hlp"));
        if (std::string(c.name) == "at most 32 characters") {
            EXPECT_TRUE(
                DumpHas(ReadFile(dir.File("d.txt")), {" id=301 ", "text=\"C:\\\\" + std::string(29, 'x') + "\""}));
        }
    }
}

TEST(Installer, OnlyAFailedLibraryCopyIsToldOnceAndTheRunGoesOn) {
    TempDir dir;
    const std::string set = dir.File("set");
    PrepareSet(set);
    // A folder where the library belongs: that copy alone fails.
    fs::create_directories(Drive(dir, "OS2/DLL/WEXA109.DLL/inhalt"));
    WexaRun run = Install(dir,
                          "click-id 107\nclick-id 304\nexpect-window Fehler bei Installation\ndump " +
                              dir.File("box.txt") + "\nkey Enter\nexpect-window Fertig\nclick-id 202\nclick-id 111\n",
                          set);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(Drive(dir, "WEXA/WEXA.EXE")), ReadFile(set + "/WEXA.EXE"));
    EXPECT_EQ(Objects(dir).size(), 3u) << "the objects are made all the same";
    // The box: its caption, one OK button and no icon (whose glyph the box
    // would draw), owned by the installation dialog, which waits disabled.
    std::string box = ReadFile(dir.File("box.txt"));
    std::istringstream in(box);
    std::vector<std::string> lines;
    bool inBox = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  hwnd=", 0) == 0) inBox = line.find("text=\"Install Fehler\"") != std::string::npos;
        if (inBox) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty()) << box;
    EXPECT_NE(lines[0].find("class=WC_FRAME"), std::string::npos) << lines[0];
    std::vector<std::string> buttons, glyphs;
    for (const std::string& l : lines) {
        if (l.find("class=WC_BUTTON") != std::string::npos) buttons.push_back(l);
        for (const char* g : {"drawn \"?\"", "drawn \"i\"", "drawn \"!\""})
            if (l.find(g) != std::string::npos) glyphs.push_back(l);
    }
    ASSERT_EQ(buttons.size(), 1u) << box;
    EXPECT_NE(buttons[0].find("text=\"OK\""), std::string::npos) << buttons[0];
    EXPECT_TRUE(glyphs.empty()) << glyphs[0];
    EXPECT_TRUE(DumpHas(box, {"class=WC_FRAME", " id=103 ", "enabled=0"}));
}

// A read-me that is no plain file (a FIFO nobody writes to, a link to an
// endless device) is one that cannot be read: the text area stays empty
// and the dialog works, instead of the installer waiting for ever before
// it shows anything.
TEST(Installer, AReadMeThatIsNoFileLeavesTheAreaEmpty) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string set = dir.File("set");
        PrepareSet(set);
        fs::remove(set + "/Install.txt");
        c.make(set + "/Install.txt");
        // Bounded, so that an installer that waits fails the case.
        WexaRun run = RunProgram("/usr/bin/timeout", dir, "dump " + dir.File("d.txt") + "\nclick-id 111\n",
                                 {"10", set + "/INSTALL.EXE"}, {}, set);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_MLE", " id=108 ", "text=\"\" len=0"}));
    }
}

// The three dialogs of a run, driven by the keyboard: each in the middle
// of the screen, also when larger than the screen (negative coordinates,
// the halves truncated toward zero); Escape leaves each as it was; and
// each face: its rings of dialog-frame width (3 pixels here) light on the
// left and dark on the right, the outline over the outermost pixels, and a
// sunken frame at its margin around one of the framed items.
TEST(Installer, EachDialogIsCentredAndPaintsItsFace) {
    struct Dialog {
        int id;
        int ringDepth;  // rings x width factor x 3 pixels
        int item;  // a framed item, at whose middle row the face is checked
        int margin;
    } const dialogs[] = {{103, 3 * 2 * 3, 113, 1}, {300, 6 * 1 * 3, 301, 1}, {200, 34 * 1 * 3, 202, 3}};
    struct Screen {
        int cx, cy;
    } const screens[] = {{1024, 768}, {400, 300}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy));
        TempDir dir;
        const std::string set = dir.File("set");
        PrepareSet(set);
        std::string script;
        const char* const next[] = {"key Tab\nkey Space\n", "key Tab\nkey Space\n", "key Space\n"};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            script += "dump " + dir.File("d" + n) + "\nshot " + dir.File("s" + n + ".png") + "\nkey Escape\ndump " +
                      dir.File("e" + n) + "\n" + next[i];
        }
        script += "key Tab\nkey Space\n";  // from the Installation button to the exit button
        WexaRun run = Install(dir, script, set, {"PM_SCREEN=" + std::to_string(s.cx) + "x" + std::to_string(s.cy)});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        for (int i = 0; i < 3; ++i) {
            const Dialog& g = dialogs[i];
            SCOPED_TRACE(g.id);
            const std::string n = std::to_string(i);
            std::string d = ReadFile(dir.File("d" + n));
            int r[4], it[4];
            ASSERT_TRUE(WindowRect(d, {"class=WC_FRAME", " id=" + std::to_string(g.id) + " ", "visible=1"}, r)) << d;
            EXPECT_EQ(r[0], (s.cx - r[2]) / 2);
            EXPECT_EQ(r[1], (s.cy - r[3]) / 2);
            EXPECT_EQ(WithoutHeader(ReadFile(dir.File("e" + n))), WithoutHeader(d)) << "Escape";
            if (s.cx != 1024) continue;
            ASSERT_TRUE(WindowRect(d, {" id=" + std::to_string(g.item) + " "}, it)) << d;
            Shot shot;
            ASSERT_TRUE(ReadShot(dir.File("s" + n + ".png"), &shot));
            const uint32_t white = 0xFFFFFF, dark = 0x808080, face = 0xCCCCCC, outline = 0x000000;
            const int y = it[1] + it[3] / 2, left = r[0], right = r[0] + r[2] - 1;
            EXPECT_EQ(shot.At(left, y), outline);
            EXPECT_EQ(shot.At(left + 1, y), white);
            EXPECT_EQ(shot.At(left + g.ringDepth - 1, y), white) << "the innermost ring";
            EXPECT_EQ(shot.At(left + g.ringDepth, y), face) << "no further ring";
            EXPECT_EQ(shot.At(right, y), outline);
            EXPECT_EQ(shot.At(right - 1, y), dark);
            EXPECT_EQ(shot.At(right - (g.ringDepth - 1), y), dark);
            EXPECT_EQ(shot.At(right - g.ringDepth, y), face);
            const int itemLeft = it[0], itemRight = it[0] + it[2] - 1;
            EXPECT_EQ(shot.At(itemLeft - 1, y), dark) << "the item's frame";
            EXPECT_EQ(shot.At(itemLeft - g.margin, y), dark);
            EXPECT_EQ(shot.At(itemLeft - g.margin - 1, y), face) << "the frame's margin";
            EXPECT_EQ(shot.At(itemRight + 1, y), white);
            EXPECT_EQ(shot.At(itemRight + g.margin, y), white);
            EXPECT_EQ(shot.At(itemRight + g.margin + 1, y), face);
        }
    }
}

// The items of the three dialogs with their texts exactly, and those with
// a colour of their own drawn in it (the text pixels of the headless
// screen are unsmoothed, so they have the colour itself).
TEST(Installer, TheDialogsShowTheirTextsInTheirColours) {
    struct Item {
        int dialog, id;
        const char* cls;
        const char* text;  // as the dump writes it; null: not checked
        uint32_t colour;  // drawn in the item, or 0 for none checked
    } const items[] = {
        {103, 109, "WC_STATIC", "Wexa Installationsprogramm Version 1.01", 0x800080},
        {103, 108, "WC_MLE", nullptr, 0x0000FF},
        {103, 107, "WC_BUTTON", "Installation", 0},
        {103, 113, "WC_STATIC", "", 0},
        {103, 111, "WC_BUTTON", "#112", 0},
        {300, 301, "WC_ENTRYFIELD", "C:\\\\WEXA", 0},
        {300, 302, "WC_STATIC", "Bitte das Ziellaufwerk und das Zielverzeichnis angeben. Nur ein Verzeichnis !", 0},
        {300, 304, "WC_BUTTON", "Weiter", 0xFF0000},
        {200, 202, "WC_BUTTON", "Fertig", 0x00FF00},
    };
    TempDir dir;
    const std::string set = dir.File("set");
    PrepareSet(set);
    WexaRun run = Install(dir,
                          "dump " + dir.File("103") + "\nshot " + dir.File("103.png") + "\nclick-id 107\ndump " +
                              dir.File("300") + "\nshot " + dir.File("300.png") + "\nclick-id 304\ndump " +
                              dir.File("200") + "\nshot " + dir.File("200.png") + "\nclick-id 202\nclick-id 111\n",
                          set);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("103")), {"item id=104 text=\"~Dialog\""})) << "the hidden frame's menu";
    for (const Item& it : items) {
        SCOPED_TRACE(it.id);
        const std::string dlg = std::to_string(it.dialog);
        std::string d = ReadFile(dir.File(dlg));
        EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", " id=" + dlg + " ", "text=\"\""}));
        std::vector<std::string> with = {"class=" + std::string(it.cls), " id=" + std::to_string(it.id) + " "};
        if (it.text) with.push_back(std::string("text=\"") + it.text + "\" ");
        int r[4];
        ASSERT_TRUE(WindowRect(d, with, r)) << d.substr(0, 3000);
        if (!it.colour) continue;
        Shot shot;
        ASSERT_TRUE(ReadShot(dir.File(dlg + ".png"), &shot));
        int n = 0;
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) n += shot.At(x, y) == it.colour;
        EXPECT_GT(n, 20) << "pixels of " << std::hex << it.colour;
    }
}

// The read-me as the area shows it: the file's bytes, read line by line
// into blocks of at most 64 KB; a NUL ends the text of its line's piece.
// Its name is looked up ignoring letter case, as every name of the
// platform's file system is (a set written on a medium that keeps names in
// capitals still shows its read-me).
TEST(Installer, TheReadMeIsShownAsTheFileHoldsIt) {
    std::string lines;  // more than one block of the transfer buffer
    for (int i = 0; i < 2000; ++i) {
        char line[64];
        snprintf(line, sizeof line, "%04d %s\n", i, std::string(35, 'x').c_str());
        lines += line;
    }
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        std::string shown;  // the dump's text="…", cut as the dump cuts it
        size_t len;
        std::string lastRow;  // drawn at the end of the text, or empty
        std::string wrapped = "";  // the start of two or more rows of one line
    } const cases[] = {
        {"empty", "Install.txt", "", "", 0, ""},
        {"a NUL ends its line's text", "Install.txt", std::string("abc\0def\nghi\n", 12), "abcghi\\n", 7, ""},
        {"a line longer than 1023 bytes is joined", "Install.txt", std::string(1500, 'A') + "B\nend\n",
         std::string(200, 'A'), 1506, "end", std::string(40, 'A')},
        {"no line end at the end", "Install.txt", "Zeile\nletzte Zeile", "Zeile\\nletzte Zeile", 18, "letzte Zeile"},
        {"several blocks in file order", "Install.txt", lines, "0000 " + std::string(35, 'x') + "\\n0001 ", 82000,
         "1999 " + std::string(35, 'x')},
        {"name in capitals", "INSTALL.TXT", "Lies mich\n", "Lies mich\\n", 10, ""},
        {"name in small letters", "install.txt", "Lies mich\n", "Lies mich\\n", 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string set = dir.File("set");
        PrepareSet(set);
        fs::remove(set + "/Install.txt");
        WriteFile(set + "/" + c.fileName, c.bytes);
        WexaRun run = Install(
            dir, "dump " + dir.File("d.txt") + "\nkey ctrl+End\ndump " + dir.File("e.txt") + "\nclick-id 111\n", set);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string d = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", " id=108 ", "text=\"" + c.shown, "\" len=" + std::to_string(c.len)}))
            << d.substr(0, 2000);
        if (!c.lastRow.empty()) {
            EXPECT_TRUE(DumpHas(ReadFile(dir.File("e.txt")), {"drawn \"" + c.lastRow + "\""}));
        }
        if (!c.wrapped.empty()) {
            EXPECT_GE(DumpLines(d, {"drawn \"" + c.wrapped}).size(), 2u) << "word wrap";
        }
    }
}

// A working directory whose name does not fit the installer's 256-byte
// directory buffer (the host allows far longer ones) is not had: no file is
// taken from anywhere else (the drive's root holds an older set here), the
// library's copy fails and that is told, as for a set that is not there.
TEST(Installer, ASetInAFolderTooDeepToBeNamedIsNotTakenFromElsewhere) {
    TempDir dir;
    const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    const std::string set = Drive(dir, deep);
    PrepareSet(set);
    for (const char* name : {"WEXA.EXE", "PRINT.EXE", "WEXA.INF", "WEXA.hlp", "WEXA109.DLL"})
        WriteFile(Drive(dir, name), "older set\n");
    WexaRun run = Install(dir,
                          "click-id 107\nclick-id 304\nexpect-window Fehler bei Installation\nkey Enter\n"
                          "expect-window Fertig\nclick-id 202\nclick-id 111\n",
                          set);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_FALSE(FileExists(Drive(dir, "WEXA/WEXA.EXE")));
    EXPECT_FALSE(FileExists(Drive(dir, "OS2/DLL/WEXA109.DLL")));
}

// The desktop folder is made first, before the target is asked for, so it
// is there whatever becomes of the copies; the program objects come after
// them.
TEST(Installer, TheFolderIsMadeBeforeTheTargetIsAskedFor) {
    TempDir dir;
    const std::string set = dir.File("set");
    PrepareSet(set);
    // The script ends while dialog 300 waits: the run stops there.
    WexaRun run = Install(dir, "click-id 107\nexpect-window Weiter\n", set);
    ASSERT_EQ(run.status, 3) << run.stderrText;
    auto objects = Objects(dir);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["class"], "wpFolder");
    EXPECT_EQ(objects[0]["title"], "Wexapad");
    EXPECT_FALSE(FileExists(Drive(dir, "WEXA"))) << "nothing is made in the target yet";
}

TEST(Installer, ASecondRunReplacesTheFirstsCopiesAndObjects) {
    TempDir dir;
    const std::string set = dir.File("set");
    PrepareSet(set);
    const std::string script = "click-id 107\nclick-id 304\nclick-id 202\nclick-id 111\n";
    ASSERT_EQ(Install(dir, script, set).status, 0);
    WriteFile(set + "/WEXA.INF", "zweite Fassung\n");
    ASSERT_EQ(Install(dir, script, set).status, 0);
    EXPECT_EQ(ReadFile(Drive(dir, "WEXA/WEXA.INF")), "zweite Fassung\n");
    EXPECT_EQ(Objects(dir).size(), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("applications")), fs::directory_iterator()), 2);
}

TEST(Installer, TheInstalledEditorRunsThroughItsLauncher) {
    // The proposed folder, one with a blank and an umlaut (typed in code page
    // 850, it is a UTF-8 name on the host, and the launchers name it so) and
    // one with a percent sign.
    struct Case {
        const char* typed;  // into dialog 300, or null for the proposal
        const char* host;  // the folder below drive C:
    } const cases[] = {{nullptr, "WEXA"}, {"C:\\Mein Editör", "Mein Editör"}, {"C:\\Rabatt 100%", "Rabatt 100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        TempDir dir;
        const std::string set = dir.File("set");
        PrepareSet(set);
        const std::string keys = c.typed ? std::string("key Delete\ntype ") + c.typed + "\n" : std::string();
        ASSERT_EQ(Install(dir, "click-id 107\n" + keys + "click-id 304\nclick-id 202\nclick-id 111\n", set).status, 0);
        EXPECT_TRUE(ReadFile(Drive(dir, std::string(c.host) + "/WEXA.EXE")) == ReadFile(set + "/WEXA.EXE"));
        WriteFile(dir.File("notiz.txt"), "Einkaufen: Brot\n");
        std::vector<std::string> args = ExecArgs(ReadFile(dir.File("applications/pmlayer-Wexapad.desktop")));
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[1], std::string("C:\\").append(c.host).append("\\WEXA.EXE"));
        args[2] = dir.File("notiz.txt");
        // The editor from the target folder, its library from C:\OS2\DLL:
        // nothing of the build tree but the PM layer.
        WexaRun run = RunProgram(args[0], dir, "expect-window Wexa  " + args[2] + "\nkey alt+F4\n", {args[1], args[2]});
        EXPECT_EQ(run.status, 0) << run.stderrText;
        // The manual's launcher opens the handbook in the viewer on the boot
        // drive, its name one argument also with a blank in it.
        std::vector<std::string> manual = ExecArgs(ReadFile(dir.File("applications/pmlayer-MY_HANDB.desktop")));
        ASSERT_EQ(manual.size(), 3u);
        EXPECT_EQ(manual[2], std::string("C:\\").append(c.host).append("\\WEXA.INF"));
        run = RunProgram(manual[0], dir, "dump " + dir.File("m.txt") + "\nkey alt+F4\n", {manual[1], manual[2]});
        EXPECT_EQ(run.status, 0) << run.stderrText;
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("m.txt")), {"class=PMHelpViewer", "visible=1"}));
        if (c.typed) continue;
        // Without the launcher's library path the library is not found beside
        // the program, so the program does not start.
        run = RunProgram(Drive(dir, "WEXA/WEXA.EXE"), dir, "key alt+F4\n");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.stderrText.find("WEXA109.DLL"), std::string::npos) << run.stderrText;
    }
}

}  // namespace
