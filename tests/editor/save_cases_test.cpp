// Saving keeps what belongs to a file and saves every file the user may
// write: hard links, setuid and setgid, owner, group, extended attributes
// and ACLs, files in folders the user cannot write, sticky folders, bind
// mounts, a disk too full for a second copy, dangling links; and failures
// at every step leave the old file whole. wexa runs as a user who is not
// root, so that the kernel's refusals are the ones a user meets.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "run_wexa.h"

using namespace wexatest;

namespace {

const char kSaveSteps[] = "wait 200\nkey ctrl+End\ntype neu\nkey F2\nwait 200\n";

struct Saved {
    User user;
    std::string file;  // what wexa opens
    std::string skip;  // why the case cannot run here
};

void Give(const User& u, const std::string& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), u.uid, u.gid), 0) << path;
    }
}

// The file f.txt of the text in the folder, given to the user; with a
// second name zweiter.txt when asked for (such a file is saved in place).
std::string UsersFile(const User& u, const TempDir& d, const std::string& text, bool secondName = false) {
    std::string name = d.File("f.txt");
    WriteFile(name, text);
    if (geteuid() == 0) {
        EXPECT_EQ(lchown(name.c_str(), u.uid, u.gid), 0) << name;
    }
    if (secondName) {
        EXPECT_EQ(link(name.c_str(), d.File("zweiter.txt").c_str()), 0);
    }
    return name;
}

// Another user's file f.txt (root's, readable and writable by everyone)
// in a folder of root's with the mode given.
void OthersFileIn(const TempDir& d, const std::string& folder, mode_t folderMode, Saved* s) {
    std::filesystem::create_directory(d.File(folder));
    chmod(d.File(folder).c_str(), folderMode);
    s->file = d.File(folder + "/f.txt");
    WriteFile(s->file, "alt");
    chmod(s->file.c_str(), 0666);
    if (geteuid() != 0) s->skip = "needs a second user to own the file";
}

void ExpectOwner(const Saved& s, uid_t uid) {
    struct stat st;
    ASSERT_EQ(stat(s.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
}

// Files named .NAME.wexa-… left anywhere in the folder tree.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string n = it->path().filename().string();
        if (n.find(".wexa-") != std::string::npos) v.push_back(it->path().string());
    }
    return v;
}

// Every case runs wexa as a user who is not root.
class WexaSaveCases : public ::testing::Test {
protected:
    void SetUp() override {
        user = UnprivilegedUser();
        if (!user.ok) GTEST_SKIP() << user.why;
    }
    User user;
};

struct SaveCase {
    const char* what;
    // Prepares the folder; returns the file to open, or sets skip.
    std::function<void(const TempDir&, Saved*)> setup;
    // Checks what the save left, beyond the text itself.
    std::function<void(const TempDir&, const Saved&)> check;
    std::string expected = "altneu";
    std::string prefix;  // steps before the edit (the box of a file that does not exist)
};

TEST_F(WexaSaveCases, EverythingOfTheFileIsKeptAndEveryWritableFileIsSaved) {
    std::vector<SaveCase> cases = {
        {"a file of its own in a folder of its own",
         [](const TempDir& d, Saved* s) { s->file = UsersFile(s->user, d, "alt"); },
         [](const TempDir&, const Saved&) {}},
        {"a file with a second name", [](const TempDir& d, Saved* s) { s->file = UsersFile(s->user, d, "alt", true); },
         [](const TempDir& d, const Saved& s) {
             EXPECT_EQ(ReadFile(d.File("zweiter.txt")), "altneu");
             struct stat st;
             ASSERT_EQ(stat(s.file.c_str(), &st), 0);
             EXPECT_EQ(st.st_nlink, 2u);
         }},
        {"setuid and setgid bits",
         [](const TempDir& d, Saved* s) {
             s->file = d.File("f.sh");
             WriteFile(s->file, "alt");
             Give(s->user, s->file);
             ASSERT_EQ(chmod(s->file.c_str(), 06750), 0);
         },
         [](const TempDir&, const Saved& s) {
             struct stat st;
             ASSERT_EQ(stat(s.file.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 06750u);
         }},
        {"a user extended attribute",
         [](const TempDir& d, Saved* s) {
             s->file = UsersFile(s->user, d, "alt");
             if (setxattr(s->file.c_str(), "user.wexa", "wert", 4, 0) != 0)
                 s->skip = std::string("no user extended attributes here: ") + strerror(errno);
         },
         [](const TempDir&, const Saved& s) {
             char value[16] = {};
             EXPECT_EQ(getxattr(s.file.c_str(), "user.wexa", value, sizeof value), 4);
             EXPECT_STREQ(value, "wert");
         }},
        {"an access control list",
         [](const TempDir& d, Saved* s) {
             s->file = UsersFile(s->user, d, "alt");
             // Owner rw, user 0 r, group r, mask r, others nothing.
             const unsigned char acl[] = {2,    0, 0, 0,  //
                                          1,    0, 6, 0, 0xff, 0xff, 0xff, 0xff,  // user::rw-
                                          2,    0, 4, 0, 0,    0,    0,    0,  // user:0:r--
                                          4,    0, 4, 0, 0xff, 0xff, 0xff, 0xff,  // group::r--
                                          0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,  // mask::r--
                                          0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};  // other::---
             if (setxattr(s->file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
                 s->skip = std::string("no ACLs here: ") + strerror(errno);
         },
         [](const TempDir&, const Saved& s) {
             unsigned char value[64];
             ssize_t n = getxattr(s.file.c_str(), "system.posix_acl_access", value, sizeof value);
             ASSERT_EQ(n, 44);
             EXPECT_EQ(value[12], 2);  // the named user entry is still there
         }},
        {"another user's 0666 file in a folder the user cannot write",
         [](const TempDir& d, Saved* s) { OthersFileIn(d, "fest", 0755, s); },
         [](const TempDir&, const Saved& s) { ExpectOwner(s, 0); }},
        {"the user's file in a folder the user cannot write",
         [](const TempDir& d, Saved* s) {
             std::filesystem::create_directory(d.File("fest"));
             chmod(d.File("fest").c_str(), 0755);
             s->file = d.File("fest/f.txt");
             WriteFile(s->file, "alt");
             Give(s->user, s->file);
             if (geteuid() != 0) s->skip = "needs a folder of a second user";
         },
         [](const TempDir&, const Saved& s) { ExpectOwner(s, s.user.uid); }},
        {"another user's 0666 file in a sticky folder",
         [](const TempDir& d, Saved* s) { OthersFileIn(d, "tmp", 01777, s); },
         [](const TempDir&, const Saved& s) {
             ExpectOwner(s, 0);
             struct stat st;
             ASSERT_EQ(stat(s.file.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
         }},
        {"a dangling symbolic link",
         [](const TempDir& d, Saved* s) {
             s->file = d.File("link.txt");
             ASSERT_EQ(symlink("ziel.txt", s->file.c_str()), 0);
             Give(s->user, s->file);
         },
         [](const TempDir& d, const Saved& s) {
             struct stat st;
             ASSERT_EQ(lstat(s.file.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode));
             EXPECT_EQ(ReadFile(d.File("ziel.txt")), "neu");
         },
         "neu", "expect-window Kann Datei nicht öffnen\nkey Enter\n"},
        {"new files left by killed saves",
         [](const TempDir& d, Saved* s) {
             s->file = UsersFile(s->user, d, "alt");
             WriteFile(d.File(".f.txt.wexa-AbC123"), std::string(100000, 'k'));
             Give(s->user, d.File(".f.txt.wexa-AbC123"));
         },
         [](const TempDir& d, const Saved&) { EXPECT_FALSE(FileExists(d.File(".f.txt.wexa-AbC123"))); }},
        {"a bind-mounted file",
         [](const TempDir& d, Saved* s) {
             s->file = UsersFile(s->user, d, "alt");
             if (geteuid() != 0 || mount(s->file.c_str(), s->file.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 s->skip = std::string("cannot bind-mount here: ") + strerror(errno);
         },
         [](const TempDir&, const Saved& s) {
             EXPECT_EQ(ReadFile(s.file), "altneu");
             umount2(s.file.c_str(), MNT_DETACH);
         }},
    };
    for (const SaveCase& c : cases) {
        TempDir dir;
        Saved s;
        s.user = user;
        c.setup(dir, &s);
        if (!s.skip.empty()) {
            std::cout << "[ note ] " << c.what << " skipped: " << s.skip << "\n";
            continue;
        }
        WexaRun run =
            RunWexaAs(user, dir, c.prefix + kSaveSteps + "dump " + dir.File("d.txt") + "\nkey F3\n", {s.file});
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.stderrText << ReadFile(dir.File("d.txt"));
        std::string target = c.what == std::string("a dangling symbolic link") ? dir.File("ziel.txt") : s.file;
        EXPECT_EQ(ReadFile(target), c.expected) << c.what;
        c.check(dir, s);
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"class=WC_FRAME", "text=\"Wexa  " + s.file + "\""}))
            << c.what;
        EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(WexaSaveCases, ATextLargerThanTheRoomBesideTheFileIsWrittenInPlace) {
    struct Case {
        const char* what;
        size_t cbOld;
        size_t cbAdded;  // pasted before saving
        bool fits;
    } cases[] = {
        {"room for the text but not for a second copy", 40000, 3, true},
        {"no room for the text at all", 40000, 30000, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MountedTmpfs small(dir.File("klein"), "size=64k");
        if (!small.ok) {
            GTEST_SKIP() << "cannot mount a small file system here";
        }
        Give(user, small.dir);
        std::string name = small.dir + "/f.txt";
        std::string old(c.cbOld, 'o');
        WriteFile(name, old);
        Give(user, name);
        std::string added(c.cbAdded, 'n');
        std::string script = "wait 200\nclip " + added + "\nkey ctrl+End\nkey ctrl+v\nkey F2\n";
        script += c.fits ? "wait 200\n"
                         : "expect-window Fehler beim Schreiben der Datei. Die Datei blieb unverändert.\nkey Enter\n";
        script += "dump " + dir.File("d.txt") + "\nkey F3\n";
        WexaRun run = RunWexaAs(user, dir, script, {name});
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
        EXPECT_TRUE(ReadFile(name) == (c.fits ? old + added : old)) << c.what;
        EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(DumpHas(ReadFile(dir.File("d.txt")), {"drawn", "Geändert"}), !c.fits) << c.what;
    }
}

// Each step of a save made to fail with each error, on a file saved by
// rename and on one saved in place (it has a second name): the old file is
// whole or the new one is, the error is shown when the save failed, the
// text stays changed then, and nothing is left behind.
TEST_F(WexaSaveCases, AFailureAtAnyStepLeavesTheOldFileOrTheNewOneWhole) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    const char* kWriteFailed = "Fehler beim Schreiben der Datei. Die Datei blieb unverändert.";
    const char* kCannotWrite = "Kann Datei nicht öffnen. Vielleicht schreibgeschützt ??";
    struct Case {
        bool inPlace;
        const char* fault;
        const char* message;  // nullptr: the save falls back and succeeds
    } cases[] = {
        // The first open is the load's.
        {false, "open:2=EIO", kCannotWrite},
        {false, "open:2=EACCES", nullptr},  // no new file beside it: in place
        {false, "open:2=ENOSPC", nullptr},
        {false, "open:2=EDQUOT", nullptr},
        {false, "write:1=EIO", kWriteFailed},
        {false, "write:1=ENOSPC", nullptr},  // no room for a second copy: in place
        {false, "write:1=EDQUOT", nullptr},
        {false, "write=ENOSPC", kWriteFailed},  // no room at all
        {false, "fsync:1=EIO", kWriteFailed},
        {false, "fsync:1=ENOSPC", nullptr},
        {false, "close=EIO", kWriteFailed},
        {false, "rename=EIO", kWriteFailed},
        {false, "rename=EBUSY", nullptr},  // a bind mount: in place
        {false, "rename=EACCES", nullptr},
        {true, "open:2=EIO", kCannotWrite},
        {true, "open:2=EACCES", kCannotWrite},
        {true, "backup=EIO", kWriteFailed},
        {true, "backup=ENOSPC", kWriteFailed},
        {true, "write=EIO", kWriteFailed},
        {true, "write:2=ENOSPC", kWriteFailed},
        {true, "write=EDQUOT", kWriteFailed},
        {true, "fsync=EIO", kWriteFailed},
        {true, "close=EIO", kWriteFailed},
    };
    std::string old(200000, 'a');  // four blocks: the second write is inside the file
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = UsersFile(user, dir, old, c.inPlace);
        std::string what = std::string(c.inPlace ? "in place, " : "by rename, ") + c.fault;
        std::string script = "wait 200\ntype neu\nkey F2\n";
        if (c.message) script += std::string("expect-window ") + c.message + "\nkey Enter\n";
        script += "wait 200\ndump " + dir.File("d.txt") + "\nkey F3\n";
        WexaRun run = RunWexaAs(user, dir, script, {name}, {std::string("WEXA_FAULT=") + c.fault});
        ASSERT_EQ(run.status, 0) << what << ": " << run.stderrText;
        EXPECT_TRUE(ReadFile(name) == (c.message ? old : "neu" + old)) << what;
        if (c.inPlace) {
            EXPECT_TRUE(ReadFile(dir.File("zweiter.txt")) == ReadFile(name)) << what;
        }
        EXPECT_EQ(DumpHas(ReadFile(dir.File("d.txt")), {"drawn", "Geändert"}), c.message != nullptr) << what;
        EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{}) << what;
    }
#endif
}

TEST_F(WexaSaveCases, ABackupThatCannotBePutBackStaysAndIsNamed) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    TempDir dir;
    std::string old(200000, 'a');
    std::string name = UsersFile(user, dir, old, true);
    WexaRun run = RunWexaAs(user, dir, "wait 200\ntype neu\nkey F2\nwait 200\ndump " + dir.File("d.txt") + "\n", {name},
                            {"WEXA_FAULT=write:2,restore"});
    std::vector<std::string> left = Leftovers(dir.path());
    ASSERT_EQ(left.size(), 1u) << run.stderrText;
    EXPECT_NE(left[0].find(".f.txt.wexa-backup-"), std::string::npos) << left[0];
    EXPECT_TRUE(ReadFile(left[0]) == old);
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"Der alte Inhalt steht in " + left[0]}))
        << ReadFile(dir.File("d.txt"));
#endif
}

TEST_F(WexaSaveCases, ANewFileOfALivingSaveIsNotRemoved) {
    TempDir dir;
    std::string name = UsersFile(user, dir, "alt");
    std::string living = dir.File(".f.txt.wexa-LiVe42");
    WriteFile(living, "halb");
    Give(user, living);
    int fd = open(living.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // held as the other save would hold it
    WexaRun run = RunWexaAs(user, dir, std::string(kSaveSteps) + "key F3\n", {name});
    close(fd);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "altneu");
    EXPECT_EQ(ReadFile(living), "halb");
}

// Each save by rename holds the old file open across the rename and lets it
// go afterwards: forty saves in one session under a small limit of open
// files all succeed, so none of them keeps a file open.
TEST_F(WexaSaveCases, ManySavesInOneSessionKeepNoFileOpen) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    std::string script = "wait 200\n";
    for (int i = 0; i < 40; i++) script += "type x\nkey F2\n";
    script += "key F3\n";
    const char* bin = getenv("PM_BIN");
    ASSERT_NE(bin, nullptr);
    WexaRun run = RunProgram("/usr/bin/prlimit", dir, script, {"--nofile=24", std::string(bin) + "/wexa", name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), std::string(40, 'x') + "alt");
}

}  // namespace

namespace {

// kill -9 at each step of a save: the file is the old text or the new one,
// whole; what the killed save left is removed by the next save, except a
// backup of an in-place write, which holds the old text.
TEST_F(WexaSaveCases, KilledAtAnyStepOfASaveTheFileIsWholeAndTheNextSaveCleansUp) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    struct Case {
        bool inPlace;
        const char* point;
        bool newText;  // the file holds the new text afterwards
    } cases[] = {
        {false, "created", false},        {false, "written", false},        {false, "flushed", false},
        {false, "closed", false},         {false, "renamed", true},         {true, "backed-up", false},
        {true, "written in place", true}, {true, "flushed in place", true},
    };
    std::string old(200000, 'a');
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = UsersFile(user, dir, old, c.inPlace);
        WexaRun run =
            RunWexaAs(user, dir, "wait 200\ntype neu\nkey F2\n", {name}, {std::string("WEXA_KILL=") + c.point});
        ASSERT_EQ(run.status, 128 + 9) << c.point << ": " << run.stderrText;
        EXPECT_TRUE(ReadFile(name) == (c.newText ? "neu" + old : old)) << c.point;
        // The next save of the file, by an editor that lives.
        WexaRun again = RunWexaAs(user, dir, "wait 200\ntype x\nkey F2\nwait 200\nkey F3\n", {name});
        ASSERT_EQ(again.status, 0) << c.point << ": " << again.stderrText;
        EXPECT_TRUE(ReadFile(name) == (c.newText ? "xneu" + old : "x" + old)) << c.point;
        std::vector<std::string> left = Leftovers(dir.path());
        if (c.inPlace) {
            ASSERT_EQ(left.size(), 1u) << c.point;
            EXPECT_NE(left[0].find(".wexa-backup-"), std::string::npos) << c.point;
            EXPECT_TRUE(ReadFile(left[0]) == old) << c.point;
        } else {
            EXPECT_EQ(left, std::vector<std::string>{}) << c.point;
        }
    }
#endif
}

}  // namespace
