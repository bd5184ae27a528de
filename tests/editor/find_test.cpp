// The find-and-replace dialog of wexa: "Suchen" with and without
// "Groß- und Kleinschreibung beachten" on texts where the two differ,
// "Ersetzen" replacing what was found, and "Alle ersetzen", which ignores
// case either way. What was found is read back from the saved file.
#include <gtest/gtest.h>

#include "run_wexa.h"

using namespace wexatest;

namespace {

struct FindCase {
    const char* name;
    const char* text;  // the file's bytes
    const char* find;  // typed into the search field
    bool caseSensitive;  // the check box ticked
    int button;  // 903 "Ersetzen" or 904 "Alle ersetzen", after "Suchen"
    bool notFound;  // "Suchen" says "Gesuchter Satz nicht gefunden."
    const char* expected;  // the file after the replacement and F2
};

TEST(WexaFind, CaseIsMatchedOnlyWhenTheBoxIsTicked) {
    const FindCase cases[] = {
        {"any case finds the first", "Wort wort WORT", "wort", false, 903, false, "X wort WORT"},
        {"same case skips the others", "Wort wort WORT", "wort", true, 903, false, "Wort X WORT"},
        {"same case in capitals", "Wort wort WORT", "WORT", true, 903, false, "Wort wort X"},
        {"mixed case, any case", "Wort wort WORT", "wORT", false, 903, false, "X wort WORT"},
        // Nothing found: "Ersetzen" then inserts at the cursor, the start.
        {"mixed case, same case", "Wort wort WORT", "wORT", true, 903, true, "XWort wort WORT"},
        {"umlauts, any case", "\xC3\x96l \xC3\xB6l \xC3\x96L", "öl", false, 903, false, "X \xC3\xB6l \xC3\x96L"},
        {"umlauts, same case", "\xC3\x96l \xC3\xB6l \xC3\x96L", "öl", true, 903, false, "\xC3\x96l X \xC3\x96L"},
        {"code page 850 text, same case", "\x99l \x94l", "öl", true, 903, false, "\x99l X"},
        // "Alle ersetzen": the found text is replaced, then every occurrence
        // after the cursor whatever the box says.
        {"replace all, any case", "Wort wort WORT", "wort", false, 904, false, "X X X"},
        {"replace all, same case", "Wort wort WORT", "wort", true, 904, false, "Wort X X"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, c.text);
        std::string script = std::string("wait 200\nkey alt+s\nexpect-window Text suchen und ersetzen\ntype ") +
                             c.find + "\nclick-id 902\ntype X\n";
        if (c.caseSensitive) script += "click-id 906\n";
        script += "click-id 1\n";
        if (c.notFound) script += "expect-window Gesuchter Satz nicht gefunden.\nkey Enter\n";
        script += "click-id " + std::to_string(c.button) + "\n";
        if (c.button == 904) script += "expect-window Alle Fundstellen ersetzt.\nkey Enter\n";
        script += "dump " + dir.File("d.txt") + "\nkey Escape\nwait 200\nkey F2\nkey F3\n";
        WexaRun run = RunWexa(dir, script, {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(ReadFile(name), c.expected);
        // The wait pointer of replacing all is gone once it is done.
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_EQ(dump.find("pointer=SPTR_WAIT"), std::string::npos) << dump.substr(0, dump.find('\n'));
    }
}

// What one press of "Ersetzen" or "Alle ersetzen" did, one undo takes
// back: the file saved afterwards holds its bytes as they were. "Alle
// ersetzen" first replaces the match that "Suchen" selected, then every
// occurrence after it.
TEST(WexaFind, OneUndoTakesBackWhatTheButtonDid) {
    const struct {
        const char* name;
        const char* text;
        int button;
        const char* replaced;  // the editing control's text after the button, as the dump writes it
    } cases[] = {
        {"replace the match", "Wort wort\nWORT\n", 903, "X wort\\nWORT\\n"},
        {"replace all", "Wort wort\nWORT\n", 904, "X X\\nX\\n"},
        {"replace all, the first match the only one", "vorne Wort hinten\n", 904, "vorne X hinten\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, c.text);
        std::string script =
            "wait 200\nkey alt+s\nexpect-window Text suchen und ersetzen\ntype wort\nclick-id 902\ntype X\n"
            "click-id 1\nclick-id " +
            std::to_string(c.button) + "\n";
        if (c.button == 904) script += "expect-window Alle Fundstellen ersetzt.\nkey Enter\n";
        script += "dump " + dir.File("d.txt") + "\nkey Escape\nwait 200\nkey alt+Backspace\nwait 200\nkey F2\nkey F3\n";
        WexaRun run = RunWexa(dir, script, {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_NE(ReadFile(dir.File("d.txt")).find(std::string("class=WC_MLE id=3000 text=\"") + c.replaced + "\""),
                  std::string::npos)
            << "the button replaced";
        EXPECT_EQ(ReadFile(name), c.text) << "one undo after the button";
    }
}

}  // namespace
