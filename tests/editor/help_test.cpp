// The editor's online help, run headless as a user would: F1 and the
// "~Hilfe" menu, the help window with panel 259 of the build's WEXA.hlp,
// help on help, F1 on a menu item, and the help file missing or found along
// the help path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codepage.h"
#include "helpfile.h"
#include "helpviewer.h"
#include "run_wexa.h"

using namespace wexatest;

namespace {

std::string Bin() { return getenv("PM_BIN") ? getenv("PM_BIN") : "bin"; }

const pm::help::Document& BuiltHelp() {
    static pm::help::Document doc = [] {
        pm::help::Document d;
        std::string why;
        EXPECT_EQ(pm::help::LoadFile(Bin() + "/../dist/WEXA.hlp", &d, &why), pm::help::LoadResult::Ok) << why;
        return d;
    }();
    return doc;
}

std::string Utf8(const std::string& cp) { return pm::cp850::ToUtf8(cp); }

// The hwnd= fields of the dump lines of a class.
std::vector<std::string> Handles(const std::string& dump, const std::string& cls) {
    std::vector<std::string> v;
    for (const auto& line : DumpLines(dump, {"class=" + cls + " "})) {
        size_t b = line.find("hwnd=");
        v.push_back(line.substr(b, line.find(' ', b) - b));
    }
    return v;
}

// The texts drawn by the visible help window's client.
std::vector<std::string> ViewerTexts(const std::string& dump) {
    std::vector<std::string> out;
    size_t pos = dump.find("class=PMHelpViewer");
    if (pos == std::string::npos) return out;
    size_t lineStart = dump.rfind('\n', pos) + 1;
    size_t indent = dump.find_first_not_of(' ', lineStart) - lineStart;
    size_t p = dump.find('\n', pos) + 1;
    while (p < dump.size()) {
        size_t e = dump.find('\n', p);
        std::string line = dump.substr(p, e - p);
        size_t ind = line.find_first_not_of(' ');
        if (ind <= indent) break;
        if (ind == indent + 2 && line.compare(ind, 7, "drawn \"") == 0)
            out.push_back(line.substr(ind + 7, line.size() - ind - 8));
        p = e + 1;
    }
    return out;
}

// A copy of wexa in a folder of its own, with no help file beside it.
class LoneWexa : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin.File("bin"));
        std::filesystem::copy_file(Bin() + "/wexa", bin.File("bin/wexa"));
        std::filesystem::permissions(bin.File("bin/wexa"), std::filesystem::perms::owner_all);
        // The editor's library goes with the program, as in the installation set.
        std::filesystem::copy_file(Bin() + "/WEXA109.DLL", bin.File("bin/WEXA109.DLL"));
        saved = Bin();
        setenv("PM_BIN", bin.File("bin").c_str(), 1);
    }
    void TearDown() override { setenv("PM_BIN", saved.c_str(), 1); }
    TempDir bin;
    std::string saved;
};

TEST(WexaHelp, FirstF1CreatesTheInstanceAndShowsPanel259SecondReusesIt) {
    const pm::help::Panel* ext = BuiltHelp().Find(259);
    ASSERT_NE(ext, nullptr);
    std::string firstPara;
    for (const auto& b : ext->blocks)
        if (b.kind == pm::help::BlockKind::Paragraph) {
            firstPara = Utf8(pm::help::PlainText(b.runs));
            break;
        }
    ASSERT_FALSE(firstPara.empty());

    TempDir dir;
    WexaRun r = RunWexa(
        dir, "dump before.txt\nkey F1\ndump first.txt\nkey Escape\nkey F1\ndump second.txt\nkey Escape\nkey alt+F4\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string before = ReadFile(dir.File("before.txt"));
    std::string first = ReadFile(dir.File("first.txt"));
    std::string second = ReadFile(dir.File("second.txt"));
    EXPECT_TRUE(Handles(before, "PMHelpInstance").empty());
    ASSERT_EQ(Handles(first, "PMHelpInstance").size(), 1u);
    ASSERT_EQ(Handles(first, "PMHelpViewer").size(), 1u);
    EXPECT_TRUE(DumpHas(first, {"class=WC_FRAME", "text=\"Hilfe für Wexapad\"", "visible=1"}));

    std::vector<std::string> texts = ViewerTexts(first);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], Utf8(ext->title));
    // The first lines are the start of the first paragraph, wrapped.
    EXPECT_GT(texts[1].size(), 20u);
    EXPECT_EQ(firstPara.rfind(texts[1], 0), 0u) << texts[1];
    EXPECT_EQ(firstPara.compare(texts[1].size() + 1, texts[2].size(), texts[2]), 0) << texts[2];

    // The second F1 finds the same instance and the same window.
    EXPECT_EQ(Handles(second, "PMHelpInstance"), Handles(first, "PMHelpInstance"));
    EXPECT_EQ(Handles(second, "PMHelpViewer"), Handles(first, "PMHelpViewer"));
    EXPECT_EQ(ViewerTexts(second).at(0), Utf8(ext->title));
}

TEST(WexaHelp, HelpOnHelpFromTheMenuShowsTheHelpManagersOwnPanel) {
    TempDir dir;
    WexaRun r = RunWexa(dir, "click-item 30005\nclick-item 30007\ndump d.txt\nkey Escape\nkey alt+F4\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string d = ReadFile(dir.File("d.txt"));
    ASSERT_EQ(Handles(d, "PMHelpInstance").size(), 1u);
    std::vector<std::string> texts = ViewerTexts(d);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], Utf8(pm::help::HelpOnHelpDocument()->panels.front().title));
}

// F1 on a highlighted menu item shows the panel the help subtable names.
TEST(WexaHelp, F1OnAHelpMenuItemShowsItsSubtablePanel) {
    struct Case {
        const char* keys;
        uint16_t panel;
    } cases[] = {
        {"key Down\nkey F1", 30006},
        {"key Down\nkey Down\nkey F1", 30007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const pm::help::Panel* p = BuiltHelp().Find(c.panel);
        ASSERT_NE(p, nullptr);
        TempDir dir;
        // The instance exists after the first F1; the menu is then opened
        // from the keyboard on "~Hilfe".
        WexaRun r = RunWexa(dir, std::string("key F1\nkey Escape\nkey F10\nkey Left\n") + c.keys +
                                     "\ndump d.txt\nkey Escape\nkey alt+F4\n");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        std::vector<std::string> texts = ViewerTexts(ReadFile(dir.File("d.txt")));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], Utf8(p->title));
    }
}

// F1 in one of the editor's dialogs shows that dialog's panel beside it;
// Escape hides the help and gives the keys back to the dialog, whose own
// Escape then closes it.
TEST(WexaHelp, F1InADialogShowsTheDialogsPanel) {
    struct Case {
        const char* open;
        uint16_t panel;
        const char* dialogTitle;  // empty: the dialog has no title bar
    } cases[] = {
        {"key alt+s", 900, "Text suchen und ersetzen"},         {"key alt+i", 910, "In eine Zeile ..."},
        {"click-item 1300\nclick-item 10002", 10000, "Farben"}, {"click-item 1300\nclick-item 1302", 10100, "Tabstops"},
        {"click-item 30005\nclick-item 1109", 4000, ""},        {"key alt+d", 5000, "Drucken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const pm::help::Panel* p = BuiltHelp().Find(c.panel);
        ASSERT_NE(p, nullptr);
        TempDir dir;
        // The first F1 in the main window creates the help instance.
        WexaRun r =
            RunWexa(dir,
                    std::string("key F1\nkey Escape\n") + c.open +
                        "\ndump open.txt\nkey F1\ndump help.txt\nkey Escape\nkey Escape\ndump closed.txt\nkey alt+F4\n",
                    {}, {"CUPS_SERVER=" + dir.File("no-such-socket")});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        std::string open = ReadFile(dir.File("open.txt"));
        std::string help = ReadFile(dir.File("help.txt"));
        std::string closed = ReadFile(dir.File("closed.txt"));
        std::vector<std::string> dialog = {"class=WC_FRAME id=" + std::to_string(c.panel) + " ",
                                           std::string("text=\"") + c.dialogTitle + "\"", "visible=1"};
        ASSERT_TRUE(DumpHas(open, dialog)) << open;
        // Before F1 the help window shows the extended help, hidden.
        EXPECT_NE(ViewerTexts(open).empty() ? std::string() : ViewerTexts(open).at(0), Utf8(p->title));
        std::vector<std::string> texts = ViewerTexts(help);
        ASSERT_FALSE(texts.empty()) << help;
        EXPECT_EQ(texts[0], Utf8(p->title));
        EXPECT_TRUE(DumpHas(help, {"class=WC_FRAME", "text=\"Hilfe für Wexapad\"", "visible=1"}));
        EXPECT_TRUE(DumpHas(help, dialog));
        // The help takes the keys, also beside a modal dialog.
        EXPECT_TRUE(DumpHas(help, {"class=PMHelpViewer", "focus=1"}));
        EXPECT_EQ(Handles(help, "PMHelpInstance").size(), 1u);
        // Both Escapes did their part: the help is hidden and the dialog gone.
        EXPECT_FALSE(DumpHas(closed, dialog)) << closed;
        EXPECT_FALSE(DumpHas(closed, {"class=WC_FRAME", "text=\"Hilfe für Wexapad\"", "visible=1"}));
    }
}

TEST(WexaHelp, EndingWithoutHelpCreatesAndDestroysNoInstance) {
    TempDir dir;
    WexaRun r = RunWexa(dir, "type abc\nkey F3\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
}

TEST_F(LoneWexa, MissingHelpFileIsReportedOnceThenHelpDoesNothing) {
    TempDir dir;
    WexaRun r = RunWexa(dir,
                        "key F1\ndump d1.txt\nkey Enter\nkey F1\nclick-item 30005\nclick-item 30007\nclick-item 30005\n"
                        "click-item 30006\ndump d2.txt\nkey alt+F4\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string d1 = ReadFile(dir.File("d1.txt")), d2 = ReadFile(dir.File("d2.txt"));
    EXPECT_TRUE(DumpHas(d1, {"text=\"Fehlermeldung\""}));
    EXPECT_TRUE(DumpHas(d1, {"Konnte Hilfeinstanz nicht erzeugen"}));
    EXPECT_FALSE(DumpHas(d2, {"Konnte Hilfeinstanz nicht erzeugen"}));
    EXPECT_TRUE(Handles(d2, "PMHelpInstance").empty());
    EXPECT_TRUE(Handles(d2, "PMHelpViewer").empty());
}

// A help file that opens but lacks the extended-help panel: every extended
// help request says so, the instance stays, and help on help still works.
TEST_F(LoneWexa, AHelpFileWithoutPanel259ReportsEachExtendedHelpRequest) {
    TempDir dir;
    WriteFile(dir.File("andere.help"),
              "@title Andere Hilfe\n@kind help\n\n@panel res=10 level=1 title=\"Etwas anderes\"\nNur ein Text.\n");
    WexaRun c = RunProgram(saved + "/hlpc", dir, "", {dir.File("andere.help"), "-o", bin.File("bin/Wexa.HLP")});
    ASSERT_EQ(c.status, 0) << c.stderrText;
    WexaRun r = RunWexa(dir,
                        "key F1\ndump d1.txt\nkey Enter\nclick-item 30005\nclick-item 30006\ndump d2.txt\nkey Enter\n"
                        "click-item 30005\nclick-item 30007\ndump d3.txt\nkey Escape\nkey alt+F4\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string d1 = ReadFile(dir.File("d1.txt")), d2 = ReadFile(dir.File("d2.txt")), d3 = ReadFile(dir.File("d3.txt"));
    for (const std::string* d : {&d1, &d2}) {
        EXPECT_TRUE(DumpHas(*d, {"class=WC_FRAME", "text=\"Fehlermeldung\""})) << *d;
        EXPECT_TRUE(DumpHas(*d, {"drawn \"Fehler in Funktion HelpGeneral\""})) << *d;
        EXPECT_FALSE(DumpHas(*d, {"Konnte Hilfeinstanz nicht erzeugen"})) << *d;
    }
    ASSERT_EQ(Handles(d1, "PMHelpInstance").size(), 1u);
    EXPECT_EQ(Handles(d2, "PMHelpInstance"), Handles(d1, "PMHelpInstance"));
    EXPECT_EQ(Handles(d3, "PMHelpInstance"), Handles(d1, "PMHelpInstance"));
    EXPECT_FALSE(DumpHas(d3, {"Fehler in Funktion HelpGeneral"})) << d3;
    EXPECT_TRUE(DumpHas(d3, {"class=WC_FRAME", "text=\"Hilfe für Wexapad\"", "visible=1"})) << d3;
}

// The help path: the boot drive's \OS2\HELP, the program's folder and the
// current folder, each found whatever the letter case of the file's name.
TEST_F(LoneWexa, HelpFileIsFoundAlongTheHelpPath) {
    struct Case {
        const char* where;
        const char* name;
    } cases[] = {{"C/OS2/HELP", "WEXA.hlp"}, {"C/OS2/HELP", "wexa.HLP"}, {"", "WEXA.HLP"}, {"program", "Wexa.HLP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + "/" + c.name);
        TempDir dir;
        std::string folder = std::string(c.where) == "program" ? bin.File("bin") : dir.File(c.where);
        std::filesystem::create_directories(folder);
        std::string placed = folder + "/" + c.name;
        std::filesystem::copy_file(saved + "/../dist/WEXA.hlp", placed);
        WexaRun r = RunWexa(dir, "key F1\ndump d.txt\nkey Escape\nkey alt+F4\n");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        std::string d = ReadFile(dir.File("d.txt"));
        EXPECT_EQ(Handles(d, "PMHelpInstance").size(), 1u);
        EXPECT_FALSE(DumpHas(d, {"Konnte Hilfeinstanz nicht erzeugen"}));
        std::filesystem::remove(placed);
    }
}

}  // namespace
