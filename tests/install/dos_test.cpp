// Control-program calls: drive forms and host paths, the current drive and
// directory, directories, copies with their extended attributes, memory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "drives.h"
#include "pm/pm.h"

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives the same empty string as an empty
// one, so a missing copy shows up as a failed comparison, not as an error here.
std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets its own fresh tree under /tmp, named to the library through PM_ROOT. The tests
// call with drive names and then check the result on the host below boot_.
class Dos : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pmdos-test-XXXXXX";
        // mkdtemp writes the final name into tmpl itself, so the buffer must be a writable array
        // and root_ is taken from it afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Must come before BootDriveDir below, whose answer is expected to lie under this root.
        setenv("PM_ROOT", root_.c_str(), 1);
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        boot_ = pm::drives::BootDriveDir();
    }
    // The tests change into the tree, so the old directory is restored before the tree is deleted;
    // otherwise getcwd in the next SetUp could fail. ADD_FAILURE does not return, so the tree is
    // removed even when chdir fails.
    void TearDown() override {
        if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Returns a value, so it can only use a non-fatal EXPECT: after a failed mapping the caller
    // still goes on to compare h.
    std::string Host(const std::string& name) {
        std::string h;
        EXPECT_TRUE(pm::drives::HostPath(name, &h)) << name;
        return h;
    }
    std::string root_, oldCwd_, boot_;
};

TEST_F(Dos, TheBootDriveHoldsItsSystemFolders) {
    EXPECT_EQ(boot_, root_ + "/C");
    for (const char* sub : {"/OS2", "/OS2/HELP", "/OS2/DLL"}) EXPECT_TRUE(fs::is_directory(boot_ + sub)) << sub;
    // The manual viewer where the manual's object expects it.
    EXPECT_EQ(fs::canonical(boot_ + "/OS2/VIEW.EXE").filename(), "view");
    ULONG boot = 0;
    EXPECT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
    // Drives count from A as 1, so C is 3.
    EXPECT_EQ(boot, 3u);
    // Three bytes cannot hold the one ULONG asked for.
    EXPECT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, 3), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQuerySysInfo(0, 1, &boot, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(Dos, NamesMapToHostPathsIgnoringCase) {
    // The mixed case shows that existing parts come back in the host's spelling, while parts that
    // do not exist, such as NEU, keep the typed one.
    fs::create_directories(boot_ + "/Wexa/Sub");
    // Needed by the two cases without a drive letter, which resolve against this directory's drive
    // and path.
    ASSERT_EQ(chdir(boot_.c_str()), 0);
    struct Case {
        const char* name;
        std::string host;
    } const cases[] = {
        {"C:\\OS2\\help\\WEXA.hlp", boot_ + "/OS2/HELP/WEXA.hlp"},  // existing parts found whatever their case
        {"c:/wexa/sub", boot_ + "/Wexa/Sub"},
        {"C:\\WEXA\\\\WEXA.EXE", boot_ + "/Wexa/WEXA.EXE"},  // a doubled backslash is one
        {"C:\\WEXA\\..\\OS2\\DLL", boot_ + "/OS2/DLL"},
        {"C:\\..\\..", boot_},  // nothing above the root
        {"\\NEU", boot_ + "/NEU"},  // the current drive's root
        {"wexa\\sub", boot_ + "/Wexa/Sub"},  // relative to the current directory
        {"Z:\\tmp", "/tmp"},
        {"Z:\\", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Host(c.name), c.host) << c.name;
    std::string h;
    // Neither a letter without a drive nor a digit in the letter's place maps to a path.
    EXPECT_FALSE(pm::drives::HostPath("Q:\\x", &h));
    EXPECT_FALSE(pm::drives::HostPath("1:\\x", &h));
    // The way back: a path below the boot directory becomes a C: name, and /tmp, outside it, a Z:
    // name.
    EXPECT_EQ(pm::drives::DriveForm(boot_ + "/Wexa/Sub"), "C:\\Wexa\\Sub");
    EXPECT_EQ(pm::drives::DriveForm("/tmp"), "Z:\\tmp");
}

TEST_F(Dos, TheCurrentDriveAndDirectoryFollowTheWorkingDirectory) {
    fs::create_directories(boot_ + "/INSTALL/A");
    struct Case {
        std::string cwd;
        ULONG drive;
        std::string dir;
    } const cases[] = {
        {boot_ + "/INSTALL/A", 3, "INSTALL\\A"},
        {boot_, 3, ""},
        {"/tmp", 26, "tmp"},
        {"/", 26, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cwd);
        ASSERT_EQ(chdir(c.cwd.c_str()), 0);
        ULONG drive = 0, map = 0;
        ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
        EXPECT_EQ(drive, c.drive);
        // Drive n has bit n - 1: C (3) is bit 2 and Z (26) is bit 25.
        EXPECT_EQ(map, (1u << 2) | (1u << 25));
        BYTE buf[256];
        ULONG cb = sizeof buf;
        // Drive 0 means the current one; the calls below pass the number just queried.
        ASSERT_EQ(DosQueryCurrentDir(0, buf, &cb), NO_ERROR);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), c.dir);
        // Exact fit and one short.
        cb = ULONG(c.dir.size() + 1);
        // The length counts the closing NUL: INSTALL\A has 9 characters, so 10 bytes fit, while 9
        // overflow and cb comes back as 10.
        EXPECT_EQ(DosQueryCurrentDir(drive, buf, &cb), NO_ERROR);
        cb = ULONG(c.dir.size());
        EXPECT_EQ(DosQueryCurrentDir(drive, buf, &cb), ERROR_BUFFER_OVERFLOW);
        EXPECT_EQ(cb, c.dir.size() + 1);
    }
    ULONG cb = 10;
    BYTE buf[10];
    // Drive 5 is E, which is not in the map above.
    EXPECT_EQ(DosQueryCurrentDir(5, buf, &cb), ERROR_INVALID_DRIVE);
}

TEST_F(Dos, DirectoriesAndCopies) {
    ASSERT_EQ(chdir(boot_.c_str()), 0);
    EXPECT_EQ(DosCreateDir("C:\\WEXA", nullptr), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(boot_ + "/WEXA"));
    EXPECT_EQ(DosCreateDir("C:\\wexa", nullptr), ERROR_ACCESS_DENIED) << "it exists, whatever the case";
    // Only the last part of a path is created; the missing parent A is not made along the way.
    EXPECT_EQ(DosCreateDir("C:\\A\\B", nullptr), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(boot_ + "/A"));
    EXPECT_EQ(DosCreateDir("", nullptr), ERROR_PATH_NOT_FOUND);

    // The explicit length of 10 is needed because the data starts with a NUL, which would
    // otherwise end the string at once.
    std::ofstream(boot_ + "/quelle.bin", std::ios::binary) << std::string("\0\1\2Inhalt\n", 10);
    chmod((boot_ + "/quelle.bin").c_str(), 0640);
    // The host's file system may not support user attributes; then the attribute check below is
    // skipped.
    bool eas = setxattr((boot_ + "/quelle.bin").c_str(), "user.pm.test", "wert", 4, 0) == 0;
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\WEXA\\ziel.bin", DCPY_EXISTING | DCPY_FAILEAS), NO_ERROR);
    EXPECT_EQ(Slurp(boot_ + "/WEXA/ziel.bin"), std::string("\0\1\2Inhalt\n", 10));
    EXPECT_EQ(fs::status(boot_ + "/WEXA/ziel.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (eas) {
        // The attribute is stored as 4 bytes without a NUL, so the zeroed buffer supplies the end
        // that EXPECT_STREQ needs.
        char value[16] = {};
        EXPECT_EQ(getxattr((boot_ + "/WEXA/ziel.bin").c_str(), "user.pm.test", value, sizeof value), 4);
        EXPECT_STREQ(value, "wert");
    }
    // An existing target: refused without DCPY_EXISTING, replaced whole with it.
    std::ofstream(boot_ + "/quelle.bin", std::ios::binary | std::ios::trunc) << "neu";
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\WEXA\\ziel.bin", 0), ERROR_ACCESS_DENIED);
    // Still the 10 old bytes, so the refused copy did not touch its target.
    EXPECT_EQ(Slurp(boot_ + "/WEXA/ziel.bin").size(), 10u);
    // Three bytes replace ten, so a target that was not cut would show old bytes after "neu". The
    // capitals must also reach the existing ziel.bin.
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\WEXA\\ZIEL.BIN", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(Slurp(boot_ + "/WEXA/ziel.bin"), "neu");
    // Appending works on an existing target without DCPY_EXISTING.
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\WEXA\\ziel.bin", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(Slurp(boot_ + "/WEXA/ziel.bin"), "neuneu");
    // Failures, and nothing left behind by them.
    EXPECT_EQ(DosCopy("C:\\FEHLT.BIN", "C:\\WEXA\\x", DCPY_EXISTING), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\A\\B\\x", DCPY_EXISTING), ERROR_PATH_NOT_FOUND);
    // Both names lead to the same file, differing only in case.
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\quelle.bin", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosCopy("C:\\WEXA", "C:\\x", DCPY_EXISTING), ERROR_ACCESS_DENIED) << "a folder is no file";
    fs::create_directories(boot_ + "/WEXA/ordner/inhalt");
    EXPECT_NE(DosCopy("C:\\QUELLE.BIN", "C:\\WEXA\\ordner", DCPY_EXISTING), NO_ERROR) << "a folder in the way";
    EXPECT_EQ(DosCopy("Q:\\x", "C:\\x", 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosCopy("C:\\QUELLE.BIN", "C:\\x", 0x80), ERROR_INVALID_PARAMETER);
    for (const auto& e : fs::directory_iterator(boot_ + "/WEXA"))
        EXPECT_EQ(e.path().filename().string().find(".pmcopy"), std::string::npos) << e.path();
}

TEST_F(Dos, NamesInCodePage850AreUtf8NamesOnTheHost) {
    // What a program types is code page 850 ("\x94" is ö); the host's names
    // are UTF-8. A name that is UTF-8 already (one the host gave, such as the
    // current directory) stays as it is, and an entry that has the code page
    // 850 bytes as its name on the host is still found by them.
    ASSERT_EQ(chdir(boot_.c_str()), 0);
    // The hex escape ends at the r, which is no hex digit; a letter from a to f there would be
    // read into it.
    EXPECT_EQ(DosCreateDir("C:\\Mein Edit\x94r", nullptr), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(boot_ + "/Mein Editör"));
    EXPECT_EQ(DosCreateDir("C:\\Mein Editör", nullptr), ERROR_ACCESS_DENIED) << "the same folder";
    std::ofstream(boot_ + "/quelle.txt") << "Inhalt";
    // The folder is found with its ASCII letters in the other case, while the new file's three
    // bytes become ÄÖÜ on the host.
    EXPECT_EQ(DosCopy("C:\\quelle.txt", "C:\\MEIN EDIT\x94R\\\x8e\x99\x9a.TXT", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(Slurp(boot_ + "/Mein Editör/ÄÖÜ.TXT"), "Inhalt");
    EXPECT_EQ(Host("C:\\Mein Editör\\ÄÖÜ.TXT"), boot_ + "/Mein Editör/ÄÖÜ.TXT");
    // A lone 0x94 byte is not valid UTF-8, so this entry can only be matched by way of the code
    // page.
    fs::create_directories(boot_ + "/Alt\x94");
    EXPECT_EQ(Host("C:\\Alt\x94"), boot_ + "/Alt\x94");
    EXPECT_EQ(Host("c:\\alt\x94"), boot_ + "/Alt\x94");
    EXPECT_EQ(Host("C:\\Altö"), boot_ + "/Alt\x94") << "the UTF-8 name of an entry with the 850 bytes";
}

TEST_F(Dos, MemoryObjects) {
    PVOID pv = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, 65535, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ASSERT_NE(pv, nullptr);
    auto* pb = static_cast<unsigned char*>(pv);
    // New memory reads as zero, checked at the first and last of the 65535 bytes.
    EXPECT_EQ(pb[0], 0);
    EXPECT_EQ(pb[65534], 0);
    // Writes the whole object, up to its last byte.
    memset(pb, 0xAB, 65535);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
    EXPECT_EQ(DosFreeMem(pv), ERROR_INVALID_ADDRESS) << "freed once only";
    // The address of a local variable, which DosAllocMem never handed out.
    EXPECT_EQ(DosFreeMem(&pv), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosAllocMem(&pv, 0, PAG_COMMIT | PAG_READ), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocMem(&pv, 100, PAG_READ), ERROR_INVALID_PARAMETER) << "always committed";
    // Committing alone is not enough; the call without an access flag is refused.
    EXPECT_EQ(DosAllocMem(&pv, 100, PAG_COMMIT), ERROR_INVALID_PARAMETER);
}

}  // namespace
