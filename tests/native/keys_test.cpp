// The real editor on the desktop with a German keyboard and other
// programs' texts: dead keys and the space bar, and texts another program
// offers as UTF-8 that are not (a Latin-1 or Windows file put on the
// clipboard by a tool that labels any bytes as UTF-8).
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
    void TearDown() override { Sh("setxkbmap us"); }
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

}  // namespace
