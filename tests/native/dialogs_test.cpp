// The editor's dialogs by mouse on the desktop: every push button, entry
// field, list entry and value-set cell used below is clicked where the
// user sees it, with the editor at its default place, maximised and moved,
// and the effect is what the keyboard gives. Where each control stands
// comes from a headless run of the same program opening the same dialog
// (its dump): the dialogs centre themselves on a screen of the same size,
// with the same fonts and layout on both backends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xsession.h"

namespace {

using xs::Sh;

constexpr int kScreenCy = 768;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A control of a dialog as the headless dump lists it: PM screen rectangle.
struct Ctl {
    std::string cls, text;
    int id = 0, x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::string> drawn;  // texts it drew (list entries in order)
};

int Field(const std::string& line, const std::string& name) {
    size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + name.size() + 2);
}

std::string Quoted(const std::string& line, const std::string& start) {
    size_t at = line.find(start);
    if (at == std::string::npos) return "";
    at += start.size();
    size_t end = line.find('"', at);
    return line.substr(at, end - at);
}

// The topmost top-level window of a dump and its controls, by id.
std::map<int, Ctl> TopDialog(const std::string& dump, Ctl* frame) {
    std::map<int, Ctl> out;
    std::istringstream in(dump);
    std::string line;
    int state = 0;  // 0 before the dialog, 1 inside, 2 after
    Ctl* last = nullptr;
    while (state < 2 && std::getline(in, line)) {
        bool top = line.rfind("  hwnd=", 0) == 0;
        bool child = line.rfind("    hwnd=", 0) == 0;
        if (top) {
            if (state == 1) {
                state = 2;
                break;
            }
            state = 1;
            frame->text = Quoted(line, "text=\"");
            frame->x = Field(line, "x");
            frame->y = Field(line, "y");
            frame->cx = Field(line, "cx");
            frame->cy = Field(line, "cy");
            continue;
        }
        if (state != 1) continue;
        if (child) {
            Ctl c;
            c.cls = Quoted(line, "class=");
            c.cls = line.substr(line.find("class=") + 6, line.find(' ', line.find("class=")) - line.find("class=") - 6);
            c.id = Field(line, "id");
            c.text = Quoted(line, "text=\"");
            c.x = Field(line, "x");
            c.y = Field(line, "y");
            c.cx = Field(line, "cx");
            c.cy = Field(line, "cy");
            last = &(out[c.id] = c);
        } else if (last && line.find("  drawn \"") != std::string::npos && line.rfind("      drawn", 0) == 0) {
            last->drawn.push_back(Quoted(line, "drawn \""));
        } else if (line.rfind("      hwnd=", 0) == 0) {
            last = nullptr;  // a grandchild (a list's scroll bar): its lines are not the control's
        }
    }
    return out;
}

// Host coordinates of a PM screen point, for xdotool.
std::string Host(int x, int y) { return std::to_string(x) + " " + std::to_string(kScreenCy - 1 - y); }

// How each dialog is opened, as key chords of a script; the same keys go
// to the desktop through xdotool.
struct Opener {
    const char* name;
    std::vector<std::string> keys;
};
const Opener kOpeners[] = {
    {"goto", {"alt+i"}},
    {"find", {"alt+s"}},
    {"colours", {"alt+e", "f"}},
    {"font", {"alt+e", "s"}},
    {"tabs", {"alt+e", "t"}},
    {"about", {"alt+h", "Up", "Enter"}},
    {"open", {"F10", "Down", "Down", "Enter"}},
};
// The message box that "Alle ersetzen" shows, as the PM layer's own clicks
// reach it in the headless run.
const char* const kReplacedSteps =
    "key ctrl+Home\nkey alt+s\nclick-id 901\nkey End\nkey shift+Home\ntype Zeile\nclick-id 902\ntype Z\n"
    "click-id 1\nclick-id 904\n";

std::string XdoKey(std::string k) {
    if (k == "Enter") return "Return";
    return k;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = xs::MissingWexa(&wexa_);
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(folder_.path(), "");
        dir_ = folder_.path();
        file_ = dir_ + "/brief.txt";
        // The headless run's files stay out of the folder the file dialog lists.
        ASSERT_NE(layoutFolder_.path(), "");
        layoutDir_ = layoutFolder_.path();
        Reset();
        std::ofstream(dir_ + "/b.txt", std::ios::binary) << "Andere Datei\n";
        Layouts();
    }
    void Reset() { std::ofstream(file_, std::ios::binary) << "Zeile eins\nZeile zwei\nZeile drei\n"; }

    // The layout of every dialog from one headless run.
    void Layouts() {
        std::string script;
        for (const Opener& o : kOpeners) {
            for (const std::string& k : o.keys) script += "key " + k + "\n";
            script += "dump " + layoutDir_ + "/" + o.name + ".dump\nkey Escape\n";
        }
        script += kReplacedSteps;
        script += "dump " + layoutDir_ + "/replaced.dump\nkey Enter\nclick-id 2\nkey alt+F4\nkey n\n";
        std::ofstream(layoutDir_ + "/layout.script") << script;
        int status = 0;
        Sh("cd " + dir_ + " && PM_ROOT=" + layoutDir_ + "/root PM_SCRIPT=" + layoutDir_ + "/layout.script " + wexa_ +
               " " + file_ + " 2>&1",
           &status);
        ASSERT_EQ(status, 0) << "the headless run that gives the layouts failed";
        for (const Opener& o : kOpeners) {
            Ctl frame;
            layout_[o.name] = TopDialog(ReadFile(layoutDir_ + "/" + o.name + ".dump"), &frame);
            frames_[o.name] = frame;
            ASSERT_FALSE(layout_[o.name].empty()) << o.name;
        }
        Ctl box;
        layout_["replaced"] = TopDialog(ReadFile(layoutDir_ + "/replaced.dump"), &box);
        ASSERT_EQ(box.text, "Ersetzen");
        Reset();
    }

    enum class Place { Default, Maximised, Moved };

    // Starts wexa on the desktop and puts its frame in place; each place
    // has a profile of its own, so that no run starts where another ended.
    std::unique_ptr<xs::Child> Start(Place place) {
        // In the text's folder, as the headless run: the file dialog lists
        // the working folder.
        char cwd[4096];
        EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(chdir(dir_.c_str()), 0);
        auto c = std::make_unique<xs::Child>(
            std::vector<std::string>{wexa_, file_},
            std::vector<std::string>{"PM_BACKEND=", "PM_ROOT=" + layoutDir_ + "/root-" + std::to_string(int(place))});
        EXPECT_EQ(chdir(cwd), 0);
        if (frame_.cx == 0) frame_ = xs::OnlyClient(200, 10000);
        Pause(800);
        if (place == Place::Maximised) {
            // The frame's own maximise button, right in its title bar.
            Click(frame_.x + frame_.cx - 14, frame_.y + 14, true);
            Pause(800);
        } else if (place == Place::Moved) {
            Sh("xdotool windowmove " + std::to_string(frame_.window) + " 300 200");
            Pause(800);
        }
        if (xs::HostRect now = xs::ClientNow(frame_.window); now.window) frame_ = now;
        return c;
    }
    // A click at a host point (host: y from the top) or a PM point.
    static void Click(int x, int y, bool host = false) {
        Sh("xdotool mousemove " + (host ? std::to_string(x) + " " + std::to_string(y) : Host(x, y)) + " click 1");
        Pause(250);
    }
    void ClickCtl(const std::string& dlg, int id) {
        const Ctl& c = layout_[dlg][id];
        ASSERT_GT(c.cx, 0) << dlg << " has no control " << id;
        Click(c.x + c.cx / 2, c.y + c.cy / 2);
    }
    void Open(const std::string& dlg) {
        for (const Opener& o : kOpeners)
            if (dlg == o.name)
                for (const std::string& k : o.keys) {
                    Sh("xdotool key " + XdoKey(k));
                    Pause(150);
                }
        WaitForWindows(2);
        Pause(400);
    }
    static void Type(const std::string& s) {
        Sh("xdotool type '" + s + "'");
        Pause(150);
    }
    static void Keys(const std::string& s) {
        Sh("xdotool key " + s);
        Pause(150);
    }
    // Waits until the window manager lists n client windows.
    static bool WaitForWindows(size_t n) {
        for (int i = 0; i < 60; ++i) {
            if (xs::ClientWindows().size() == n) return true;
            Pause(50);
        }
        return false;
    }
    // Rows of a list box that hold text, top to bottom: the middle of each
    // run of screen rows (PM y) in which some pixel stands out from the
    // row's own background (white, or the selection's colour).
    static std::vector<int> TextRows(const Ctl& list) {
        xs::Shot s;
        std::vector<int> rows;
        if (!xs::TakeShot(&s)) return rows;
        auto far = [](uint32_t a, uint32_t b) {
            int d = 0;
            for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
            return d > 240;
        };
        int runStart = -1;
        const int top = list.y + list.cy - 3;
        std::vector<int> runs;
        for (int y = top; y >= list.y + 2; --y) {
            uint32_t bg = s.At(list.x + 3, y);
            bool ink = false;
            for (int x = list.x + 4; x < list.x + list.cx - 20 && !ink; ++x) ink = far(s.At(x, y), bg);
            if (ink && runStart < 0) runStart = y;
            if (!ink && runStart >= 0) {
                runs.push_back((runStart + y + 1) / 2);
                runStart = -1;
            }
        }
        // The entries stand at one pitch: the most common distance between
        // runs (a selected entry's highlight may split or join runs), and
        // the most common place of a run within its entry.
        std::map<int, int> pitches, offsets;
        for (size_t i = 1; i < runs.size(); ++i) ++pitches[runs[i - 1] - runs[i]];
        int pitch = 0, best = 0;
        for (auto [p, n] : pitches)
            if (n > best && p > 4) pitch = p, best = n;
        if (pitch == 0) return runs;
        for (int r : runs) ++offsets[(top - r) % pitch];
        int offset = 0;
        best = 0;
        for (auto [o, n] : offsets)
            if (n > best) offset = o, best = n;
        for (int y = top - offset; y >= list.y + 2; y -= pitch) rows.push_back(y);
        return rows;
    }

    std::string wexa_, dir_, file_, layoutDir_;
    std::map<std::string, std::map<int, Ctl>> layout_;
    std::map<std::string, Ctl> frames_;
    xs::HostRect frame_;
    xs::TempFolder folder_{"pmnative-dlg"}, layoutFolder_{"pmnative-layout"};
};

constexpr int kOk = 1, kCancel = 2;

// Push buttons and entry fields of go to line, find and replace, tab
// stops and the about box, in each place of the editor: the file shows the
// edits the buttons made, and each closing button closed its dialog.
TEST_F(Dialogs, PushButtonsAndEntryFieldsTakeTheMouseWhereverTheEditorIs) {
    struct PlaceCase {
        Place place;
        const char* name;
    } places[] = {{Place::Default, "default"}, {Place::Maximised, "maximised"}, {Place::Moved, "moved"}};
    for (const PlaceCase& pc : places) {
        SCOPED_TRACE(pc.name);
        Reset();
        frame_ = xs::HostRect{};
        auto w = Start(pc.place);
        ASSERT_GT(frame_.cx, 200) << "no frame of wexa appeared; " << w->err();
        if (pc.place == Place::Maximised) {
            EXPECT_NE(Sh("xprop -id " + std::to_string(frame_.window) + " _NET_WM_STATE").find("MAXIMIZED"),
                      std::string::npos);
            EXPECT_GE(frame_.cx, 1000);
        }
        if (pc.place == Place::Moved) {
            EXPECT_EQ(frame_.x, 300);
        }

        // Go to line 3 with OK, then type there.
        Open("goto");
        Type("3");
        ClickCtl("goto", kOk);
        EXPECT_TRUE(WaitForWindows(1)) << "OK did not close the go-to-line dialog";
        Type("X");
        // Cancel closes it and leaves the cursor.
        Open("goto");
        ClickCtl("goto", kCancel);
        EXPECT_TRUE(WaitForWindows(1)) << "Abbruch did not close the go-to-line dialog";

        // Find "zwei" (searching from the top) with "Suchen", close with
        // "Abbruch", type over the match.
        Keys("ctrl+Home");
        Open("find");
        Type("zwei");
        ClickCtl("find", kOk);
        ClickCtl("find", kCancel);
        EXPECT_TRUE(WaitForWindows(1)) << "Abbruch did not close the find dialog";
        Type("2");
        // Replace every "Zeile" by "Z": both entry fields clicked into,
        // "Suchen" (which finds the first and enables the replacing), then
        // "Alle ersetzen" and the OK of the message box it shows.
        Keys("ctrl+Home");
        Open("find");
        ClickCtl("find", 901);  // the target field
        Keys("End shift+Home");
        Type("Zeile");
        ClickCtl("find", 902);  // the replacement field
        Type("Z");
        ClickCtl("find", kOk);
        ClickCtl("find", 904);  // "Alle ersetzen"
        EXPECT_TRUE(WaitForWindows(3)) << "no message box after Alle ersetzen";
        Pause(300);
        ClickCtl("replaced", kOk);
        EXPECT_TRUE(WaitForWindows(2)) << "OK did not close the message box";
        ClickCtl("find", kCancel);
        EXPECT_TRUE(WaitForWindows(1));

        // Tab stops and the about box close with their buttons.
        Open("tabs");
        ClickCtl("tabs", 10102);  // "Fertig"
        EXPECT_TRUE(WaitForWindows(1)) << "Fertig did not close the tab stops";
        Open("about");
        ClickCtl("about", kOk);
        EXPECT_TRUE(WaitForWindows(1)) << "OK did not close the about box";

        Keys("F2");
        Pause(600);
        EXPECT_EQ(ReadFile(file_), "Z eins\nZ 2\nXZ drei\n");
        Keys("alt+F4");
        EXPECT_EQ(w->Wait(8000), 0) << w->err();
    }
}

// Every cell of the colours' value set, chosen with the mouse for the
// background and applied with "Wählen", colours the editing area as the
// cell shows it.
TEST_F(Dialogs, EveryColourCellTakesTheMouse) {
    auto w = Start(Place::Default);
    ASSERT_GT(frame_.cx, 200) << "no frame of wexa appeared; " << w->err();
    Open("colours");
    const Ctl& set = layout_["colours"][10001];
    ASSERT_GT(set.cx, 0);
    ClickCtl("colours", 10010);  // "Hintergr."
    xs::Shot before;
    ASSERT_TRUE(xs::TakeShot(&before));
    // A point of the editing area right of its text, below the first rows.
    int ex = frame_.x + 40, ey = kScreenCy - 1 - (frame_.y + frame_.cy - 60);
    std::map<uint32_t, int> seen;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
            int x = set.x + (2 * col + 1) * set.cx / 8, y = set.y + set.cy - (2 * row + 1) * set.cy / 6;
            uint32_t cell = before.At(x, y);
            Click(x, y);
            ClickCtl("colours", 10004);  // "Wählen"
            Pause(300);
            xs::Shot after;
            ASSERT_TRUE(xs::TakeShot(&after));
            EXPECT_EQ(after.At(ex, ey), cell);
            ++seen[cell];
        }
    EXPECT_GE(seen.size(), 10u) << "the cells show different colours";
    ClickCtl("colours", 10005);  // "Fertig"
    EXPECT_TRUE(WaitForWindows(1));
    Keys("alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The list entries of the font and the open dialogs: a font chosen with the
// mouse shows the editor's text as the same font chosen with the keys, and
// a file clicked in the open dialog is the one that opens.
TEST_F(Dialogs, ListEntriesTakeTheMouse) {
    auto w = Start(Place::Moved);
    ASSERT_GT(frame_.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto editorShot = [&]() {
        xs::Shot s;
        EXPECT_TRUE(xs::TakeShot(&s));
        std::vector<uint32_t> px;
        for (int y = frame_.y + 90; y < frame_.y + 200; ++y)
            for (int x = frame_.x + 10; x < frame_.x + 300; ++x) px.push_back(s.At(x, kScreenCy - 1 - y));
        return px;
    };
    const std::vector<uint32_t> plain = editorShot();
    const Ctl& names = layout_["font"][801];
    ASSERT_EQ(names.drawn.size(), 5u) << "the five families";
    for (int entry = 0; entry < 5; ++entry) {
        SCOPED_TRACE(names.drawn[size_t(entry)]);
        Open("font");
        std::vector<int> rows = TextRows(names);
        ASSERT_GE(rows.size(), 5u);
        Click(names.x + 30, rows[size_t(entry)]);
        ClickCtl("font", kOk);
        EXPECT_TRUE(WaitForWindows(1));
        Pause(300);
        std::vector<uint32_t> byMouse = editorShot();
        // The same entry with the keys.
        Open("font");
        Keys("Home");
        for (int i = 0; i < entry; ++i) Keys("Down");
        Keys("Return");
        EXPECT_TRUE(WaitForWindows(1));
        Pause(300);
        EXPECT_TRUE(byMouse == editorShot()) << "mouse and keys chose different fonts";
        if (entry == 2) {
            EXPECT_FALSE(byMouse == plain) << "Courier looks like the default font";
        }
    }
    // The open dialog: a click on b.txt in its list of files and "Öffnen"
    // open that file.
    const Ctl& files = layout_["open"][266];
    size_t index = 0;
    while (index < files.drawn.size() && files.drawn[index] != "b.txt") ++index;
    ASSERT_LT(index, files.drawn.size()) << "b.txt is not in the list";
    Open("open");
    std::vector<int> rows = TextRows(files);
    ASSERT_GT(rows.size(), index);
    Click(files.x + 30, rows[index]);
    ClickCtl("open", kOk);
    EXPECT_TRUE(WaitForWindows(1));
    Pause(500);
    EXPECT_NE(Sh("xprop -id " + std::to_string(frame_.window) + " _NET_WM_NAME WM_NAME").find("b.txt"),
              std::string::npos);
    Keys("alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

}  // namespace
