// The scripted headless run, beside the headless backend: the steps of
// PM_SCRIPT (or of pm::test::RunScript), parsed up front. The backend's
// wait runs the next step whenever the program would block (nothing
// posted, no input waiting, nothing to paint, no timer due): input steps
// queue the events the wait then hands the core, `wait` moves the virtual
// clock in slices that stop at every due timer, and the other steps ask the
// window system through its interface for the scripted run (core.h). The
// window core knows nothing of scripts.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "backend.h"
#include "codepage.h"
#include "core.h"
#include "pm/pmwin.h"
#include "script.h"
#include "testing.h"

namespace pm::headless {
namespace {

struct Step {
    int line = 0;
    std::string op;
    std::string rest;  // everything after the one blank behind the step's name
    std::vector<long> nums;
    std::string word;  // FILE, CLASS or TEXT
    // key chords
    bool shift = false, ctrl = false, alt = false;
    unsigned vk = 0;
    char32_t ch = 0;
    int button = 1;
    std::string action;
    std::vector<std::string> files;  // drag, drop
    unsigned dropOp = kDropDefault;
};

struct Script {
    bool active = false;
    bool inProcess = false;
    std::vector<Step> steps;
    size_t next = 0;
    uint64_t waitLeft = 0;
    int status = 0;
    std::string error;
    int exhaustedNested = 0;
    int lastLine = 0;
};
Script g_script;

[[noreturn]] void EndRun(int status, const std::string& msg) {
    if (!msg.empty()) fprintf(stderr, "%s\n", msg.c_str());
    fflush(stderr);
    fflush(stdout);
    _exit(status);
}

constexpr long kLongestWait = 86400000;

std::string Where(int line) { return "PM_SCRIPT:" + std::to_string(line) + ": "; }

// What the process holds besides the window system's objects, for the
// `counts` step: open file descriptors, threads, and the resident and peak
// memory in kilobytes (which vary from run to run; the others do not).
std::string ProcessCounts() {
    size_t fds = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++fds;
        closedir(d);
        --fds;  // the one the listing itself holds
    }
    std::string threads = "0", rss = "0", hwm = "0";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key, value;
        in >> key >> value;
        if (key == "Threads:") threads = value;
        if (key == "VmRSS:") rss = value;
        if (key == "VmHWM:") hwm = value;
    }
    return "fds=" + std::to_string(fds) + " threads=" + threads + " rss-kb=" + rss + " hwm-kb=" + hwm;
}

bool ParseLong(const std::string& s, long* out) {
    if (s.empty()) return false;
    size_t i = 0;
    if (s[0] == '-') i = 1;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!isdigit(static_cast<unsigned char>(s[k]))) return false;
    if (s.size() > 10) return false;
    *out = strtol(s.c_str(), nullptr, 10);
    return true;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    std::string w;
    while (in >> w) v.push_back(w);
    return v;
}

bool IEquals(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool DropOpFromName(const std::string& name, unsigned* op) {
    static const struct {
        const char* name;
        unsigned op;
    } kOps[] = {{"default", kDropDefault}, {"copy", kDropCopy},     {"move", kDropMove},
                {"link", kDropLink},       {"create", kDropCreate}, {"unknown", kDropUnknown}};
    for (const auto& k : kOps)
        if (name == k.name) {
            *op = k.op;
            return true;
        }
    return false;
}

bool ParseChord(const std::string& text, Step* st) {
    std::string s = text;
    for (;;) {
        size_t plus = s.find('+');
        if (plus == std::string::npos || plus + 1 >= s.size()) break;
        std::string mod = s.substr(0, plus);
        if (IEquals(mod, "shift"))
            st->shift = true;
        else if (IEquals(mod, "ctrl"))
            st->ctrl = true;
        else if (IEquals(mod, "alt"))
            st->alt = true;
        else
            return false;
        s = s.substr(plus + 1);
    }
    static const struct {
        const char* name;
        unsigned vk;
    } kNames[] = {
        {"Tab", VK_TAB},
        {"Enter", VK_NEWLINE},
        {"Escape", VK_ESC},
        {"Esc", VK_ESC},
        {"Backspace", VK_BACKSPACE},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"Left", VK_LEFT},
        {"Right", VK_RIGHT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"PageUp", VK_PAGEUP},
        {"PageDown", VK_PAGEDOWN},
        {"Space", VK_SPACE},
        {"Alt", VK_ALT},
        {"Shift", VK_SHIFT},
        {"Ctrl", VK_CTRL},
    };
    for (const auto& k : kNames)
        if (IEquals(s, k.name)) {
            st->vk = k.vk;
            return true;
        }
    if ((s[0] == 'F' || s[0] == 'f') && s.size() >= 2 && s.size() <= 3) {
        long n;
        if (ParseLong(s.substr(1), &n) && n >= 1 && n <= 12) {
            st->vk = VK_F1 + unsigned(n - 1);
            return true;
        }
    }
    if (s.size() == 1 && s[0] > ' ' && s[0] < 0x7f) {
        st->ch = char32_t(tolower(static_cast<unsigned char>(s[0])));
        return true;
    }
    return false;
}

// Parses one line; an empty op means a comment or blank line. A clipboard
// step takes its text out of *owned (the line's own string) when given.
bool ParseLine(std::string_view raw, int line, Step* st, std::string* error, std::string* owned = nullptr) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    st->line = line;
    if (raw.empty() || raw[0] == '#') return true;
    // A clipboard text is taken as it stands, copied once: it may be a
    // hundred megabytes on one line.
    for (const char* textOp : {"clip", "primary"}) {
        std::string_view name(textOp);
        if (raw.substr(0, name.size()) == name && (raw.size() == name.size() || raw[name.size()] == ' ')) {
            st->op = textOp;
            size_t from = std::min(raw.size(), name.size() + 1);
            if (owned && owned->data() == raw.data()) {
                owned->resize(raw.size());
                owned->erase(0, from);
                st->word = std::move(*owned);
            } else {
                st->word = std::string(raw.substr(from));
            }
            return true;
        }
    }
    std::string s(raw);
    size_t sp = s.find(' ');
    st->op = s.substr(0, sp);
    st->rest = sp == std::string::npos ? std::string() : s.substr(sp + 1);
    std::vector<std::string> w = Words(st->rest);
    auto bad = [&](const std::string& what) {
        *error = Where(line) + what;
        return false;
    };
    auto nums = [&](size_t from, size_t count) {
        if (w.size() != from + count) return false;
        for (size_t i = from; i < w.size(); ++i) {
            long v;
            if (!ParseLong(w[i], &v)) return false;
            st->nums.push_back(v);
        }
        return true;
    };
    const std::string& op = st->op;
    if (op == "type") {
        if (sp == std::string::npos) return bad("type needs a text");
        return true;
    }
    if (op == "key") {
        if (w.size() != 1 || !ParseChord(w[0], st)) return bad("malformed key chord \"" + st->rest + "\"");
        return true;
    }
    if (op == "mouse") {
        if (w.size() != 4) return bad("mouse needs ACTION BUTTON X Y");
        st->action = w[0];
        if (st->action != "down" && st->action != "up" && st->action != "click" && st->action != "dblclick")
            return bad("unknown mouse action \"" + st->action + "\"");
        if (w[1] != "1" && w[1] != "2" && w[1] != "3") return bad("mouse button must be 1, 2 or 3");
        st->button = w[1][0] - '0';
        if (!nums(2, 2)) return bad("malformed coordinates");
        return true;
    }
    if (op == "move") {
        if (!nums(0, 2)) return bad("malformed coordinates");
        return true;
    }
    if (op == "click-id") {
        if (w.size() == 2) {
            if (w[1] != "1" && w[1] != "2") return bad("button must be 1 or 2");
            st->button = w[1] == "1" ? 1 : 2;
            w.pop_back();
        }
        if (!nums(0, 1)) return bad("click-id needs a window id");
        return true;
    }
    if (op == "click-item") {
        if (!nums(0, 1)) return bad("click-item needs an item id");
        return true;
    }
    if (op == "drag" || op == "drop") {
        // FILE X Y [OP]: FILE may name several files separated by "|" and
        // contain blanks; OP is the operation the drag asks for.
        size_t trailing = 2;
        if (w.size() >= 4 && DropOpFromName(w.back(), &st->dropOp)) trailing = 3;
        if (w.size() < trailing + 1) return bad(op + " needs FILE X Y");
        long x, y;
        if (!ParseLong(w[w.size() - trailing], &x) || !ParseLong(w[w.size() - trailing + 1], &y))
            return bad("malformed coordinates");
        st->nums = {x, y};
        std::string r = st->rest;
        while (!r.empty() && r.back() == ' ') r.pop_back();
        for (size_t k = 0; k < trailing; ++k) {
            size_t e = r.find_last_of(' ');
            r = r.substr(0, e);
            while (!r.empty() && r.back() == ' ') r.pop_back();
        }
        st->word = r;
        size_t start = 0;
        for (;;) {
            size_t bar = r.find('|', start);
            std::string name = r.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (name.empty()) return bad(op + ": an empty file name");
            st->files.push_back(name);
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return true;
    }
    if (op == "wait") {
        // A day at most: a longer wait is a mistake in the script, and the
        // run would sit through every timer tick of it.
        if (!nums(0, 1) || st->nums[0] < 0 || st->nums[0] > kLongestWait)
            return bad("wait needs milliseconds from 0 to " + std::to_string(kLongestWait));
        return true;
    }
    if (op == "shot" || op == "dump" || op == "read-primary" || op == "counts") {
        if (st->rest.empty()) return bad(op + " needs a file name");
        st->word = st->rest;
        return true;
    }
    if (op == "expect-window") {
        st->word = st->rest;
        return true;
    }
    if (op == "expect-drag") {
        if (w.empty()) return bad("expect-drag needs an answer");
        for (const std::string& x : w) st->word += (st->word.empty() ? "" : " ") + x;
        return true;
    }
    if (op == "signal") {
        // The process gets the signal, as if sent from outside.
        if (w.size() != 1 || (w[0] != "TERM" && w[0] != "HUP" && w[0] != "INT" && w[0] != "KILL"))
            return bad("signal needs TERM, HUP, INT or KILL");
        st->word = w[0];
        return true;
    }
    if (op == "lose-display") {
        if (!w.empty()) return bad("lose-display takes nothing");
        return true;
    }
    if (op == "expect-focus-class") {
        if (w.size() != 1) return bad("expect-focus-class needs a class name");
        st->word = w[0];
        return true;
    }
    return bad("unknown step \"" + op + "\"");
}

bool Parse(std::string_view text, std::vector<Step>* out, std::string* error) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        ++n;
        Step st;
        if (!ParseLine(text.substr(start, end - start), n, &st, error)) return false;
        if (!st.op.empty()) out->push_back(std::move(st));
        start = end + 1;
    }
    g_script.lastLine = n;
    return true;
}

// ---- Running the steps ---------------------------------------------------------

void Fail(int status, const std::string& msg) {
    if (!g_script.inProcess) EndRun(status, msg);
    if (g_script.status == 0) {
        g_script.status = status;
        g_script.error = msg;
    }
    g_script.next = g_script.steps.size();
    g_script.waitLeft = 0;
}

Event KeyEv(bool down, unsigned vk, char32_t ch, bool shift, bool ctrl, bool alt) {
    Event e;
    e.type = EventType::Key;
    e.down = down;
    e.vk = vk;
    e.ch = ch;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    return e;
}

void PushChord(const Step& st) {
    bool sh = false, ct = false, al = false;
    if (st.shift) PushEvent(KeyEv(true, VK_SHIFT, 0, sh = true, ct, al));
    if (st.ctrl) PushEvent(KeyEv(true, VK_CTRL, 0, sh, ct = true, al));
    if (st.alt) PushEvent(KeyEv(true, VK_ALT, 0, sh, ct, al = true));
    if (st.vk == VK_SHIFT || st.vk == VK_CTRL || st.vk == VK_ALT) {
        bool s2 = sh || st.vk == VK_SHIFT, c2 = ct || st.vk == VK_CTRL, a2 = al || st.vk == VK_ALT;
        PushEvent(KeyEv(true, st.vk, 0, s2, c2, a2));
        PushEvent(KeyEv(false, st.vk, 0, sh, ct, al));
    } else if (st.vk) {
        PushEvent(KeyEv(true, st.vk, 0, sh, ct, al));
        PushEvent(KeyEv(false, st.vk, 0, sh, ct, al));
    } else {
        PushEvent(KeyEv(true, 0, st.ch, sh, ct, al));
        if (!ct && !al) {
            Event t;
            t.type = EventType::Text;
            char32_t c = st.ch;
            if (sh && c < 0x80) c = char32_t(toupper(int(c)));
            cp850::AppendUtf8(&t.text, c);
            t.shift = sh;
            PushEvent(t);
        }
        PushEvent(KeyEv(false, 0, st.ch, sh, ct, al));
    }
    if (st.alt) PushEvent(KeyEv(false, VK_ALT, 0, sh, ct, al = false));
    if (st.ctrl) PushEvent(KeyEv(false, VK_CTRL, 0, sh, ct = false, al));
    if (st.shift) PushEvent(KeyEv(false, VK_SHIFT, 0, sh = false, ct, al));
}

void PushType(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        int n = cp850::DecodeUtf8(text, i, &cp);
        if (n <= 0) {
            cp = 0xFFFD;
            n = 1;
        }
        bool upper = cp < 0x80 && isupper(int(cp));
        char32_t keyCh = cp < 0x80 ? char32_t(tolower(int(cp))) : cp;
        PushEvent(KeyEv(true, 0, keyCh, upper, false, false));
        Event t;
        t.type = EventType::Text;
        t.text = text.substr(i, size_t(n));
        t.shift = upper;
        PushEvent(t);
        // The release leaves no Shift held: typing a capital letter must not
        // turn the next click into a shifted one.
        PushEvent(KeyEv(false, 0, keyCh, false, false, false));
        i += size_t(n);
    }
}

void PushMove(long x, long y) {
    Event e;
    e.type = EventType::MouseMove;
    e.x = int(x);
    e.y = int(y);
    PushEvent(e);
}

void PushButton(int button, bool down, long x, long y) {
    Event e;
    e.type = EventType::MouseButton;
    e.button = button;
    e.down = down;
    e.x = int(x);
    e.y = int(y);
    PushEvent(e);
}

void PushClick(int button, long x, long y, bool dbl) {
    PushMove(x, y);
    PushButton(button, true, x, y);
    PushButton(button, false, x, y);
    if (dbl) {
        PushButton(button, true, x, y);
        PushButton(button, false, x, y);
    }
}

void RunStep(Step& st) {
    const std::string& op = st.op;
    if (op == "type") {
        PushType(st.rest);
    } else if (op == "key") {
        PushChord(st);
    } else if (op == "mouse") {
        long x = st.nums[0], y = st.nums[1];
        PushMove(x, y);
        if (st.action == "down") PushButton(st.button, true, x, y);
        if (st.action == "up") PushButton(st.button, false, x, y);
        if (st.action == "click") PushClick(st.button, x, y, false);
        if (st.action == "dblclick") PushClick(st.button, x, y, true);
    } else if (op == "move") {
        PushMove(st.nums[0], st.nums[1]);
    } else if (op == "click-id") {
        RECTL r;
        if (!core::TopmostVisibleWindowRect(ULONG(st.nums[0]), &r))
            return Fail(4, Where(st.line) + "click-id: no visible window with id " + std::to_string(st.nums[0]));
        PushClick(st.button, r.xLeft + (r.xRight - r.xLeft) / 2, r.yBottom + (r.yTop - r.yBottom) / 2, false);
    } else if (op == "click-item") {
        RECTL r;
        if (!core::FindMenuItem(ULONG(st.nums[0]), &r))
            return Fail(4, Where(st.line) + "click-item: no visible menu item with id " + std::to_string(st.nums[0]));
        PushClick(1, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, false);
    } else if (op == "drag" || op == "drop") {
        // The same event the desktop backend makes of another program's drag.
        Event e;
        e.type = op == "drag" ? EventType::DragOver : EventType::Drop;
        e.files = st.files;
        e.dropOp = st.dropOp;
        e.x = int(st.nums[0]);
        e.y = int(st.nums[1]);
        PushEvent(e);
    } else if (op == "clip") {
        // The steps run only through the headless wait: the text moves to
        // the headless clipboard without a copy.
        TakeClipboard(std::move(st.word));
        std::string().swap(st.word);
    } else if (op == "primary") {
        TakePrimary(std::move(st.word));
        std::string().swap(st.word);
    } else if (op == "read-primary") {
        // As another program pasting it: this program's selection is made
        // into text only now.
        std::string text;
        ReadPrimary(&text);
        std::ofstream out(st.word, std::ios::binary);
        out.write(text.data(), std::streamsize(text.size()));
        out.close();
        if (!out) return Fail(2, Where(st.line) + "cannot write " + st.word);
    } else if (op == "wait") {
        g_script.waitLeft = uint64_t(st.nums[0]);
    } else if (op == "shot") {
        Surface s;
        core::ScreenShot(&s);
        std::string err;
        if (!WritePng(s, st.word, &err)) return Fail(2, Where(st.line) + err);
    } else if (op == "dump") {
        std::string text = core::DumpText();
        std::ofstream out(st.word, std::ios::binary);
        out << text;
        out.close();
        if (!out) return Fail(2, Where(st.line) + "cannot write " + st.word);
    } else if (op == "counts") {
        std::ofstream out(st.word, std::ios::app | std::ios::binary);
        out << core::LiveCounts() << ' ' << ProcessCounts() << '\n';
        out.close();
        if (!out) return Fail(2, Where(st.line) + "cannot write " + st.word);
    } else if (op == "expect-window") {
        if (!core::VisibleWindowWithText(st.word))
            Fail(4, Where(st.line) + "expect-window: no visible window with the text \"" + st.word + "\"");
    } else if (op == "expect-drag") {
        std::string answer = core::LastDragAnswer();
        if (answer != st.word)
            Fail(4, Where(st.line) + "expect-drag: the last answer was \"" + answer + "\", not \"" + st.word + "\"");
    } else if (op == "signal") {
        raise(st.word == "TERM" ? SIGTERM : st.word == "HUP" ? SIGHUP : st.word == "INT" ? SIGINT : SIGKILL);
    } else if (op == "lose-display") {
        LoseDisplay();
    } else if (op == "expect-focus-class") {
        std::string cls = core::FocusClassName();
        if (cls != st.word)
            Fail(4, Where(st.line) + "expect-focus-class: the focus window is of class " + cls + ", not " + st.word);
    }
}

// Runs the next step, or a slice of a `wait`; false when none is left.
bool ScriptStep(long timeoutMs) {
    // Work of other threads ends before the clock moves on or the next step
    // runs.
    core::WaitForThreadWork();
    if (g_script.waitLeft > 0) {
        uint64_t step = g_script.waitLeft;
        if (timeoutMs >= 0 && uint64_t(timeoutMs) < step) step = uint64_t(timeoutMs);
        AdvanceClock(step);
        g_script.waitLeft -= step;
        return true;
    }
    if (g_script.next >= g_script.steps.size()) return false;
    Step& st = g_script.steps[g_script.next++];
    RunStep(st);
    return true;
}

// Steps that a program never reached would otherwise vanish without a word:
// a test that expects a prompt after a step that ended the program would
// pass whether the prompt came or not.
std::string StepsLeftMessage() {
    return Where(g_script.steps[g_script.next].line) + "the program ended with steps left";
}

void CheckStepsLeftAtExit() {
    if (!g_script.active || g_script.inProcess || g_script.next >= g_script.steps.size()) return;
    EndRun(5, StepsLeftMessage());
}

void QuitLoops() { WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0); }

void ScriptExhausted() {
    if (!g_script.active || !g_script.inProcess) {
        int line = g_script.active ? g_script.lastLine : 0;
        EndRun(3, Where(line) + "script exhausted");
    }
    // In a test process the steps ran out inside a nested loop (a dialog,
    // a menu): WM_QUIT unwinds the loops back to pm::test::RunScript.
    if (g_script.status == 0) {
        g_script.status = 3;
        g_script.error = Where(g_script.lastLine) + "script exhausted inside a modal loop";
    }
    if (++g_script.exhaustedNested > 100) EndRun(3, g_script.error);
    QuitLoops();
}

}  // namespace

void ScriptWait(long timeoutMs) {
    // Without a script (a headless run of its own, or a test process outside
    // RunScript) a wait without limit would never end.
    if (!g_script.active) {
        if (timeoutMs < 0) ScriptExhausted();
        return;
    }
    if (!ScriptStep(timeoutMs)) ScriptExhausted();
}

void LoadScript() {
    // A program that starts the window system a second time goes on with
    // the steps where it left off.
    static bool s_loaded = false;
    if (s_loaded) return;
    s_loaded = true;
    g_script = Script{};
    const char* path = getenv("PM_SCRIPT");
    if (!path || !*path) return;
    // A folder opens as a stream that reads nothing; a FIFO or a device
    // would block or read without end: only a regular file is a script.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) EndRun(2, Where(0) + "cannot read " + std::string(path));
    std::ifstream in(path, std::ios::binary);
    if (!in) EndRun(2, Where(0) + "cannot read " + std::string(path));
    // First where the lines end, then each line read into a string of its
    // own: a clipboard text of a hundred megabytes is held once.
    std::vector<uint64_t> ends;
    {
        std::vector<char> buf(1 << 16);
        uint64_t at = 0;
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
            size_t n = size_t(in.gcount());
            for (const char* q = buf.data();
                 (q = static_cast<const char*>(memchr(q, '\n', n - size_t(q - buf.data())))); ++q)
                ends.push_back(at + uint64_t(q - buf.data()));
            at += n;
        }
        if (ends.empty() ? at > 0 : ends.back() + 1 < at) ends.push_back(at);
        in.clear();
        in.seekg(0);
    }
    std::string error;
    uint64_t start = 0;
    int n = 0;
    for (uint64_t end : ends) {
        std::string line(size_t(end - start), '\0');
        if (!in.read(line.data(), std::streamsize(line.size())))
            EndRun(2, Where(n + 1) + "cannot read " + std::string(path));
        in.ignore(1);  // the line end
        start = end + 1;
        Step step;
        if (!ParseLine(line, ++n, &step, &error, &line)) EndRun(2, error);
        if (!step.op.empty()) g_script.steps.push_back(std::move(step));
    }
    g_script.lastLine = n;
    g_script.active = true;
    // Runs when the program ends by itself, after its own exit sequence.
    atexit(CheckStepsLeftAtExit);
}

}  // namespace pm::headless

namespace pm::test {

using namespace pm::headless;

bool ParseScript(const std::string& steps, size_t* count, std::string* error) {
    std::vector<Step> parsed;
    int lastLine = g_script.lastLine;
    bool ok = Parse(steps, &parsed, error);
    g_script.lastLine = lastLine;
    *count = parsed.size();
    return ok;
}

int RunScript(HAB hab, const std::string& steps, std::string* error) {
    Script saved = std::move(g_script);
    g_script = Script{};
    std::string perr;
    if (!Parse(steps, &g_script.steps, &perr)) {
        if (error) *error = perr;
        g_script = std::move(saved);
        return 2;
    }
    g_script.active = true;
    g_script.inProcess = true;
    QMSG q;
    bool quit = false;
    for (;;) {
        while (!quit && g_script.status == 0 && WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
            if (q.msg == WM_QUIT) {
                // Left for the program's own loop.
                QuitLoops();
                quit = true;
                break;
            }
            WinDispatchMsg(hab, &q);
        }
        if (quit && g_script.status == 0 && g_script.next < g_script.steps.size()) {
            g_script.status = 5;
            g_script.error = StepsLeftMessage();
        }
        if (quit || g_script.status != 0) break;
        if (g_script.next >= g_script.steps.size() && g_script.waitLeft == 0 && !HasPendingEvents()) break;
        core::WaitAsIdle();
    }
    core::PresentDamage();
    int status = g_script.status;
    if (error) *error = g_script.error;
    g_script = std::move(saved);
    return status;
}

}  // namespace pm::test
