// Nothing the user typed is lost: a failed save stops the command that
// asked for it, a load that cannot be whole leaves an untitled text (so a
// later Save cannot shorten the file), a save asks before it replaces what
// another program wrote meanwhile, and an end the editor did not choose
// writes the changed text to a new rescue file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "run_wexa.h"

using namespace wexatest;

namespace {

const char kWriteFailed[] = "Fehler beim Schreiben der Datei. Die Datei blieb unverändert.";
const char kCannotOpen[] = "Kann Datei nicht öffnen";
const char kCannotWrite[] = "Kann Datei nicht öffnen. Vielleicht schreibgeschützt ??";
const char kNoMemory[] = "Nicht genug Speicher für die Datei. Der Text ist unvollständig.";
const char kChanged[] = "Die Datei wurde beim Lesen verändert. Der Text ist unvollständig.";

// A file its owner may only read: the save is refused, as it would be for
// any user (wexa runs as one who is not root).
struct ReadOnlyFile {
    User user = UnprivilegedUser();
    TempDir dir;
    std::string name = dir.File("f.txt");
    explicit ReadOnlyFile(const std::string& bytes) {
        WriteFile(name, bytes);
        if (user.ok && geteuid() == 0 && chown(name.c_str(), user.uid, user.gid) != 0) user.ok = false;
        chmod(name.c_str(), 0444);
    }
};

TEST(WexaKeepsText, AFailedSaveStopsTheCommandThatAskedForIt) {
    // Each command asks for a save first and must stop when it fails: the
    // text stays, marked changed, under its name, and the program goes on
    // (the dump after the error box is only written then).
    struct Case {
        const char* command;
        std::string steps;
    } cases[] = {
        {"New", "click-item 2001\nexpect-window Gegenwärtige Datei speichern\nkey y\n"},
        {"Open",
         "click-item 2002\nexpect-window Öffnen\ntype @OTHER@\nkey Enter\n"
         "expect-window Gegenwärtige Datei speichern\nkey y\n"},
        {"exit prompt", "key alt+F4\nexpect-window Sichern vor Abschluß ?\nkey y\n"},
        {"save and exit (F4)", "key F4\n"},
        {"a dropped file", "drop @OTHER@ 300 500\nexpect-window Gegenwärtige Datei speichern ?\nkey y\n"},
    };
    for (const Case& c : cases) {
        ReadOnlyFile f("alt");
        if (!f.user.ok) {
            GTEST_SKIP() << f.user.why;
        }
        std::string other = f.dir.File("anderer.txt");
        WriteFile(other, "anderer Text");
        std::string steps = c.steps;
        size_t at = steps.find("@OTHER@");
        if (at != std::string::npos) steps.replace(at, 7, other);
        WexaRun run = RunWexaAs(f.user, f.dir,
                                "wait 200\ntype neu\n" + steps + "expect-window " + kCannotWrite +
                                    "\nkey Enter\nwait 400\ndump " + f.dir.File("d.txt") + "\nkey F3\n",
                                {f.name});
        ASSERT_EQ(run.status, 0) << c.command << ": " << run.stderrText;
        std::string dump = ReadFile(f.dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"neualt\""})) << c.command << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Wexa  " + f.name + "\""})) << c.command << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"drawn", "Geändert"})) << c.command << "\n" << dump;
        EXPECT_EQ(ReadFile(f.name), "alt") << c.command;
    }
}

TEST(WexaKeepsText, AFailedSaveAtTheExitPromptAsksAgainAtTheNextEnd) {
    // The first save fails, the program goes on; the second end saves.
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    WexaRun run =
        RunWexa(dir,
                std::string("wait 200\ntype neu\nkey alt+F4\nexpect-window Sichern vor Abschluß ?\nkey y\n"
                            "expect-window ") +
                    kWriteFailed + "\nkey Enter\nwait 200\nkey alt+F4\nexpect-window Sichern vor Abschluß ?\nkey y\n",
                {name}, {"WEXA_FAULT=write:1"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "neualt");
#endif
}

// Runs wexa with `before`, then lets `meanwhile` run while the script stands
// still (its dump into a FIFO waits for the reader), then goes on with
// `after`.
WexaRun RunWexaWithPause(const TempDir& dir, const std::string& before, const std::function<void()>& meanwhile,
                         const std::string& after, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}) {
    const std::string gates[2] = {dir.File("gate1"), dir.File("gate2")};
    for (const std::string& g : gates)
        if (mkfifo(g.c_str(), 0600) != 0) return WexaRun{};
    std::atomic<bool> done{false};
    std::thread other([&] {
        auto drain = [](const std::string& gate) {
            int fd = open(gate.c_str(), O_RDONLY);
            char buf[4096];
            while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {}
            if (fd >= 0) close(fd);
        };
        drain(gates[0]);
        meanwhile();
        drain(gates[1]);
        done = true;
    });
    WexaRun run = RunWexa(dir, before + "dump " + gates[0] + "\ndump " + gates[1] + "\n" + after, args, env);
    // A run that ended before its gates lets the other side through.
    while (!done) {
        for (const std::string& g : gates) {
            int fd = open(g.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        usleep(10000);
    }
    other.join();
    return run;
}

TEST(WexaKeepsText, AFileChangedByAnotherProgramMeanwhileIsOverwrittenOnlyWhenTheUserSaysSo) {
    // Two editors on one file: the other one saves first. Saving then
    // asks; "Nein" keeps the other program's file and the own text,
    // changed; "Ja" writes it, and the next save asks nothing.
    struct Case {
        const char* what;
        const char* answer;  // nullptr: no question
        std::string fileAfter;
    } cases[] = {
        {"another editor saved it, No", "n", "Balt"},
        {"rewritten in place at the same size, No", "n", "ALT"},
        {"another editor saved it, Yes", "y", "2Aalt"},
        {"removed meanwhile", nullptr, "2Aalt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TempDir otherDir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "alt");
        std::function<void()> meanwhile;
        std::string what = c.what;
        if (what.rfind("another editor", 0) == 0)
            meanwhile = [&] { RunWexa(otherDir, "wait 200\ntype B\nkey F2\nwait 200\nkey F3\n", {name}); };
        else if (what.rfind("rewritten", 0) == 0)
            meanwhile = [&] { WriteFile(name, "ALT"); };
        else
            meanwhile = [&] { unlink(name.c_str()); };
        std::string question = "Die Datei " + name +
                               " wurde inzwischen von einem anderen Programm geändert. Sichern überschreibt diese "
                               "Änderungen. Trotzdem sichern?";
        std::string after = "key F2\n";
        if (c.answer) after += "expect-window " + question + "\nkey " + c.answer + "\n";
        after += "wait 200\ndump " + dir.File("d.txt") + "\n";
        // A second save of the own text, after one that was done, asks nothing.
        if (!c.answer || std::string(c.answer) == "y") after += "key Home\ntype 2\nkey F2\nwait 200\n";
        after += "key F3\n";
        WexaRun run = RunWexaWithPause(dir, "wait 200\ntype A\n", meanwhile, after, {name});
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_EQ(ReadFile(name), c.fileAfter) << c.what;
        bool kept = c.answer && std::string(c.answer) == "n";
        EXPECT_EQ(DumpHas(dump, {"drawn", "Geändert"}), kept) << c.what << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"Aalt\""})) << c.what << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", FrameTitle(name)})) << c.what << "\n" << dump;
    }
}

// Runs wexa on `name`, expects `message`, then checks that the text is
// untitled: the frame title is "Wexa" and F2 asks for a name.
void ExpectRefusedAndUntitled(const TempDir& dir, const std::string& what, const std::string& name,
                              const std::string& message, const std::vector<std::string>& env = {},
                              const User* user = nullptr) {
    std::string script = "expect-window " + message + "\nkey Enter\nwait 200\ndump " + dir.File("d.txt") +
                         "\ntype neu\nkey F2\nexpect-window Sichern\nkey Escape\nkey F3\n";
    WexaRun run = user ? RunWexaAs(*user, dir, script, {name}, env) : RunWexa(dir, script, {name}, env);
    ASSERT_EQ(run.status, 0) << what << ": " << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_FRAME", "text=\"Wexa\""})) << what;
}

TEST(WexaLoad, WhatCannotBeLoadedWholeIsReportedAndLeavesTheTextUntitled) {
    struct Case {
        const char* what;
        const char* message;
        std::vector<std::string> env;
    } cases[] = {
        {"a FIFO without a writer", kCannotOpen, {}},
        {"a character device", kCannotOpen, {}},
        {"a sparse file larger than the memory", kNoMemory, {}},
        {"the memory running short before the load", kNoMemory, {"WEXA_FAULT=memory:1"}},
        {"the memory running short during the load", kNoMemory, {"WEXA_FAULT=memory:2"}},
        {"the memory running short late in a long load", kNoMemory, {"WEXA_FAULT=memory:4"}},
        {"the control refusing a block", kNoMemory, {"WEXA_FAULT=import:3"}},
        {"the transfer buffer missing", kNoMemory, {"WEXA_FAULT=alloc:1"}},
    };
    std::string big(5 << 20, 'z');  // more than one memory check apart
    // Checks grow apart as a load goes on: the fourth comes within 30 MB.
    std::string longer(30 << 20, 'y');
    for (const Case& c : cases) {
#ifndef PM_TEST_SEAMS
        if (!c.env.empty()) continue;  // the fault seam is not built in
#endif
        TempDir dir;
        std::string name = dir.File("f.txt");
        std::string what = c.what;
        if (what == "a FIFO without a writer") {
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        } else if (what == "a character device") {
            name = "/dev/zero";
        } else if (what == "a sparse file larger than the memory") {
            WriteFile(name, "");
            ASSERT_EQ(truncate(name.c_str(), 1LL << 42), 0);  // 4 TiB of holes
        } else {
            WriteFile(name, what.find("long load") != std::string::npos ? longer : big);
        }
        ExpectRefusedAndUntitled(dir, what, name, c.message, c.env);
        if (name != "/dev/zero" && what != "a FIFO without a writer" &&
            what != "a sparse file larger than the memory") {
            EXPECT_TRUE(ReadFile(name) == (what.find("long load") != std::string::npos ? longer : big)) << what;
        }
    }
}

TEST(WexaLoad, AnExistingFileThatCannotBeReadIsNotOverwrittenUnasked) {
    User user = UnprivilegedUser();
    if (!user.ok) {
        GTEST_SKIP() << user.why;
    }
    TempDir dir;
    std::string name = dir.File("geheim.txt");
    WriteFile(name, "nur schreibbar");
    ASSERT_EQ(chown(name.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(name.c_str(), 0200), 0);
    ExpectRefusedAndUntitled(dir, "mode 0200", name, kCannotOpen, {}, &user);
    chmod(name.c_str(), 0600);
    EXPECT_EQ(ReadFile(name), "nur schreibbar");
}

TEST(WexaLoad, AFileLargerThanTheAddressSpaceLimitIsRefused) {
#ifdef PM_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit the test could set";
#else
    User user = UnprivilegedUser();
    if (!user.ok) {
        GTEST_SKIP() << user.why;
    }
    TempDir dir;
    std::string name = dir.File("gross.txt");
    WriteFile(name, "");
    ASSERT_EQ(truncate(name.c_str(), 3LL << 30), 0);  // 3 GiB of holes under a limit of 1 GiB
    std::string script = std::string("expect-window ") + kNoMemory + "\nkey Enter\nwait 200\ndump " +
                         dir.File("d.txt") + "\ntype x\nkey F3\n";
    WexaRun run = RunWexaAs(user, dir, script, {name}, {}, 1ULL << 30);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_FRAME", "text=\"Wexa\""}));
#endif
}

TEST(WexaLoad, AFileGrowingWhileItIsReadIsReported) {
    TempDir dir;
    std::string name = dir.File("log.txt");
    WriteFile(name, std::string(8 << 20, 'l'));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::ofstream out(name, std::ios::binary | std::ios::app);
        std::string line(4096, 'w');
        while (!stop) {
            out.write(line.data(), std::streamsize(line.size()));
            out.flush();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ExpectRefusedAndUntitled(dir, "growing", name, kChanged);
    stop = true;
    writer.join();
}

// Files of the kernel's own file systems say nothing true with their size:
// a sysfs file claims a page and holds a line, a /proc file claims nothing,
// and /proc/self/pagemap goes on for as long as the address space. The
// first load whole, under their name; one that goes on past what any text
// holds is cut there with a word, and stays untitled.
TEST(WexaLoad, KernelFilesAreReadToTheirEndOrCutWithAWord) {
    const char kTooBig[] = "Die Datei ist zu groß. Der Text ist unvollständig.";
    for (const char* name : {"/sys/devices/system/cpu/online", "/proc/version"}) {
        SCOPED_TRACE(name);
        std::string bytes = ReadFile(name);
        if (bytes.empty()) {
            ADD_FAILURE() << "not readable here";
            continue;
        }
        TempDir dir;
        WexaRun run = RunWexa(dir, "wait 200\ndump " + dir.File("d.txt") + "\nkey F3\n", {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", std::string("text=\"Wexa  ") + name + "\""})) << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", " len=" + std::to_string(bytes.size()) + " "})) << dump;
    }
    TempDir dir;
    WexaRun run = RunWexa(
        dir,
        std::string("expect-window ") + kTooBig + "\nkey Enter\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n",
        {"/proc/self/pagemap"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Wexa\""}));
    std::vector<std::string> mle = DumpLines(dump, {"class=WC_MLE"});
    ASSERT_EQ(mle.size(), 1u);
    size_t at = mle[0].find(" len=");
    ASSERT_NE(at, std::string::npos);
    unsigned long long len = std::stoull(mle[0].substr(at + 5));
    EXPECT_GT(len, 0u) << "what came in stays";
    EXPECT_LE(len, 128ULL << 20) << "no more than a text can be";
}

// The text as the rescue file must hold it, and where wexa put it.
struct Rescue {
    const char* how;
    const char* steps;
};

const Rescue kForcedEnds[] = {
    {"SIGTERM", "signal TERM\n"},
    {"SIGHUP", "signal HUP\n"},
    {"SIGINT", "signal INT\n"},
    {"display lost", "lose-display\n"},
    {"display lost in the exit prompt", "key alt+F4\nexpect-window Sichern vor Abschluß ?\nlose-display\n"},
    {"SIGTERM in the New prompt", "click-item 2001\nexpect-window Gegenwärtige Datei speichern\nsignal TERM\n"},
};

TEST(WexaRescue, AnEndNotChosenWritesTheChangedTextToANewRescueFileEachTime) {
    for (const Rescue& r : kForcedEnds) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "alt");
        // The second run finds the first rescue file and must not replace it.
        const char* texts[] = {"eins", "zwei"};
        const std::string rescues[] = {name + ".sicherung", name + "-2.sicherung"};
        for (int i = 0; i < 2; ++i) {
            // The end is the script's last step: a prompt would exhaust the
            // script (status 3), going on past it would leave steps (status 5).
            WexaRun run = RunWexa(dir, std::string("wait 200\ntype ") + texts[i] + "\n" + r.steps, {name});
            ASSERT_EQ(run.status, 0) << r.how << ": " << run.stderrText;
            EXPECT_NE(run.stderrText.find(rescues[i]), std::string::npos) << r.how << ": " << run.stderrText;
            EXPECT_EQ(ReadFile(rescues[i]), std::string(texts[i]) + "alt") << r.how << " " << i;
            struct stat st;
            ASSERT_EQ(stat(rescues[i].c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << r.how;
        }
        EXPECT_EQ(ReadFile(rescues[0]), "einsalt") << r.how;
        EXPECT_EQ(ReadFile(name), "alt") << r.how;
    }
}

TEST(WexaRescue, AnUntitledTextIsRescuedInTheHomeFolder) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "wait 200\ntype ohne Namen\nsignal TERM\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(dir.File("Wexa-Sicherung.txt")), "ohne Namen");
    EXPECT_NE(run.stderrText.find(dir.File("Wexa-Sicherung.txt")), std::string::npos) << run.stderrText;
}

TEST(WexaRescue, ARescueThatDoesNotFitBesideTheFileGoesToTheHomeFolder) {
    // The disk of the file is full: the rescue file there cannot be
    // written, so it is made in the home folder instead.
    TempDir dir;
    MountedTmpfs small(dir.File("klein"), "size=64k");
    if (!small.ok) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    std::string name = small.dir + "/f.txt";
    std::string old(40000, 'o');
    WriteFile(name, old);
    std::string added(30000, 'n');
    WexaRun run = RunWexa(dir, "wait 200\nclip " + added + "\nkey ctrl+v\nsignal TERM\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string rescue = dir.File("f.txt.sicherung");
    EXPECT_NE(run.stderrText.find(rescue), std::string::npos) << run.stderrText;
    EXPECT_TRUE(ReadFile(rescue) == added + old);
    EXPECT_TRUE(ReadFile(name) == old);
    EXPECT_FALSE(FileExists(name + ".sicherung"));
}

TEST(WexaRescue, AnUnchangedTextEndsWithoutARescueFile) {
    for (const Rescue& r : kForcedEnds) {
        if (std::string(r.steps).find("expect-window") != std::string::npos) continue;  // those need a change
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "alt");
        WexaRun run = RunWexa(dir, std::string("wait 200\n") + r.steps, {name});
        ASSERT_EQ(run.status, 0) << r.how << ": " << run.stderrText;
        EXPECT_FALSE(FileExists(name + ".sicherung")) << r.how;
    }
}

}  // namespace

namespace {

// Recovery copies in the PM layer's data folder (PM_ROOT in the tests).
std::vector<std::string> RecoveryCopies(const TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string n = e.path().filename().string();
        if (n.rfind("wexa-", 0) == 0 && n.find(".wiederherstellung") != std::string::npos) v.push_back(n);
    }
    return v;
}

const char kRecoverPrompt[] = "Von einer abgebrochenen Sitzung ist ein ungesicherter Text zu ";

TEST(WexaRecovery, AKilledEditorsTextComesBackExactlyAtTheNextStart) {
    struct Case {
        const char* what;
        bool titled;
        std::string typed;
        bool changeFileMeanwhile;
        const char* file;
    } cases[] = {
        {"a file's text", true, "neu", false, "f.txt"},
        {"a file changed since", true, "neu", true, "f.txt"},
        {"an untitled text", false, "ohne Namen", false, "f.txt"},
        // The question shows the host's name as the title does.
        {"a name with umlauts and blanks", true, "neu", false, "Übung für Jörg.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File(c.file);
        std::string old = "alt\r\nzweite Zeile\n\xC3\xA4";
        WriteFile(name, old);
        std::vector<std::string> args;
        if (c.titled) args.push_back(name);
        // Typing, a pause for the copy, and the process killed outright.
        WexaRun first = RunWexa(dir, "wait 200\ntype " + c.typed + "\nwait 2000\nsignal KILL\n", args);
        ASSERT_EQ(first.status, 128 + SIGKILL) << c.what << ": " << first.stderrText;
        ASSERT_EQ(RecoveryCopies(dir).size(), 1u) << c.what;
        if (c.changeFileMeanwhile) WriteFile(name, "anders");
        std::string question = c.titled ? std::string(kRecoverPrompt) + name + " erhalten." +
                                              (c.changeFileMeanwhile ? " Die Datei wurde seitdem verändert." : "") +
                                              " Wiederherstellen?"
                                        : "Von einer abgebrochenen Sitzung ist ein ungesicherter Text ohne Namen "
                                          "erhalten. Wiederherstellen?";
        WexaRun second = RunWexa(
            dir, "wait 400\nexpect-window " + question + "\nkey y\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n");
        ASSERT_EQ(second.status, 0) << c.what << ": " << second.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        std::string expected = c.titled ? c.typed + "alt\\r\\nzweite Zeile\\nä" : c.typed;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"" + expected + "\""})) << c.what << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", c.titled ? "text=\"Wexa  " + name + "\"" : "text=\"Wexa\""}))
            << c.what << "\n"
            << dump;
        EXPECT_TRUE(DumpHas(dump, {"drawn", "Geändert"})) << c.what;
        EXPECT_EQ(ReadFile(name), c.changeFileMeanwhile ? "anders" : old) << c.what;
        // F3 ended it as the user chose: no copy is left to offer again.
        EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{}) << c.what;
    }
}

TEST(WexaRecovery, TheCopyGoesWithASaveANewAndAChosenEnd) {
    struct Case {
        const char* what;
        const char* steps;
        int status;
    } cases[] = {
        {"saved", "key F2\nwait 400\nsignal KILL\n", 128 + SIGKILL},
        {"New without saving",
         "click-item 2001\nexpect-window Gegenwärtige Datei speichern\nkey n\nwait 400\nsignal KILL\n", 128 + SIGKILL},
        {"the exit prompt answered No", "key alt+F4\nexpect-window Sichern vor Abschluß ?\nkey n\n", 0},
        {"quit with F3", "key F3\n", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "alt");
        WexaRun run = RunWexa(dir, std::string("wait 200\ntype neu\nwait 2000\n") + c.steps, {name});
        ASSERT_EQ(run.status, c.status) << c.what << ": " << run.stderrText;
        EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{}) << c.what;
    }
}

TEST(WexaRecovery, AFileChangedByOneByteAnywhereIsSeenAsChanged) {
    // A file of several load blocks; the check at the next start reads it
    // in other pieces than the load did.
    TempDir dir;
    std::string name = dir.File("f.txt");
    std::string old;
    for (int i = 0; old.size() < 250000; i++) old += "Zeile " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    WriteFile(name, old);
    ASSERT_EQ(RunWexa(dir, "wait 200\ntype neu\nwait 2000\nsignal KILL\n", {name}).status, 128 + SIGKILL);
    std::vector<std::string> copies = RecoveryCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = ReadFile(dir.File(copies[0]));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unchanged", old},
        {"the first byte", "z" + old.substr(1)},
        {"a byte in a middle block", old.substr(0, 130000) + "#" + old.substr(130001)},
        {"the last byte", old.substr(0, old.size() - 1) + "\r"},
        {"a byte more", old + "x"},
    };
    for (const Case& c : cases) {
        WriteFile(name, c.bytes);
        WriteFile(dir.File(copies[0]), copy);
        chmod(dir.File(copies[0]).c_str(), 0600);
        std::string question = std::string(kRecoverPrompt) + name + " erhalten." +
                               (c.bytes != old ? " Die Datei wurde seitdem verändert." : "") + " Wiederherstellen?";
        WexaRun run = RunWexa(dir, "wait 400\nexpect-window " + question + "\nkey n\nkey F3\n");
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
        EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{}) << c.what;
    }
}

TEST(WexaRecovery, ACopyWrittenByTheEarlierFormatIsStillRead) {
    // A copy as the editor wrote it before its checksum changed (mark 1,
    // FNV-1a), of a text typed into the file beside it. Its name line is
    // made to point at this test's file.
    const std::string data = std::string(getenv("PM_TEST_DATA")) + "/editor/";
    const std::string loaded = ReadFile(data + "recovery-mark1.txt");
    const std::string fixture = ReadFile(data + "recovery-mark1.wiederherstellung");
    ASSERT_EQ(fixture.rfind("WEXA-WIEDERHERSTELLUNG 1\nname ", 0), 0u);
    size_t nameAt = fixture.find('\n', 30) + 1;
    size_t cchName = std::stoul(fixture.substr(30, nameAt - 31));
    const std::string restOfCopy = fixture.substr(nameAt + cchName);
    const std::string loadedLine = restOfCopy.substr(1, restOfCopy.find('\n', 1));
    ASSERT_EQ(loadedLine.rfind("loaded ", 0), 0u) << loadedLine;
    struct Case {
        const char* what;
        bool changeFile;
        const char* answer;
    } cases[] = {
        {"unchanged, declined", false, "n"},
        {"changed, declined", true, "n"},
        {"unchanged, restored", false, "y"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, c.changeFile ? loaded.substr(0, loaded.size() - 1) + "\xB6" : loaded);
        std::string copy = dir.File("wexa-2147483000-1.wiederherstellung");
        WriteFile(copy, "WEXA-WIEDERHERSTELLUNG 1\nname " + std::to_string(name.size()) + "\n" + name + restOfCopy);
        chmod(copy.c_str(), 0600);
        std::string question = std::string(kRecoverPrompt) + name + " erhalten." +
                               (c.changeFile ? " Die Datei wurde seitdem verändert." : "") + " Wiederherstellen?";
        // A restored text keeps the copy's checksum and mark in its own
        // copy, so that a later start still knows the file unchanged.
        bool restore = std::string(c.answer) == "y";
        WexaRun run =
            RunWexa(dir, "wait 400\nexpect-window " + question + "\nkey " + c.answer + "\nwait 200\ndump " +
                             dir.File("d.txt") + (restore ? "\ntype !\nwait 2000\nsignal KILL\n" : "\nkey F3\n"));
        ASSERT_EQ(run.status, restore ? 128 + SIGKILL : 0) << c.what << ": " << run.stderrText;
        EXPECT_FALSE(FileExists(copy)) << c.what;
        if (!restore) continue;
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_MLE", "text=\"neualt\\r\\nzweite Zeile\\nä\""}))
            << ReadFile(dir.File("d.txt"));
        std::vector<std::string> copies = RecoveryCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        std::string ownCopy = ReadFile(dir.File(copies[0]));
        EXPECT_EQ(ownCopy.rfind("WEXA-WIEDERHERSTELLUNG 1\n", 0), 0u) << ownCopy.substr(0, 100);
        EXPECT_NE(ownCopy.find("\n" + loadedLine), std::string::npos) << ownCopy.substr(0, 100);
        EXPECT_EQ(RunWexa(dir, "wait 400\nexpect-window " + question + "\nkey n\nkey F3\n").status, 0) << c.what;
    }
}

TEST(WexaRecovery, ACopyOfAnEditorThatDiedButIsNotYetReapedIsOffered) {
    // An editor that crashed stays a zombie until its parent collects it;
    // its copy is offered at once all the same.
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(0);
    // The start time (field 22) of the process, once it has ended.
    std::string stat;
    for (int i = 0; i < 500; i++) {
        stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        if (stat.find(") Z ") != std::string::npos) break;
        usleep(2000);
    }
    ASSERT_NE(stat.find(") Z "), std::string::npos) << stat;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; i++) fields >> field;
    std::string copy = dir.File("wexa-" + std::to_string(pid) + "-" + field + ".wiederherstellung");
    WriteFile(copy, "WEXA-WIEDERHERSTELLUNG 2\nname " + std::to_string(name.size()) + "\n" + name +
                        "\nloaded -\ntext 00000000000000000006\nneualt");
    chmod(copy.c_str(), 0600);
    WexaRun run =
        RunWexa(dir, std::string("wait 400\nexpect-window ") + kRecoverPrompt + name +
                         " erhalten. Wiederherstellen?\nkey y\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n");
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_MLE", "text=\"neualt\""}));
    EXPECT_FALSE(FileExists(copy));
}

TEST(WexaRecovery, AFileNamedRelativelyIsFoundAgainFromAnotherFolder) {
    // Started in the file's folder with its bare name, started again
    // elsewhere: the copy names the file by its whole path.
    TempDir dir;
    TempDir elsewhere;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    ASSERT_EQ(RunWexa(dir, "wait 200\ntype neu\nwait 2000\nsignal KILL\n", {"f.txt"}).status, 128 + SIGKILL);
    ASSERT_EQ(RecoveryCopies(dir).size(), 1u);
    WexaRun run = RunProgram("wexa", dir,
                             std::string("wait 400\nexpect-window ") + kRecoverPrompt + name +
                                 " erhalten. Wiederherstellen?\nkey y\nwait 200\ndump " + dir.File("d.txt") +
                                 "\nkey F2\nwait 200\nkey F3\n",
                             {}, {}, elsewhere.path());
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_FRAME", FrameTitle(name)}));
    EXPECT_EQ(ReadFile(name), "neualt");
    EXPECT_FALSE(FileExists(elsewhere.File("f.txt")));
}

TEST(WexaRecovery, ATextThatCannotBeRestoredWholeStaysUntitledAndItsCopyIsKept) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    ASSERT_EQ(RunWexa(dir, "wait 200\ntype neu\nwait 2000\nsignal KILL\n", {name}).status, 128 + SIGKILL);
    std::vector<std::string> copies = RecoveryCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    const std::string question = std::string(kRecoverPrompt) + name + " erhalten. Wiederherstellen?";
    // The control refuses the text (memory short): the part is untitled, so
    // F2 asks for a name, and the copy stays for the next start.
    WexaRun run = RunWexa(dir,
                          "wait 400\nexpect-window " + question +
                              "\nkey y\nexpect-window Der wiederhergestellte Text ist unvollständig. Die Kopie "
                              "bleibt erhalten und wird beim nächsten Start wieder angeboten.\nkey Enter\nwait 200\n"
                              "dump " +
                              dir.File("d.txt") + "\nkey F2\nexpect-window Sichern\nkey Escape\nkey F3\n",
                          {}, {"WEXA_FAULT=import"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_FRAME", FrameTitle()}));
    EXPECT_EQ(RecoveryCopies(dir), copies);
    EXPECT_EQ(ReadFile(name), "alt");
    // Offered again, it comes back whole under its name.
    run = RunWexa(
        dir, "wait 400\nexpect-window " + question + "\nkey y\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"neualt\""})) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", FrameTitle(name)})) << dump;
    EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{});
#endif
}

// The copy is written on a thread of its own from the text as it stood when
// the write began: the user goes on editing meanwhile (the writer held
// after its first block, by the test seam), and the copy then restores
// that text exactly, none of the edits made meanwhile.
TEST(WexaRecovery, EditsWhileTheCopyIsWrittenLeaveItAsTheTextWasWhenItBegan) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    TempDir dir;
    std::string name = dir.File("f.txt");
    std::string old;
    for (int i = 0; i < 12000; ++i) old += "Zeile " + std::to_string(i) + " \xC3\xA4\r\n";
    WriteFile(name, old);
    const std::string hold = dir.File("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    bool held = false;
    // Lets the held writer go on, and waits until it says it does.
    auto release = [&] {
        int fd = -1;
        for (int i = 0; i < 2000 && fd < 0; ++i)
            if ((fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) usleep(5000);
        held = fd >= 0;
        if (fd < 0) return;
        close(fd);
        fd = open(hold.c_str(), O_RDONLY | O_CLOEXEC);
        char c;
        while (fd >= 0 && read(fd, &c, 1) > 0) {}
        if (fd >= 0) close(fd);
    };
    // Typed at the start, into the last line (a part not yet written),
    // everything selected and deleted, that undone, and typed again at the
    // start.
    const std::string edits =
        "type B\nkey ctrl+End\nkey Up\nkey Home\ntype Ende\nkey ctrl+a\nkey Delete\nkey alt+Backspace\n"
        "key ctrl+Home\ntype C\ndump " +
        dir.File("d1.txt") + "\n";
    WexaRun first = RunWexaWithPause(dir, "wait 200\ntype A\nwait 1500\n" + edits, release, "signal KILL\n", {name},
                                     {"PM_SNAPSHOT_HOLD=" + hold});
    ASSERT_EQ(first.status, 128 + SIGKILL) << first.stderrText;
    EXPECT_TRUE(held) << "the copy was written while the edits went on";
    std::string dump = ReadFile(dir.File("d1.txt"));
    EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"CABZeile 0 ä\\r\\nZeile 1",
                               // "ä" and CR LF are one character each
                               "len=" + std::to_string(3 + old.size() - 2 * 12000 + 4)}))
        << dump;
    ASSERT_EQ(RecoveryCopies(dir).size(), 1u);
    const std::string question = std::string(kRecoverPrompt) + name + " erhalten. Wiederherstellen?";
    WexaRun second =
        RunWexa(dir, "wait 400\nexpect-window " + question + "\nkey y\nwait 200\nkey F2\nwait 200\nkey F3\n");
    ASSERT_EQ(second.status, 0) << second.stderrText;
    EXPECT_TRUE(ReadFile(name) == "A" + old) << "the text when the copy began, byte for byte";
    EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{});
#endif
}

TEST(WexaRecovery, DecliningTheOfferRemovesTheCopy) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    ASSERT_EQ(RunWexa(dir, "wait 200\ntype neu\nwait 2000\nsignal KILL\n", {name}).status, 128 + SIGKILL);
    ASSERT_EQ(RecoveryCopies(dir).size(), 1u);
    WexaRun run =
        RunWexa(dir, std::string("wait 400\nexpect-window ") + kRecoverPrompt + name +
                         " erhalten. Wiederherstellen?\nkey n\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_MLE", "len=0"}));
    EXPECT_EQ(RecoveryCopies(dir), std::vector<std::string>{});
}

}  // namespace
