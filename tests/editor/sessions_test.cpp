// The editor over a long day and beside other editors: actions repeated
// many times leave nothing behind in the window system, and editors that
// run at the same time share the profile and the recovery copies soundly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_wexa.h"

using namespace wexatest;

namespace {

// The kinds and counts of one line that the script's `counts` step wrote,
// less the memory figures, which vary from run to run.
std::map<std::string, long> CountsOf(const std::string& line) {
    std::map<std::string, long> m;
    std::istringstream in(line);
    for (std::string field; in >> field;) {
        size_t eq = field.find('=');
        if (eq == std::string::npos) continue;
        std::string kind = field.substr(0, eq);
        if (kind == "rss-kb" || kind == "hwm-kb") continue;
        m[kind] = std::stol(field.substr(eq + 1));
    }
    return m;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// What a user does again and again during a day, each with the steps that
// begin and end it, so that the editor is idle and alone again afterwards.
struct Action {
    const char* name;
    std::string steps;
    std::string later;  // the steps from the second time on, when they differ
};

std::vector<Action> DayActions(const TempDir& dir) {
    const std::string file = dir.File("brief.txt");
    return {
        {"type and save", "key ctrl+End\ntype Zeile äöü\nkey Enter\nkey F2\nwait 100\n"},
        {"open the file again", OpenSteps(file) + "wait 100\n"},
        {"find",
         "key ctrl+Home\nkey alt+s\nexpect-window Text suchen und ersetzen\ntype e\nkey Enter\nwait 50\n"
         "key Escape\nwait 50\n"},
        {"go to line", "key alt+i\nexpect-window In eine Zeile ...\ntype 1\nkey Enter\nwait 50\n"},
        {"colours", "key alt+e\nkey f\nexpect-window Farben\nkey Escape\nwait 50\n"},
        {"tab stops", "key alt+e\nkey t\nexpect-window Tabstops\nkey Escape\nwait 50\n"},
        {"font", "click-item 1300\nclick-item 1301\nexpect-window Schriftart\nkey Enter\nwait 50\n"},
        {"help", "key F1\nwait 200\nexpect-window Hilfe für Wexapad\nkey Escape\nwait 50\n"},
        {"about", "click-item 2100\nwait 50\nkey Escape\nwait 50\n"},
        {"context menu", "wait 600\nclick-id 3000 2\nwait 50\nkey Escape\nwait 50\n"},
        {"word wrap on and off",
         "click-item 1300\nclick-item 1007\nwait 50\nclick-item 1300\nclick-item 1007\nwait 50\n"},
        {"print to a file", "key alt+d\nexpect-window Drucken\nkey Enter\nwait 200\n",
         "key alt+d\nexpect-window Drucken\nkey Enter\nexpect-window Datei " + dir.File("brief.pdf") +
             " existiert bereits. Ersetzen?\nkey j\nwait 200\n"},
        {"hidden look and back",
         "wait 600\nclick-id 3000 2\nclick-item 2108\nwait 600\nclick-id 3000 2\nclick-item 2108\nwait 100\n"},
        {"a dropped file",
         "drop " + dir.File("abgelegt.txt") + " 300 400\nwait 200\n" + OpenSteps(file) + "wait 100\n"},
        {"new", "click-item 2001\nwait 100\n" + OpenSteps(file) + "wait 100\n"},
    };
}

// Every action done three times: what the window system holds (windows,
// presentation spaces, bitmaps, pointers, timers, string handles, the
// controls' records, file descriptors, threads) is the same after the third
// time as after the second. (The first fills the caches of fonts and
// bitmaps that a program keeps once it has used them.)
TEST(WexaLongSession, ActionsDoneAgainLeaveNothingBehind) {
    TempDir dir;
    WriteFile(dir.File("brief.txt"), "Erste Zeile\n");
    WriteFile(dir.File("abgelegt.txt"), "Abgelegt\n");
    const std::string counts = dir.File("counts.txt");
    std::vector<Action> actions = DayActions(dir);
    std::string script = "wait 300\n";
    for (int round = 0; round < 3; ++round) {
        for (const Action& a : actions) {
            script += round > 0 && !a.later.empty() ? a.later : a.steps;
            script += "counts " + counts + "\n";
        }
    }
    script += "key F3\n";
    WexaRun run = RunWexa(dir, script, {dir.File("brief.txt")});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> lines = Lines(ReadFile(counts));
    ASSERT_EQ(lines.size(), 3 * actions.size());
    // A save closes the file it replaced on a thread of its own, which
    // holds a descriptor until it ends: for a moment after a save the
    // process has one of each more. A leak raises every line of the third
    // round above the second, so these two are compared by their lowest.
    const std::set<std::string> passing = {"fds", "threads"};
    std::map<std::string, long> lowest[2];
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(actions[i].name);
        std::map<std::string, long> second = CountsOf(lines[actions.size() + i]),
                                    third = CountsOf(lines[2 * actions.size() + i]);
        ASSERT_GT(second["windows"], 0) << lines[i];
        for (const auto& [kind, n] : third) {
            if (passing.count(kind)) continue;
            EXPECT_EQ(n, second[kind]) << kind;
        }
        for (const std::string& kind : passing) {
            for (int r = 0; r < 2; ++r) {
                long n = (r == 0 ? second : third)[kind];
                if (i == 0 || n < lowest[r][kind]) lowest[r][kind] = n;
            }
        }
    }
    for (const std::string& kind : passing) EXPECT_EQ(lowest[1][kind], lowest[0][kind]) << kind;
}

// Everything written into the FIFO, read until its writer closes it.
std::string Drain(const std::string& fifo) {
    std::string text;
    int fd = open(fifo.c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    if (fd >= 0) close(fd);
    return text;
}

std::vector<std::string> RecoveryCopies(const std::string& folder) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.rfind("wexa-", 0) == 0 && n.find(".wiederherstellung") != std::string::npos) v.push_back(n);
    }
    return v;
}

// Two editors started at once after a crash find the same recovery copy:
// only one of them asks about it and restores it, so that the text does
// not come back twice, in two windows that would each save it over the
// other.
TEST(WexaSeveralEditors, ACopyIsOfferedToOneOfTwoEditorsStartedAtOnce) {
    TempDir shared;
    WexaRun crashed = RunWexa(shared, "wait 200\ntype Verloren\nwait 2000\nsignal KILL\n");
    ASSERT_EQ(crashed.status, 128 + SIGKILL) << crashed.stderrText;
    ASSERT_EQ(RecoveryCopies(shared.path()).size(), 1u);
    // Each editor stops at two gates once it is past its start (and inside
    // the question, when it asks); neither goes on before both are at the
    // second, so that both have looked at the copy while the other runs.
    TempDir own[2];
    std::string gate[2][2], seen[2];
    WexaRun run[2];
    std::atomic<int> atFirst{0};
    std::vector<std::thread> editors, gates;
    for (int k = 0; k < 2; ++k) {
        for (int g = 0; g < 2; ++g) {
            gate[k][g] = own[k].File("gate" + std::to_string(g));
            ASSERT_EQ(mkfifo(gate[k][g].c_str(), 0600), 0);
        }
        std::string script = "wait 400\ndump " + gate[k][0] + "\ndump " + gate[k][1] + "\nkey j\nwait 200\ndump " +
                             own[k].File("d.txt") + "\nkey F3\n";
        editors.emplace_back([&, k, script] {
            run[k] = RunWexa(own[k], script, {}, {"PM_ROOT=" + shared.path(), "HOME=" + shared.path()});
        });
        gates.emplace_back([&, k] {
            seen[k] = Drain(gate[k][0]);
            ++atFirst;
            while (atFirst < 2) usleep(1000);
            Drain(gate[k][1]);
        });
    }
    for (auto& t : editors) t.join();
    for (auto& t : gates) t.join();
    int asked = 0, restored = 0;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(run[k].status, 0) << run[k].stderrText;
        if (DumpHas(seen[k], {"class=WC_FRAME", "text=\"Wiederherstellen\""})) ++asked;
        if (DumpHas(ReadFile(own[k].File("d.txt")), {"class=WC_MLE", "text=\"Verloren\""})) ++restored;
    }
    EXPECT_EQ(asked, 1) << seen[0] << seen[1];
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(RecoveryCopies(shared.path()), std::vector<std::string>{});
}

}  // namespace
