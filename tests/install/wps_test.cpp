// Desktop objects: setup strings, existing objects kept, replaced or
// updated, locations, and the launchers and menus of the host desktop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pm/pm.h"
#include "wps/wps_impl.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Wps : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pmwps-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("PM_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    size_t Count(const std::string& sub) {
        if (!fs::is_directory(root_ / sub)) return 0;
        return size_t(std::distance(fs::directory_iterator(root_ / sub), fs::directory_iterator()));
    }
    fs::path root_;
};

TEST_F(Wps, SetupStringsIgnoreBlanksAroundTheEqualsSign) {
    auto s = pm::wps::ParseSetup("EXENAME= C:\\WEXA\\WEXA.EXE;ASSOCFILTER =*.doc,*.txt;objectid=<X>;;NOVALUE;");
    EXPECT_EQ(s["EXENAME"], "C:\\WEXA\\WEXA.EXE");
    EXPECT_EQ(s["ASSOCFILTER"], "*.doc,*.txt");
    EXPECT_EQ(s["OBJECTID"], "<X>");
    EXPECT_EQ(s.size(), 3u);
}

TEST_F(Wps, ExistingObjectsAreKeptReplacedOrUpdated) {
    HOBJECT folder = WinCreateObject("wpFolder", "Ordner", "OBJECTID=<F>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
    ASSERT_NE(folder, NULLHANDLE);
    EXPECT_EQ(WinQueryObject("<F>"), folder);
    EXPECT_EQ(WinCreateObject("wpFolder", "Ordner", "OBJECTID=<F>", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    HOBJECT a = WinCreateObject("wpProgram", "Prog", "EXENAME=C:\\A.EXE", "<F>", CO_REPLACEIFEXISTS);
    ASSERT_NE(a, NULLHANDLE);
    // The same class, title and place without an object id: the same object.
    EXPECT_EQ(WinCreateObject("wpProgram", "Prog", "EXENAME=C:\\B.EXE", "<F>", CO_REPLACEIFEXISTS), a);
    EXPECT_EQ(Count("wps"), 2u);
    std::string entry = Slurp(root_ / "applications" / "pmlayer-Prog.desktop");
    EXPECT_NE(entry.find("B.EXE"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("A.EXE"), std::string::npos) << entry;
    // An update keeps what it does not name.
    EXPECT_EQ(WinCreateObject("wpProgram", "Prog", "PARAMETERS=C:\\X.TXT", "<F>", CO_UPDATEIFEXISTS), a);
    entry = Slurp(root_ / "applications" / "pmlayer-Prog.desktop");
    EXPECT_NE(entry.find("B.EXE"), std::string::npos) << entry;
    EXPECT_NE(entry.find("X.TXT"), std::string::npos) << entry;
    // Places and classes that do not exist.
    EXPECT_EQ(WinCreateObject("wpProgram", "P", "", "<NIRGENDS>", CO_REPLACEIFEXISTS), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("wpProgram", "P", "", "<WP_DESKTOP>", 7), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("wpShredder", "P", "", "<WP_DESKTOP>", 0), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("wpProgram", "P", "EXENAME=a\nb", "<WP_DESKTOP>", 0), NULLHANDLE);
    // The folder's menu lists its program; destroying the folder takes it along.
    std::string menu = Slurp(root_ / "menus" / "applications-merged" / "pmlayer-F.menu");
    EXPECT_NE(menu.find("<Name>Ordner</Name>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Filename>pmlayer-Prog.desktop</Filename>"), std::string::npos) << menu;
    EXPECT_TRUE(WinDestroyObject(folder));
    EXPECT_EQ(Count("wps"), 0u);
    EXPECT_EQ(Count("applications"), 0u);
    EXPECT_FALSE(WinDestroyObject(folder));
}

TEST_F(Wps, ExecArgumentsAreQuotedSoTheyNameExactlyThemselves) {
    struct Case {
        const char* arg;
        const char* quoted;
    } const cases[] = {
        {"C:\\WEXA\\WEXA.EXE", "\"C:\\\\WEXA\\\\WEXA.EXE\""},
        {"/usr/bin/plain", "/usr/bin/plain"},
        {"with blank", "\"with blank\""},
        {"a\"b", "\"a\\\"b\""},
        {"$(rm -rf x)", "\"\\$(rm -rf x)\""},
        {"`x`", "\"\\`x\\`\""},
        {"a;b|c&d", "\"a;b|c&d\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(pm::wps::QuoteExecArg(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(pm::wps::EscapeValue("a\\b\nc"), "a\\\\b\\nc");
    // Parameters are separated by blanks; one in double quotes is one
    // argument, blanks and all, without its quotes.
    ASSERT_NE(WinCreateObject("wpProgram", "Buch",
                              "EXENAME=\\OS2\\VIEW.EXE;PARAMETERS=\"C:\\Mein Ordner\\A.INF\"  zwei", "<WP_DESKTOP>", 0),
              NULLHANDLE);
    std::string book = Slurp(root_ / "applications" / "pmlayer-Buch.desktop");
    std::string args = std::string(" ").append(pm::wps::EscapeValue(pm::wps::QuoteExecArg("C:\\Mein Ordner\\A.INF")));
    EXPECT_NE(book.find(args.append(" zwei\n")), std::string::npos) << book;
    // A percent sign in the program's name, its folder or a parameter is
    // doubled in the Exec key, so that it is no field code.
    ASSERT_NE(WinCreateObject("wpProgram", "Proz",
                              "EXENAME=C:\\Rabatt 50%\\P.EXE;STARTUPDIR=C:\\Rabatt 50%;PARAMETERS=C:\\100%.TXT",
                              "<WP_DESKTOP>", 0),
              NULLHANDLE);
    std::string entry = Slurp(root_ / "applications" / "pmlayer-Proz.desktop");
    EXPECT_NE(entry.find("100%%.TXT"), std::string::npos) << entry;
    EXPECT_NE(entry.find("50%%\\\\\\\\P.EXE"), std::string::npos) << entry;
    EXPECT_NE(entry.find("-C \"C:\\\\\\\\Rabatt 50%%\""), std::string::npos) << entry;
    EXPECT_EQ(entry.find("50%\\"), std::string::npos) << entry;
}

}  // namespace
