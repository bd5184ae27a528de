// The help viewer and the help manager in this process, on the compiled
// fixture: links by keyboard and mouse, back, contents, index, search,
// wrapping, help on help; help instances, their tables, the help path and
// the results of errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "helpfile.h"
#include "helpmgr.h"
#include "helpviewer.h"
#include "pm/pm.h"
#include "testing.h"

namespace {

using namespace pm::help;

// Drives real viewer windows and help instances in this process, on one message queue that a
// global environment sets up before the first test. Viewer tests start on panel 10, send scripted
// keys and clicks, and read back the page title, the link positions or the lines found in a window
// dump. Manager tests associate an instance with an application frame and check results and the
// viewer that appears. File lookups work on a temporary root folder whose C folder stands for the
// boot drive. Document and window texts are in code page 850, while scripts and dumps are in
// UTF-8, hence the conversions.
std::string Cp(const char* utf8) {
    std::string s;
    EXPECT_TRUE(pm::cp850::FromUtf8(utf8, &s));
    return s;
}

std::string Utf8(const std::string& cp) { return pm::cp850::ToUtf8(cp); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Set once in Env::SetUp and shared by all tests.
HAB g_hab;
// Lives as long as the whole run, so files that one test puts under it are still there for the
// next.
std::string g_root;

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/helpviewertest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_root = tmpl;
        // PM_ROOT is set before WinInitialize, so the library already starts with the temporary
        // root.
        setenv("PM_ROOT", g_root.c_str(), 1);
        g_hab = WinInitialize(0);
        // The handle is not kept: a queue belongs to its thread, which needs one before it creates
        // windows.
        WinCreateMsgQueue(g_hab, 0);
    }
    void TearDown() override { std::filesystem::remove_all(g_root); }
};
// The initializer registers the environment before main runs. Googletest takes ownership of the
// object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Env);

std::shared_ptr<const Document> Fixture() {
    auto doc = std::make_shared<Document>();
    // ASSERT would need a function returning void, so a failed load is only recorded here and the
    // document comes back empty or incomplete.
    EXPECT_EQ(LoadFile(HELP_FIXTURE, doc.get()), LoadResult::Ok);
    return doc;
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next line.
void Steps(const std::string& steps) {
    std::string err;
    ASSERT_EQ(pm::test::RunScript(g_hab, steps, &err), 0) << err;
}

// The dump lines (as UTF-8) drawn by the viewer's client.
std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    // The dump is an indented tree: a line starting with "hwnd=" opens a window, and the lines
    // indented below it belong to it.
    std::istringstream in(pm::test::Dump());
    std::string line;
    bool fIn = false;
    size_t indent = 0;
    while (std::getline(in, line)) {
        size_t ind = line.find_first_not_of(' ');
        if (line.compare(ind, 5, "hwnd=") == 0) {
            // A window at the same or a smaller indentation is no longer inside the viewer's
            // client, so collecting ends.
            if (fIn && ind <= indent) fIn = false;
            // Hidden viewers are passed over, as one dismissed with Escape still exists.
            if (line.find("class=PMHelpViewer") != std::string::npos && line.find("visible=1") != std::string::npos) {
                fIn = true;
                indent = ind;
                continue;
            }
        }
        // Exactly two blanks deeper means drawn by the client itself; the texts of its buttons lie
        // deeper. For a line of four blanks and drawn "Tasten", 18 characters in all, the text
        // starts at 4 + 7 = 11 and has 18 - 4 - 8 = 6 characters. Quotes inside the text stay
        // escaped as in the dump.
        if (fIn && ind == indent + 2 && line.compare(ind, 7, "drawn \"") == 0)
            out.push_back(line.substr(ind + 7, line.size() - ind - 8));
    }
    return out;
}

// Compares whole drawn pieces, so "Übersicht" is not found in " (Übersicht)". Each call takes a
// new dump.
bool DrawnHas(const std::string& text) {
    for (const auto& d : Drawn())
        if (d == text) return true;
    return false;
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        doc = Fixture();
        hwnd = CreateViewer(doc, Cp("Kleine Hilfe"), NULLHANDLE, false);
        ASSERT_NE(hwnd, NULLHANDLE);
        ASSERT_TRUE(ViewerShowPanel(hwnd, 10));
        // Lets the queued messages run, so that the page is painted before a test looks at the
        // dump.
        pm::test::RunUntilIdle(g_hab);
    }
    void TearDown() override { WinDestroyWindow(hwnd); }
    std::string Title() { return Utf8(ViewerPageTitle(hwnd)); }
    std::shared_ptr<const Document> doc;
    HWND hwnd = NULLHANDLE;
};

TEST_F(Viewer, ShowsThePanelTitleAndTextAndRefusesAMissingPanel) {
    EXPECT_TRUE(WinIsWindowVisible(hwnd));
    EXPECT_TRUE(DrawnHas("Übersicht"));
    // A missing panel is refused and the page shown stays as it is.
    EXPECT_FALSE(ViewerShowPanel(hwnd, 99));
    EXPECT_EQ(Title(), "Übersicht");
    // The back button has nothing to go back to yet.
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(WinWindowFromID(hwnd, FID_CLIENT), kIdBack)));
}

// The page shown asked for again (F1 pressed again and again during a day)
// adds no step back to itself: "Zurück" goes to the page before it.
TEST_F(Viewer, ThePageShownAskedForAgainAddsNoStepBack) {
    HWND back = WinWindowFromID(WinWindowFromID(hwnd, FID_CLIENT), kIdBack);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ViewerShowPanel(hwnd, 10));
    pm::test::RunUntilIdle(g_hab);
    EXPECT_FALSE(WinIsWindowEnabled(back)) << "the same page twice on the way back";
    // Three requests for a new page add a single step, so one click on the back button returns to
    // panel 10 and leaves nothing further to go back to.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ViewerShowPanel(hwnd, 20));
    Steps("click-id " + std::to_string(kIdBack));
    EXPECT_EQ(Title(), "Übersicht");
    EXPECT_FALSE(WinIsWindowEnabled(back));
}

// Keys in the text: Tab and Shift+Tab step through the links (wrapping
// around), Enter follows, Backspace and Alt+Z go back.
TEST_F(Viewer, LinksByKeyboard) {
    // Panel 10 links to 20 and then to 30, and no link is chosen at first. Three Tabs therefore
    // wrap round to 20, Shift+Tab starts at the last link, and Enter alone stays on the page. In
    // the row with Alt+Z the path is 10, 20, 10 by the link in panel 20, then back to 20.
    struct Case {
        const char* steps;
        const char* title;
    } cases[] = {
        {"key Tab\nkey Enter", "Tasten"},
        {"key Tab\nkey Tab\nkey Enter", "Versteckter Abschnitt"},
        {"key Tab\nkey Tab\nkey Tab\nkey Enter", "Tasten"},
        {"key shift+Tab\nkey Enter", "Versteckter Abschnitt"},
        {"key Tab\nkey Enter\nkey Backspace", "Übersicht"},
        {"key Tab\nkey Enter\nkey Tab\nkey Enter\nkey alt+z", "Tasten"},
        {"key Enter", "Übersicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // Every row starts from panel 10, wherever the row before it ended.
        ASSERT_TRUE(ViewerShowPanel(hwnd, 10));
        Steps(c.steps);
        EXPECT_EQ(Title(), c.title);
    }
}

TEST_F(Viewer, LinksByMouseAndBackButton) {
    ASSERT_EQ(ViewerLinkCount(hwnd), 2);
    POINTL p;
    // Links count from 0 in page order, so 1 is the link to panel 30. The point is handed to the
    // mouse step unchanged.
    ASSERT_TRUE(ViewerLinkPoint(hwnd, 1, &p));
    Steps("mouse click 1 " + std::to_string(p.x) + " " + std::to_string(p.y));
    EXPECT_EQ(Title(), "Versteckter Abschnitt");
    EXPECT_TRUE(DrawnHas("Dieser Abschnitt steht nicht im Inhalt, aber er enthält das Wort Zebra."));
    // A click beside the links changes nothing.
    Steps("mouse click 1 " + std::to_string(p.x) + " " + std::to_string(p.y - 200));
    EXPECT_EQ(Title(), "Versteckter Abschnitt");
    Steps("click-id " + std::to_string(kIdBack));
    EXPECT_EQ(Title(), "Übersicht");
    // Panel 20's term description links back to the first panel.
    ASSERT_TRUE(ViewerShowPanel(hwnd, 20));
    pm::test::RunUntilIdle(g_hab);
    // The link stands in the description of the term "F1", so descriptions take part in the
    // numbering as well.
    ASSERT_EQ(ViewerLinkCount(hwnd), 1);
    ASSERT_TRUE(ViewerLinkPoint(hwnd, 0, &p));
    Steps("mouse click 1 " + std::to_string(p.x) + " " + std::to_string(p.y));
    EXPECT_EQ(Title(), "Übersicht");
}

TEST_F(Viewer, ContentsListsThePanelsMarkedForItInOrder) {
    Steps("click-id " + std::to_string(kIdContents));
    EXPECT_EQ(Title(), "Inhalt");
    std::vector<std::string> d = Drawn();
    // Gives the place in the drawing order, or d.size() for a text that was not drawn.
    auto at = [&](const char* t) { return std::find(d.begin(), d.end(), t) - d.begin(); };
    EXPECT_LT(at("Übersicht"), at("Tasten"));
    // Without this, a missing "Tasten" would satisfy the comparison before it, since its place
    // would then be the end of the list.
    EXPECT_LT(at("Tasten"), long(d.size()));
    // Panel 30 is not marked for the contents and must be absent.
    EXPECT_EQ(at("Versteckter Abschnitt"), long(d.size()));
    EXPECT_EQ(ViewerLinkCount(hwnd), 2);
    // A contents entry is a link to its panel.
    POINTL p;
    ASSERT_TRUE(ViewerLinkPoint(hwnd, 1, &p));
    Steps("mouse click 1 " + std::to_string(p.x) + " " + std::to_string(p.y));
    EXPECT_EQ(Title(), "Tasten");
    Steps("key alt+i");
    EXPECT_EQ(Title(), "Inhalt");
}

TEST_F(Viewer, IndexSortsTitlesAndEntriesIgnoringCase) {
    Steps("click-id " + std::to_string(kIdIndex));
    EXPECT_EQ(Title(), "Index");
    std::vector<std::string> d = Drawn();
    // The three panel titles merged with the two index entries of the source. "Übersicht" has to
    // sort as if it began with U: by its byte in code page 850, 0x9A, it would come after
    // "Versteckter Abschnitt".
    std::vector<std::string> want{"Anfang", "Tastatur", "Tasten", "Übersicht", "Versteckter Abschnitt"};
    std::vector<size_t> pos;
    for (const auto& w : want) {
        auto it = std::find(d.begin(), d.end(), w);
        // A missing name stops the test here, because its position would otherwise count as the
        // end of the list.
        ASSERT_NE(it, d.end()) << w;
        pos.push_back(size_t(it - d.begin()));
    }
    EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
    EXPECT_TRUE(DrawnHas(" (Übersicht)"));  // the entry "Anfang" names its panel
    // Three titles and two entries, each of them a link.
    EXPECT_EQ(ViewerLinkCount(hwnd), 5);
}

TEST_F(Viewer, SearchFindsTitlesAndTextIgnoringCase) {
    // The summary has separate wordings for one hit, several and none. "übersicht" finds panel 10
    // and also panel 20, whose term description mentions the word; it differs from the text in the
    // case of an umlaut, so ignoring case must go beyond ASCII. The backslashes are there because
    // the dump escapes quotes.
    struct Case {
        const char* query;
        const char* summary;
        std::vector<const char*> hits;
    } cases[] = {
        {"ZEBRA", "Ein Abschnitt enthält \\\"ZEBRA\\\":", {"Versteckter Abschnitt"}},
        {"übersicht", "2 Abschnitte enthalten \\\"übersicht\\\":", {"Übersicht", "Tasten"}},
        {"nirgendwo", "Kein Abschnitt enthält \\\"nirgendwo\\\".", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_TRUE(ViewerShowPanel(hwnd, 10));
        Steps(std::string("key alt+s\ntype ") + c.query + "\nkey Enter");
        EXPECT_EQ(Title(), "Suchergebnis");
        EXPECT_TRUE(DrawnHas(c.summary));
        for (const char* h : c.hits) EXPECT_TRUE(DrawnHas(h)) << h;
        // Each hit is a link and the page has no others.
        EXPECT_EQ(ViewerLinkCount(hwnd), int(c.hits.size()));
        // Empties the search field, or the next query would be typed in addition to this one.
        WinSetWindowText(WinWindowFromID(WinWindowFromID(hwnd, FID_CLIENT), kIdSearchText), "");
    }
}

// The text is wrapped at the window's width: narrower windows give more
// lines, and the lines together are the paragraph.
TEST_F(Viewer, TextWrapsToTheWindowWidth) {
    const std::string para = "Dieser Abschnitt steht nicht im Inhalt, aber er enthält das Wort Zebra.";
    ASSERT_TRUE(ViewerShowPanel(hwnd, 30));
    // Zero marks the first width, which has nothing to be compared with.
    size_t prevLines = 0;
    for (int cx : {900, 420, 250}) {
        SCOPED_TRACE(cx);
        // With SWP_SIZE alone the position and the stacking order passed here are ignored.
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, cx, 400, SWP_SIZE);
        pm::test::RunUntilIdle(g_hab);
        std::vector<std::string> d = Drawn();
        auto first = std::find_if(d.begin(), d.end(), [](const std::string& s) { return s.rfind("Dieser", 0) == 0; });
        ASSERT_NE(first, d.end());
        std::string joined;
        size_t lines = 0;
        // Stops as soon as the pieces reach the paragraph's length, so later lines of the page are
        // not counted. The blank put between two pieces replaces the one dropped at the line
        // break.
        for (auto it = first; it != d.end() && joined.size() < para.size(); ++it, ++lines)
            joined += (joined.empty() ? "" : " ") + *it;
        EXPECT_EQ(joined, para);
        if (prevLines) {
            EXPECT_GT(lines, prevLines);
        }
        prevLines = lines;
    }
}

// In a narrow window the tool bar keeps every control whole: where the
// search field and "Suchen" do not fit beside the buttons they take a
// second row, and the text and its scroll bar begin below the bar.
TEST_F(Viewer, ToolBarKeepsEveryControlWholeInANarrowWindow) {
    HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    // In order along the bar: the first and the last entry are compared below to see whether the
    // bar has one row.
    const USHORT ids[] = {kIdBack, kIdContents, kIdIndex, kIdPrint, kIdSearchText, kIdSearch};
    for (int cx : {900, 470, 400, 340}) {
        SCOPED_TRACE(cx);
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, cx, 400, SWP_SIZE);
        pm::test::RunUntilIdle(g_hab);
        RECTL rc;
        WinQueryWindowRect(client, &rc);
        std::vector<SWP> bar;
        for (USHORT id : ids) {
            SWP swp;
            // Positions are relative to the client window, the parent of the controls, so they can
            // be compared with its rectangle.
            ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(client, id), &swp));
            EXPECT_GT(swp.cx, 0) << id;
            EXPECT_GE(swp.x, 0) << id;
            // xRight is exclusive: a control at x = 300 with a width of 40 still fits a client 340
            // wide.
            EXPECT_LE(swp.x + swp.cx, rc.xRight) << "control " << id << " is cut at the right edge";
            // Two rectangles overlap only if they do so in both directions. Touching edges are
            // allowed: a control from 0 to 80 and the next one starting at 80 do not overlap.
            for (const SWP& o : bar)
                EXPECT_FALSE(swp.x < o.x + o.cx && o.x < swp.x + swp.cx && swp.y < o.y + o.cy && o.y < swp.y + swp.cy)
                    << "control " << id << " overlaps another";
            bar.push_back(swp);
        }
        SWP sb;
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(client, kIdScroll), &sb));
        // y grows upwards, so the top edge of the scroll bar must not lie above the bottom edge of
        // any control.
        for (const SWP& s : bar) EXPECT_LE(sb.y + sb.cy, s.y) << "the text area reaches into the bar";
        if (cx == 900) {
            EXPECT_EQ(bar.front().y, bar.back().y) << "a wide window has the bar in one row";
        }
    }
}

// The help on using help describes every button of the window by its
// text, as a term or in bold, with its Alt key where it has one.
TEST_F(Viewer, HelpOnHelpDescribesEveryButton) {
    HWND hwndClient = WinWindowFromID(hwnd, FID_CLIENT);
    // Collects every term and bold text with a bar before it, so that a button's name is matched
    // from the beginning of a run and not in the middle of one.
    std::string all;
    for (const Panel& p : HelpOnHelpDocument()->panels)
        for (const Block& b : p.blocks) {
            for (const pm::help::Run& r : b.runs)
                if (b.kind == BlockKind::Term || r.kind == RunKind::Bold) all += "|" + r.text;
            if (b.kind == BlockKind::Term) all += "|";
        }
    // The search field is left out, as it has no label of its own.
    for (USHORT id : {kIdBack, kIdContents, kIdIndex, kIdPrint, kIdSearch}) {
        char text[64] = {};
        WinQueryWindowText(WinWindowFromID(hwndClient, id), sizeof text, text);
        std::string name, key;
        // A tilde marks the next letter as the Alt key and is not part of the name: "ab~cd" gives
        // the name "abcd" and the key "Alt+C". The cast keeps toupper from getting a negative
        // value for letters above 127.
        for (size_t i = 0; text[i]; ++i) {
            if (text[i] != '~')
                name += text[i];
            else if (text[i + 1])
                key = std::string("Alt+") + char(toupper((unsigned char)text[i + 1]));
        }
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_NE(all.find("|" + name), std::string::npos) << all;
        if (!key.empty()) {
            EXPECT_NE(all.find(key), std::string::npos) << key;
        }
    }
}

TEST_F(Viewer, F1ShowsHelpOnHelpAndEscapeHides) {
    Steps("key F1");
    // Both sides are in code page 850, so no conversion is needed.
    EXPECT_EQ(ViewerPageTitle(hwnd), HelpOnHelpDocument()->panels.front().title);
    // Its links lead to its own panels.
    Steps("key Tab\nkey Enter");
    EXPECT_EQ(ViewerPageTitle(hwnd), HelpOnHelpDocument()->panels.at(1).title);
    Steps("key Escape");
    EXPECT_FALSE(WinIsWindowVisible(hwnd));
    // Escape only hides the window; it still exists.
    EXPECT_TRUE(WinIsWindow(0, hwnd));
}

// ---- the help manager -------------------------------------------------------

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(g_root + "/C/OS2/HELP");
        // Runs before every Manager test on the same root, so the copy of an earlier test has to
        // be overwritten.
        std::filesystem::copy_file(HELP_FIXTURE, g_root + "/C/OS2/HELP/KLEIN.hlp",
                                   std::filesystem::copy_options::overwrite_existing);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        // The id 77 is the one the help table in Create has a row for.
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "App", 0, 0, 77, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        // The frame is made active because extended help is given for the active window.
        WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    }
    // A test that destroys its instance itself must set help back to NULLHANDLE.
    void TearDown() override {
        if (help) WinDestroyHelpInstance(help);
        WinDestroyWindow(frame);
    }

    HWND Create(const char* library, uint16_t extPanel = 10, ULONG* prc = nullptr) {
        // The first value is the number of words in each entry. Then come pairs of menu item and
        // panel, 500 to 20 and 501 to 30, and a 0 ends the list. The array is static, so the
        // pointer to it in the table stays valid after Create returns.
        static USHORT sub[] = {2, 500, 20, 501, 30, 0};
        table[0] = HELPTABLE{77, sub, extPanel};
        // A row of zeros ends the table.
        table[1] = HELPTABLE{0, nullptr, 0};
        HELPINIT hi{};
        // The size is checked on creation; a wrong one is refused before anything else is looked
        // at.
        hi.cb = sizeof hi;
        hi.phtHelpTable = table;
        hi.pszHelpWindowTitle = (PSZ) "Hilfe zum Test";
        hi.pszHelpLibraryName = (PSZ)library;
        HWND h = WinCreateHelpInstance(g_hab, &hi);
        if (prc) *prc = hi.ulReturnCode;
        return h;
    }
    HWND ViewerFrame() {
        HWND found = NULLHANDLE;
        HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
        for (HWND h; (h = WinGetNextWindow(e));) {
            char cls[32] = {};
            // A viewer is recognized by the class of its client window, not by that of its frame.
            WinQueryClassName(WinWindowFromID(h, FID_CLIENT), sizeof cls, cls);
            if (std::string(cls) == kViewerClass) found = h;
        }
        WinEndEnumWindows(e);
        return found;
    }

    HWND frame = NULLHANDLE, help = NULLHANDLE;
    HELPTABLE table[2];
};

TEST_F(Manager, ExtendedHelpSubtableAndHelpOnHelp) {
    // Starts at a value other than 0, so that the 0 expected below must have been written by the
    // call.
    ULONG rc = 1;
    help = Create("klein.HLP", 10, &rc);  // found in the boot drive's \OS2\HELP ignoring case
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(rc, 0u);
    ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
    EXPECT_EQ(WinQueryHelpInstance(frame), help);
    EXPECT_EQ(ViewerFrame(), NULLHANDLE);  // nothing shown before it is asked for

    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_EXT_HELP, 0, 0)), 0);
    HWND v = ViewerFrame();
    ASSERT_NE(v, NULLHANDLE);
    char title[64] = {};
    WinQueryWindowText(v, sizeof title, title);
    EXPECT_STREQ(title, "Hilfe zum Test");
    EXPECT_EQ(Utf8(ViewerPageTitle(v)), "Übersicht");
    EXPECT_EQ(WinQueryWindow(v, QW_OWNER), frame);

    // The rows build on each other: the request for the missing panel 99 returns an error and
    // leaves "Tasten" from the row before. With both parameters 0 the help on using help is shown.
    struct Case {
        MPARAM mp1, mp2;
        LONG result;
        std::string title;
    } cases[] = {
        {MPFROMSHORT(20), MPFROMSHORT(HM_RESOURCEID), 0, "Tasten"},
        {MPFROMSHORT(99), MPFROMSHORT(HM_RESOURCEID), LONG(HMERR_PANEL_NOT_FOUND), "Tasten"},
        {0, 0, 0, Utf8(HelpOnHelpDocument()->panels.front().title)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_DISPLAY_HELP, c.mp1, c.mp2)), c.result);
        EXPECT_EQ(Utf8(ViewerPageTitle(v)), c.title);
    }
    // Menu items: through the subtable, else the extended help panel.
    struct Item {
        USHORT id;
        // Item 502 has no pair in the subtable and so falls back to panel 10, the extended help of
        // the frame.
        const char* title;
    } items[] = {{500, "Tasten"}, {501, "Versteckter Abschnitt"}, {502, "Übersicht"}};
    for (const Item& it : items) {
        SCOPED_TRACE(it.id);
        EXPECT_TRUE(MenuItemHelp(frame, it.id));
        EXPECT_EQ(Utf8(ViewerPageTitle(v)), it.title);
    }
    // The same viewer serves every request.
    EXPECT_EQ(ViewerFrame(), v);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_DISMISS_WINDOW, 0, 0)), 0);
    // Dismissing hides the viewer without destroying it.
    EXPECT_FALSE(WinIsWindowVisible(v));

    // Instance 0 removes the association; destroying takes the viewer along.
    EXPECT_TRUE(WinAssociateHelpInstance(NULLHANDLE, frame));
    EXPECT_EQ(WinQueryHelpInstance(frame), NULLHANDLE);
    EXPECT_FALSE(MenuItemHelp(frame, 500));
    EXPECT_TRUE(WinDestroyHelpInstance(help));
    EXPECT_FALSE(WinIsWindow(0, v));
    // A handle already destroyed is refused.
    EXPECT_FALSE(WinDestroyHelpInstance(help));
    // Keeps TearDown from destroying the instance a second time.
    help = NULLHANDLE;
}

TEST_F(Manager, ErrorsAreReportedThroughResults) {
    std::filesystem::create_directories(g_root + "/damaged");
    std::string good = ReadAll(HELP_FIXTURE);
    // Half of a valid file: it is found by name but refused as damaged, a different result from
    // that of a missing file.
    std::ofstream(g_root + "/C/OS2/HELP/KAPUTT.HLP", std::ios::binary) << good.substr(0, good.size() / 2);
    struct Case {
        const char* library;
        ULONG rc;
    } cases[] = {
        {"fehlt.hlp", HMERR_OPEN_LIB_FILE},
        {"kaputt.hlp", HMERR_INVALID_LIB_FILE},
        {"", HMERR_OPEN_LIB_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        ULONG rc = 0;
        EXPECT_EQ(Create(c.library, 10, &rc), NULLHANDLE);
        EXPECT_EQ(rc, c.rc);
    }
    // A help table from the resources that the program does not have.
    HELPINIT hi{};
    hi.cb = sizeof hi;
    // This is not an address but stands for a table in the resources, so it must not be followed
    // as a pointer.
    hi.phtHelpTable = (PHELPTABLE)(uintptr_t)0xFFFF3039u;
    hi.pszHelpLibraryName = (PSZ) "klein.hlp";
    EXPECT_EQ(WinCreateHelpInstance(g_hab, &hi), NULLHANDLE);
    EXPECT_EQ(hi.ulReturnCode, HMERR_HELPTABLE_UNDEFINE);
    // The table is still the undefined one, yet the result is about the structure: its size is
    // checked first. The result is written even so.
    hi.cb = 8;
    EXPECT_EQ(WinCreateHelpInstance(g_hab, &hi), NULLHANDLE);
    EXPECT_EQ(hi.ulReturnCode, HMERR_INVALID_INIT_STRUCTURE);

    // An extended help panel the file lacks, and a window the table lacks.
    help = Create("klein.hlp", 99);
    ASSERT_NE(help, NULLHANDLE);
    ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_EXT_HELP, 0, 0)), LONG(HMERR_PANEL_NOT_FOUND));
    ULONG fcf = FCF_TITLEBAR;
    // The table has no row for id 78. The association is accepted all the same, and the error
    // comes with the request for help.
    HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "Andere", 0, 0, 78, nullptr);
    ASSERT_TRUE(WinAssociateHelpInstance(help, other));
    // Extended help now concerns this window instead of the frame with id 77.
    WinSetActiveWindow(HWND_DESKTOP, other);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_EXT_HELP, 0, 0)), LONG(HMERR_HELPITEM_NOT_FOUND));
    // Leaves a stale handle, which the association check below tries.
    WinDestroyWindow(other);
    // Only frames take an association; 0 and stale handles are refused.
    EXPECT_FALSE(WinAssociateHelpInstance(help, WinWindowFromID(frame, FID_TITLEBAR)));
    EXPECT_FALSE(WinAssociateHelpInstance(help, NULLHANDLE));
    EXPECT_FALSE(WinAssociateHelpInstance(help, other));
    // A window that is not a help instance is refused as well.
    EXPECT_FALSE(WinDestroyHelpInstance(frame));
}

// The help path: the boot drive's \OS2\HELP, the program's folder, the
// current folder; names match ignoring letter case.
TEST(HelpPath, FindsFilesInOrderIgnoringCase) {
    std::string cwd = g_root + "/cwd";
    std::filesystem::create_directories(cwd);
    std::filesystem::create_directories(g_root + "/C/OS2/HELP");
    // The search goes by name alone, so the contents do not matter.
    std::ofstream(cwd + "/Nur.Hier.HLP") << "x";
    std::ofstream(cwd + "/BEIDE.hlp") << "x";
    // The same name as in the current folder, in other letter case, to show which folder wins.
    std::ofstream(g_root + "/C/OS2/HELP/beide.HLP") << "x";
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    std::vector<std::string> path = HelpPath();
    // The folder of the program lies between the first and the last entry.
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.front(), g_root + "/C/OS2/HELP");
    EXPECT_EQ(path.back(), ".");
    // A hit in the current folder keeps the "." of the path, and an empty string means not found.
    // The name with drive C is looked up under the root folder; the same name on drive D finds
    // nothing.
    struct Case {
        const char* name;
        std::string found;
    } cases[] = {
        {"nur.hier.hlp", "./Nur.Hier.HLP"},
        {"Beide.Hlp", g_root + "/C/OS2/HELP/beide.HLP"},
        {"c:\\os2\\help\\BEIDE.HLP", g_root + "/C/OS2/HELP/beide.HLP"},
        {"fehlt.hlp", ""},
        {"D:\\OS2\\HELP\\BEIDE.HLP", ""},
        {"..\\BEIDE.hlp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindHelpFile(c.name), c.found);
    }
    // A full host path is taken as given, ahead of the file of that name on the help path.
    EXPECT_EQ(FindHelpFile(cwd + "/BEIDE.hlp"), cwd + "/BEIDE.hlp");
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
