// The real editor on the desktop with a German keyboard and other
// programs' texts: dead keys and the space bar; the keypad; texts another program
// offers as UTF-8 that are not (a Latin-1 or Windows file put on the
// clipboard by a tool that labels any bytes as UTF-8); clipboards offered
// in one format of text only, and owners that fail the editor.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "xsession.h"

namespace {

using xs::Sh;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class WexaKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = xs::MissingWexa(&wexa_);
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(folder_.path(), "");
        dir_ = folder_.path();
        Sh("setxkbmap de");
    }
    void TearDown() override {
        Sh("setxkbmap us");
        if (Sh("xset q | grep -c 'Num Lock: *on'") == "1\n") Sh("xdotool key Num_Lock");
    }
    // Starts wexa on a file of these bytes and waits for its frame.
    std::unique_ptr<xs::Child> Start(const std::string& bytes, xs::HostRect* frame) {
        file_ = dir_ + "/text.txt";
        std::ofstream(file_, std::ios::binary) << bytes;
        auto c = std::make_unique<xs::Child>(std::vector<std::string>{wexa_, file_},
                                             std::vector<std::string>{"PM_BACKEND=", "PM_ROOT=" + dir_ + "/root"});
        xs::HostRect only = xs::OnlyClient(200, 10000);
        if (only.window) *frame = only;
        Pause(800);
        return c;
    }
    xs::TempFolder folder_{"pmnative-keys"};
    std::string wexa_, dir_, file_;
};

// A dead key followed by the space bar gives the accent alone (the way to
// type ^, ` and the acute's character on a German keyboard); followed by
// a vowel it gives the accented vowel; the space bar on its own a blank.
TEST_F(WexaKeys, DeadKeysWithTheSpaceBarAndWithVowels) {
    xs::HostRect f;
    auto w = Start("", &f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    struct Case {
        const char* keys;  // xdotool key names
        const char* typed;
    } cases[] = {
        {"2 dead_circumflex space 3", "2^3"},
        {"dead_circumflex a dead_circumflex e", "\xC3\xA2\xC3\xAA"},
        {"dead_acute e dead_grave a", "\xC3\xA9\xC3\xA0"},
        {"dead_grave space x", "`x"},
        {"a space space b", "a  b"},
        {"dead_circumflex space space", "^ "},
    };
    std::string expected;
    for (const Case& c : cases) {
        Sh(std::string("xdotool key ") + c.keys + " Return");
        expected += std::string(c.typed) + "\n";
    }
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), expected);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The keypad: without Num Lock its keys move the cursor; with it they
// type digits, and with Shift held they move it again.
TEST_F(WexaKeys, TheKeypadWithAndWithoutNumLock) {
    xs::HostRect f;
    auto w = Start("", &f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    ASSERT_EQ(Sh("xset q | grep -c 'Num Lock: *off'"), "1\n") << "Num Lock is on at the start";
    Sh("xdotool key a b c KP_Left X KP_End Return");
    Sh("xdotool key Num_Lock");
    Sh("xdotool key KP_1 KP_2 shift+KP_Left X");
    Sh("xdotool key Num_Lock");
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "abXc\n1X2");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// A UTF-8 text takes another program's Latin-1 or Windows-1252 bytes,
// offered as UTF-8, as the characters they stand for, and stays a UTF-8
// text: the characters typed after the paste are UTF-8 too. Through the
// clipboard (Ctrl+V) and the selection of the moment (middle button).
TEST_F(WexaKeys, BytesOfferedAsUtf8ThatAreNotKeepTheTextUtf8) {
    struct Case {
        const char* selection;
        const char* paste;  // xdotool command
    } cases[] = {
        {"clipboard", "key ctrl+End ctrl+v"},
        {"primary", "click 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        xs::HostRect f;
        // The paste by mouse lands at the end of the first row.
        auto w = Start(
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\n",
            &f);
        ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
        Sh(std::string("printf 'Stra\\337e \\204a\\223' | xclip -selection ") + c.selection + " -i >/dev/null 2>&1");
        Pause(200);
        Sh("xdotool mousemove " + std::to_string(f.x + f.cx - 40) + " " + std::to_string(f.y + 90) + " " + c.paste);
        Pause(400);
        Sh("xdotool key adiaeresis ISO_Level3_Shift+e F2");
        Pause(800);
        std::string pasted =
            "Stra\xC3\x9F"
            "e \xE2\x80\x9E"
            "a\xE2\x80\x9C\xC3\xA4\xE2\x82\xAC";
        std::string text = ReadFile(file_);
        if (std::string(c.selection) == "clipboard")
            EXPECT_EQ(text,
                      "Gr\xC3\xBC\xC3\x9F"
                      "e \xE2\x82\xAC\n" +
                          pasted);
        else
            EXPECT_EQ(text,
                      "Gr\xC3\xBC\xC3\x9F"
                      "e \xE2\x82\xAC" +
                          pasted + "\n");
        Sh("xdotool key alt+F4");
        EXPECT_EQ(w->Wait(8000), 0) << w->err();
    }
}

// Another program's clipboard in each format a text may come in, each
// answered with the type its owner chooses, is pasted (the menu offers
// "Einfügen" for all of them); an owner with no text, one that breaks off
// in the middle of a transfer and one that never answers give nothing,
// and the editor goes on.
TEST_F(WexaKeys, EveryFormatOfTextIsPastedAndBrokenOwnersGiveNothing) {
    xs::HostRect f;
    auto w = Start("", &f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    struct Case {
        std::vector<std::string> offer;  // options and formats of pmxsel-offer
        const char* bytes;
        // The format the editor asks this owner for last, and how often (a
        // paste asks the owner once, also where it gets nothing). The next
        // owner comes only after that, so that it is not asked in this
        // one's place.
        const char* lastAsked;
        int asks;
        const char* pasted;
    } cases[] = {
        {{"text/plain;charset=utf-8"},
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         "text/plain;charset=utf-8",
         1,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {{"text/plain"}, "Ma\xC3\x9F", "text/plain", 1, "Ma\xC3\x9F"},
        {{"TEXT@UTF8_STRING"}, "\xC3\x96l", "TEXT", 1, "\xC3\x96l"},
        {{"TEXT@STRING"}, "\xC4pfel", "TEXT", 1, "\xC3\x84pfel"},
        {{"STRING"},
         "\xFC"
         "ber",
         "STRING",
         1,
         "\xC3\xBC"
         "ber"},
        {{"image/png"}, "\x89PNG", "text/plain", 1, ""},
        {{"--silent", "UTF8_STRING"}, "stumm", "UTF8_STRING", 1, ""},
        {{"UTF8_STRING"}, "Ende", "UTF8_STRING", 1, "Ende"},
        // Last: the editor's wait for the next piece has no end to watch.
        {{"--break-off", "UTF8_STRING"}, "abgebrochen", "UTF8_STRING", 1, ""},
    };
    std::string expected;
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.bytes);
        std::string data = dir_ + "/offer" + std::to_string(row++);
        std::ofstream(data, std::ios::binary) << c.bytes;
        std::vector<std::string> argv{xs::Bin("pmxsel-offer")};
        for (const std::string& o : c.offer)
            if (o.compare(0, 2, "--") == 0) argv.push_back(o);
        argv.push_back("CLIPBOARD");
        argv.push_back(data);
        for (const std::string& o : c.offer)
            if (o.compare(0, 2, "--") != 0) argv.push_back(o);
        xs::Child owner(argv);
        ASSERT_EQ(owner.WaitLine("ready", 5000), "ready") << owner.err();
        Sh("xdotool key ctrl+End ctrl+v Return");
        for (int i = 0; i < c.asks; ++i)
            EXPECT_NE(owner.WaitLine(std::string("asked [") + c.lastAsked + "]", 8000), "") << i;
        expected += std::string(c.pasted) + "\n";
    }
    // The save waits behind the editor's wait for the next piece.
    Sh("xdotool key F2");
    for (int i = 0; i < 50 && ReadFile(file_) != expected; ++i) Pause(200);
    EXPECT_EQ(ReadFile(file_), expected);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The text copied last outlives the editor where the desktop runs a
// clipboard manager: at its end the editor hands the text to the manager,
// in each format of text, converted from code page 850. Without a
// manager (the other cases) the editor ends at once.
TEST_F(WexaKeys, TheCopiedTextOutlivesTheEditorThroughAClipboardManager) {
    xs::Child keeper({xs::Bin("pmxclip-keeper")});
    ASSERT_EQ(keeper.WaitLine("ready", 5000), "ready") << keeper.err();
    xs::HostRect f;
    auto w = Start(
        "Gr\x81\xE1"
        "e, Ma\xE1 \x9E 2\xFD\r\nzweite Zeile\r\n",
        &f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    Sh("xdotool key shift+End ctrl+c alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
    EXPECT_EQ(keeper.WaitLine("owner", 5000), "owner");
    const std::string utf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e, Ma\xC3\x9F \xC3\x97 2\xC2\xB2";
    struct Case {
        const char* format;
        std::string text;
    } cases[] = {
        {"UTF8_STRING", utf8},
        {"text/plain;charset=utf-8", utf8},
        {"TEXT", utf8},
        {"STRING",
         "Gr\xFC\xDF"
         "e, Ma\xDF \xD7 2\xB2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sh(std::string("xclip -o -selection clipboard -t '") + c.format + "'"), c.text) << c.format;
}

}  // namespace
