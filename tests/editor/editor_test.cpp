// What a user sees of wexa: start-up, typing and the status line, the Tab
// key, the exit prompt, New/Save/Save as with their prompts and errors, the
// hidden look and the enabling of the context and edit menus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "run_wexa.h"

using namespace wexatest;

namespace {

const char kStatusStart[] = "drawn \"  Zeile: 1     von: 1     Spalte: 1    \"";

// The title, the text length and the status line are taken from one dump, so they describe the
// same moment. "wait 200" comes before the dump to let the window come up and draw.
TEST(WexaStart, WithoutArgumentShowsEmptyUntitledText) {
    TempDir dir;
    DumpedRun r = RunAndDump(dir, "wait 200\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(), "visible=1"})) << r.dump;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "len=0"})) << r.dump;
    EXPECT_TRUE(DumpHas(r.dump, {kStatusStart})) << r.dump;
}

// Both files exist, so an editor that took the last argument, or loaded both, would show "zweite
// Datei" or a longer text. The 11 letters and blank of "erste Datei" and its newline give len=12,
// which leaves no room for anything of b.txt.
TEST(WexaStart, OpensOnlyTheFirstArgument) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), "erste Datei\n");
    WriteFile(dir.File("b.txt"), "zweite Datei\n");
    DumpedRun r = RunAndDump(dir, "wait 200\n", {dir.File("a.txt"), dir.File("b.txt")});
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(dir.File("a.txt"))})) << r.dump;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "text=\"erste Datei\\n\"", "len=12"})) << r.dump;
    // The one newline at the end of the file counts as starting a second, empty line: "von: 2" for
    // a file of a single line.
    EXPECT_TRUE(DumpHas(r.dump, {"drawn \"  Zeile: 1     von: 2     Spalte: 1    \""})) << r.dump;
}

// The name given on the command line is kept although the load failed. The first dump still shows
// the untitled frame, yet F2 writes straight to the name without a Save as dialog, since the
// script has no step for one, and only then does the title change. A change that forgets the name
// on a failed load breaks the last two checks.
TEST(WexaStart, MissingFileIsReportedAndSavedUnderItsNameLater) {
    TempDir dir;
    std::string name = dir.File("neu.txt");
    WexaRun run = RunWexa(dir,
                          "expect-window Kann Datei nicht öffnen\n"
                          "key Enter\n"
                          "wait 200\n"
                          "dump " +
                              dir.File("d1.txt") +
                              "\n"
                              "type Hallo\n"
                              "key F2\n"
                              "wait 200\n"
                              "dump " +
                              dir.File("d2.txt") +
                              "\n"
                              "key F3\n",
                          {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d1.txt")), {"class=WC_FRAME", FrameTitle()}));
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d2.txt")), {"class=WC_FRAME", FrameTitle(name)}));
    EXPECT_EQ(ReadFile(name), "Hallo");
}

// The argument is the run's own folder, which exists but is no file. The same message box as for a
// file that does not exist is expected, and after Enter the editor must still be running to take
// F3, otherwise a step would be left over.
TEST(WexaStart, AFolderNamedOnTheCommandLineCannotBeOpened) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "expect-window Kann Datei nicht öffnen\nkey Enter\nkey F3\n", {dir.path()});
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// The column is counted from 1 and names the place where the next character goes: three characters
// typed on the second line give "Spalte: 4". The total follows the Enter at once, from 1 to 2.
TEST(WexaStatusLine, FollowsCursorAndShowsChangedMark) {
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "type ab\nkey Enter\ntype cde\n"
                          "wait 200\n"
                          "dump " +
                              dir.File("d.txt") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // Line, column and changed mark are matched as one string up to the closing quote, so the
    // distance between the column and "Geändert" is tested too. A change to the layout of the
    // status line has to be made here and in the other rows that carry the mark.
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d.txt")), {"drawn \"  Zeile: 2     von: 2     Spalte: 4      Geändert\""}))
        << ReadFile(dir.File("d.txt"));
}

// The padding depends on the column, not on a fixed number of blanks: 5 - column % 5. At column 3
// that is 2, and at column 5 the rest is 0, so a full width of 5 is inserted and never none.
TEST(WexaTabKey, PadsToTheNextTabStopOfWidthFive) {
    struct Case {
        const char* before;
        const char* expected;
    } cases[] = {
        {"", "     x"},  // column 0: five blanks
        {"abc", "abc  x"},  // column 3: two blanks
        {"abcde", "abcde     x"},  // column 5: five again
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("tab.txt");
        WriteFile(name, "");
        std::string script = "wait 200\n";
        // The "type" step is left out for the empty case, so that the Tab is then the first key
        // the text gets and works at column 0.
        if (*c.before) script += std::string("type ") + c.before + "\n";
        // The x marks where the padding ends; without it trailing blanks would be all there is to
        // compare. F2 has to come before F3, since F3 ends the program and drops what is not
        // saved.
        script += "key Tab\ntype x\nkey F2\nkey F3\n";
        WexaRun run = RunWexa(dir, script, {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(ReadFile(name), c.expected) << "before: \"" << c.before << "\"";
    }
}

// The tab-stops dialog: "Fertig" takes the spin button's value, which stays
// from 1 to 12 whatever is typed; Escape keeps the width. The dialog opened
// again shows the width, and the next Tab pads to it.
TEST(WexaTabStops, FertigTakesOnlyAWidthFromOneToTwelve) {
    // Each row starts a new editor with width 5, so a refused value shows as 5. The rows 1 and 12
    // are accepted and 0 and 13 are not, which pins both ends of the range. The last row types an
    // allowed 8 but leaves with Escape, which must not take it.
    struct Case {
        const char* typed;
        const char* end;  // the step that ends the dialog
        int width;  // the width afterwards (5 before)
    } cases[] = {
        {"8", "click-id 10102", 8},   {"12", "click-id 10102", 12}, {"1", "click-id 10102", 1},
        {"0", "click-id 10102", 5},   {"13", "click-id 10102", 5},  {"-3", "click-id 10102", 5},
        {"abc", "click-id 10102", 5}, {"8", "key Escape", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then " + c.end);
        TempDir dir;
        std::string name = dir.File("tab.txt");
        WriteFile(name, "");
        // These two steps open the dialog from the menu. The script uses them twice: first to
        // enter a value, then to read back what the program kept.
        const std::string open = "click-item 1300\nclick-item 1302\n";
        // End and Shift+Home select the number already in the field, so the typed text replaces
        // it. Without them an 8 would be put beside the 5 and a different number tested.
        std::string script = "wait 200\n" + open + "key End\nkey shift+Home\ntype " + c.typed + "\n" + c.end + "\n" +
                             open + "dump " + dir.File("d.txt") + "\nkey Escape\nkey Tab\ntype x\nkey F2\nkey F3\n";
        WexaRun run = RunWexa(dir, script, {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        // The second dialog is dumped while it is open and shows the stored width, for a refused
        // 13 again "5".
        EXPECT_TRUE(DumpHas(dump, {"class=WC_ENTRYFIELD", "text=\"" + std::to_string(c.width) + "\""})) << dump;
        // The Tab is pressed at column 0 of an empty text, where the padding is the whole width.
        // The number of blanks in the file is therefore the width itself: 12 gives twelve blanks
        // and the x.
        EXPECT_EQ(ReadFile(name), std::string(size_t(c.width), ' ') + "x");
    }
}

// Ctrl+End moves behind "alt" before typing, so a saved text reads "altneu". With the answer n the
// file must keep its old bytes, although the program ends in the same way and with the same
// status.
TEST(WexaExit, PromptAnswersDecideWhetherTheTextIsSaved) {
    struct Case {
        const char* answer;
        const char* expected;
    } cases[] = {
        {"key n", "alt"},
        {"key y", "altneu"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "alt");
        WexaRun run = RunWexa(dir,
                              std::string("wait 200\nkey ctrl+End\ntype neu\nkey alt+F4\n"
                                          "expect-window Sichern vor Abschluß ?\n") +
                                  c.answer + "\n",
                              {name});
        ASSERT_EQ(run.status, 0) << c.answer << ": " << run.stderrText;
        EXPECT_EQ(ReadFile(name), c.expected) << c.answer;
        // Either way the settings are stored: the entry is there.
        EXPECT_EQ(RunProgram("pmprofile", dir, "", {"show", "Wexa", "Zorquel"}).status, 0) << c.answer;
    }
}

// An empty text is not the same as an unchanged one. After everything is deleted the length is 0
// as in a new text, but the mark must be set and the prompt must come, or the user would lose the
// deletion or the file without being asked.
TEST(WexaExit, DeletingTheWholeTextMarksItChangedAndThePromptAsks) {
    struct Case {
        const char* answer;
        // With y the file is written with no bytes: an empty text is saved like another and the
        // old two lines must not survive. With n both lines stay.
        const char* expected;  // the file afterwards
    } cases[] = {
        {"key n", "Inhalt\nzwei"},
        {"key y", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "Inhalt\nzwei");
        WexaRun run = RunWexa(dir,
                              "wait 200\nkey ctrl+a\nkey Delete\nwait 200\ndump " + dir.File("d.txt") +
                                  "\nkey alt+F4\nexpect-window Sichern vor Abschluß ?\n" + c.answer + "\n",
                              {name});
        ASSERT_EQ(run.status, 0) << c.answer << ": " << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "len=0"})) << dump;
        // Deleting two lines brings the counters back to 1, 1 and 1. Only the mark tells this row
        // from that of a freshly started editor.
        EXPECT_TRUE(DumpHas(dump, {"drawn \"  Zeile: 1     von: 1     Spalte: 1      Geändert\""})) << dump;
        EXPECT_EQ(ReadFile(name), c.expected) << c.answer;
    }
}

// The script has no step that answers a prompt. Status 0 therefore says that Alt+F4 on an
// unchanged text ended the program by itself.
TEST(WexaExit, UnchangedTextEndsWithoutPrompt) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "wait 200\nkey alt+F4\n");
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// F3 is the way out that asks nothing, and many scripts in these tests end with it for that
// reason. Were it to prompt, those scripts would have no answer ready; were it to save, "neu"
// would stand before "alt" in the file.
TEST(WexaExit, QuitWithF3DropsChangesWithoutPrompt) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    WexaRun run = RunWexa(dir, "wait 200\ntype neu\nkey F3\n", {name});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "alt");
}

// The tests here lean on this rule: when status 0 is checked, it also proves that the program
// lived long enough to take each step of its script. A program that ends too early gives status 5
// and does not pass unnoticed.
TEST(WexaExit, StepsAfterTheProgramEndedAreReportedNotDropped) {
    TempDir dir;
    WexaRun run = RunWexa(dir, "wait 200\nkey F3\ndump " + dir.File("d.txt") + "\n");
    EXPECT_EQ(run.status, 5) << run.stderrText;
    EXPECT_NE(run.stderrText.find("PM_SCRIPT:3: the program ended with steps left"), std::string::npos)
        << run.stderrText;
    // The step left over must not be run in part either, so no dump file may appear.
    EXPECT_FALSE(FileExists(dir.File("d.txt")));
}

// The name the editor gives on standard error for a rescued text, or "".
std::string RescueFileNamed(const std::string& stderrText) {
    // The text has to agree with the program's message to the letter, including the blank at the
    // end, because the path is taken to begin right behind it.
    const std::string lead = "wexa: der ungesicherte Text steht in ";
    size_t at = stderrText.find(lead);
    if (at == std::string::npos) return "";
    size_t end = stderrText.find('\n', at);
    // The path runs from the end of the lead to the newline, or to the end of the text when no
    // newline follows. The lead has 37 characters: if it starts at 0 and the newline is at 41,
    // then 41 - 0 - 37 gives a path of 4 characters.
    return stderrText.substr(at + lead.size(), end == std::string::npos ? std::string::npos : end - at - lead.size());
}

// The prompt's answer is unknown when its box cannot be shown. The program must then neither
// overwrite the file nor lose the text: it writes a second file, names it on standard error and
// still ends with status 0. An unchanged text needs none of this.
TEST(WexaExit, WhenThePromptCannotBeShownTheChangedTextIsRescued) {
#ifndef PM_TEST_SEAMS
    // GTEST_SKIP returns from the test. Because there is no #else branch, the code below is
    // compiled in builds without the seams too, but it does not run there.
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS) for a message box that cannot be shown";
#endif
    struct Case {
        const char* name;
        bool titled;
        const char* typed;  // empty: the text stays unchanged
    } cases[] = {
        {"titled", true, "neu"},
        {"untitled", false, "Text"},
        {"unchanged", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string name = dir.File("f.txt");
        // The file is written in the untitled case as well, though it is not passed to the editor.
        // The check that it still holds "alt" then also shows that a text without a name was not
        // put into a file that happens to be there.
        WriteFile(name, "alt");
        std::vector<std::string> args;
        if (c.titled) args.push_back(name);
        std::string script = "wait 200\n";
        if (*c.typed) script += std::string("type ") + c.typed + "\n";
        script += "key alt+F4\n";
        WexaRun run = RunWexa(dir, script, args, {"PM_FAULT=msgbox"});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(ReadFile(name), "alt");  // the file itself is not written unasked
        std::string rescued = RescueFileNamed(run.stderrText);
        int rescueFiles = 0;
        // The search goes into subfolders because the rescued file may be beside the text or in
        // the home folder. The name is matched without its first letter, so both a capital and a
        // small one are found.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.path().filename().string().find("icherung") != std::string::npos) rescueFiles++;
        // This case ends here. With nothing changed, no name may be reported and no file written,
        // and the checks below, which ask for exactly one, do not apply.
        if (!*c.typed) {
            EXPECT_EQ(rescued, "") << run.stderrText;
            EXPECT_EQ(rescueFiles, 0) << "nothing to rescue";
            continue;
        }
        EXPECT_EQ(rescueFiles, 1);
        ASSERT_NE(rescued, "") << run.stderrText;
        EXPECT_NE(rescued, name);
        // Typing starts at the top of the text, so the titled case rescues "neualt" and the
        // untitled one just "Text". The whole text is expected, not only the part that was typed.
        EXPECT_EQ(ReadFile(rescued), std::string(c.typed) + (c.titled ? "alt" : ""));
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // path starts with the run's folder. The slash keeps a neighbouring folder whose name
        // merely begins in the same way from passing.
        EXPECT_EQ(rescued.rfind(dir.path() + "/", 0), 0u) << "beside the file or in the home folder: " << rescued;
    }
}

// F4 joins the two steps without asking: the file holds the new text and the run ends although the
// script contains no prompt and no further key.
TEST(WexaExit, SaveAndQuitWithF4) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    WexaRun run = RunWexa(dir, "wait 200\nkey ctrl+End\ntype neu\nkey F4\n", {name});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "altneu");
}

// Answering y asks for a file, but an untitled text has no name, so the Save as dialog follows.
// Cancelling it ends the program; the script has no step after Escape, and a second prompt would
// find no answer. Compare the next test, where F4 comes first and the prompt is still due.
TEST(WexaExit, UntitledYesShowsSaveAsAndCancelEndsWithoutSecondPrompt) {
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\ntype Text\nkey alt+F4\n"
                          "expect-window Sichern vor Abschluß ?\n"
                          "key y\n"
                          "expect-window Sichern\n"
                          "key Escape\n");
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// F4 on an untitled text asks for a name first; cancelling that still ends
// the message loop, and the exit prompt then asks about the unsaved text.
TEST(WexaExit, SaveAndQuitOnAnUntitledTextAsksForANameAndACancelStillEnds) {
    // The order of the two windows is the point here: first the name is asked for, then whether to
    // save. The answer n ends the run without a name having been chosen.
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\ntype Text\nkey F4\n"
                          "expect-window Sichern\n"
                          "key Escape\n"
                          "expect-window Sichern vor Abschluß ?\n"
                          "key n\n");
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// One run takes both answers in turn, so the second New also proves that the first, cancelled one
// left the text still marked as changed; otherwise no prompt would come. F3 then ends the program
// with the file untouched.
TEST(WexaNew, CancelKeepsTextAndNoEmptiesIt) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "Inhalt");
    WexaRun run = RunWexa(dir,
                          "wait 200\ntype x\n"
                          "click-item 2001\n"
                          "expect-window Gegenwärtige Datei speichern\n"
                          "key Escape\n"
                          "wait 200\n"
                          "dump " +
                              dir.File("d1.txt") +
                              "\n"
                              "click-item 2001\n"
                              "expect-window Gegenwärtige Datei speichern\n"
                              "key n\n"
                              "wait 200\n"
                              "dump " +
                              dir.File("d2.txt") +
                              "\n"
                              "key F3\n",
                          {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d1 = ReadFile(dir.File("d1.txt"));
    std::string d2 = ReadFile(dir.File("d2.txt"));
    // The x typed in front of the six letters of "Inhalt" makes 7. A length of 6 would mean that
    // the cancel had loaded the file again or lost the typing.
    EXPECT_TRUE(DumpHas(d1, {"class=WC_MLE", "len=7"})) << d1;
    EXPECT_TRUE(DumpHas(d1, {"class=WC_FRAME", FrameTitle(name)})) << d1;
    EXPECT_TRUE(DumpHas(d2, {"class=WC_MLE", "len=0"})) << d2;
    // New also drops the name. If the title kept it, the next save would put the new text into the
    // old file.
    EXPECT_TRUE(DumpHas(d2, {"class=WC_FRAME", FrameTitle()})) << d2;
    EXPECT_EQ(ReadFile(name), "Inhalt");
}

// A prompt that cannot be shown counts as a cancel and not as "no". The text, its name and the
// changed mark all have to stay as they were, for New and for Open alike.
TEST(WexaNew, NewAndOpenKeepTheTextWhenTheirPromptCannotBeShown) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS) for a message box that cannot be shown";
#endif
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "new");
        TempDir dir;
        std::string a = dir.File("a.txt"), b = dir.File("b.txt");
        WriteFile(a, "A");
        WriteFile(b, "B");
        // The steps that drive the file dialog take the place of the single menu click, and the
        // rest of the run and its checks are shared by both commands.
        std::string command = open ? OpenSteps(b) : "click-item 2001\n";
        DumpedRun r = RunAndDump(dir, "wait 200\ntype x\n" + command, {a}, {"PM_FAULT=msgbox"});
        ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
        EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "text=\"xA\""})) << r.dump;
        EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(a)})) << r.dump;
        // The pattern ends with the quote that closes the row, so the mark must be the last thing
        // in the status line. Were it lost here, a later exit would drop the x without asking.
        EXPECT_TRUE(DumpHas(r.dump, {"Geändert\""})) << r.dump;
        EXPECT_EQ(ReadFile(a), "A");
    }
}

// The first text is unchanged, so no prompt comes between the dialog and the load. Title and text
// are both checked: a new name over the old text would be as wrong as the reverse.
TEST(WexaOpen, ChoosesAFileThroughTheFileDialog) {
    TempDir dir;
    std::string a = dir.File("a.txt"), b = dir.File("b.txt");
    WriteFile(a, "Datei A\n");
    WriteFile(b, "Datei B\n");
    DumpedRun r = RunAndDump(dir, "wait 200\n" + OpenSteps(b), {a});
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(b)})) << r.dump;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "text=\"Datei B\\n\""})) << r.dump;
}

// The prompt about the changed text comes after the file has been chosen, as the order of the
// steps shows. The choice must have no effect until the prompt is answered: after Escape neither
// the name nor the text of b.txt may be seen.
TEST(WexaOpen, CancelledNewPromptKeepsTheChangedText) {
    TempDir dir;
    std::string a = dir.File("a.txt"), b = dir.File("b.txt");
    WriteFile(a, "A");
    WriteFile(b, "B");
    DumpedRun r = RunAndDump(
        dir, "wait 200\ntype x\n" + OpenSteps(b) + "expect-window Gegenwärtige Datei speichern\nkey Escape\n", {a});
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(a)})) << r.dump;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "text=\"xA\""})) << r.dump;
}

// The run ends with Alt+F4 in place of F3 on purpose. F3 would leave without a question either
// way, while Alt+F4 ends without a prompt only if the save has cleared the changed mark.
TEST(WexaSaveAs, WritesUnderTheChosenNameAndTitlesTheFrame) {
    TempDir dir;
    std::string name = dir.File("neu.txt");
    DumpedRun r = RunAndDump(dir,
                             "wait 200\ntype Inhalt\nclick-item 1001\nclick-item 1005\nexpect-window Sichern\ntype " +
                                 name + "\nkey Enter\n",
                             {}, {}, "key alt+F4\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;  // saved: no exit prompt
    EXPECT_EQ(ReadFile(name), "Inhalt");
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(name)})) << r.dump;
    // Six letters are in the text, so the cursor stands at column 7, and the row closes without
    // "Geändert". Saving moves neither the cursor nor the text.
    EXPECT_TRUE(DumpHas(r.dump, {"drawn \"  Zeile: 1     von: 1     Spalte: 7    \""})) << r.dump;
}

// A text of the file dialogs missing from the program's strings (PM_FAULT
// makes the string table lack it): the error box names what could not be
// loaded, no file dialog comes up, and text, name and title stay.
TEST(WexaFileDialogs, AMissingDialogTextIsReportedAndNothingIsDone) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    struct Case {
        const char* string;  // the id of the missing string
        const char* item;  // the file menu's item that needs it
        const char* message;
    } cases[] = {
        {"20002", "1003", "Kann den Titel nicht laden"},      {"20003", "1003", "Kann die Knopfaufschrift nicht laden"},
        {"20001", "1003", "Kann den Filenamen nicht laden"},  {"20010", "1005", "Kann den Dialogtitel nicht laden"},
        {"20011", "1005", "Kann den Knopftitel nicht laden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "Inhalt");
        // The box is dumped while it is open, and Enter then closes it. The dump that RunAndDump
        // takes comes later and shows the state that is left behind, so the two serve different
        // checks.
        DumpedRun r = RunAndDump(dir,
                                 std::string("wait 200\ntype x\nclick-item 1001\nclick-item ") + c.item +
                                     "\nexpect-window Fehlermeldung\ndump " + dir.File("box.txt") + "\nkey Enter\n",
                                 {name}, {std::string("PM_FAULT=string:") + c.string});
        ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
        std::string box = ReadFile(dir.File("box.txt"));
        EXPECT_TRUE(DumpHas(box, {"class=WC_STATIC", std::string("text=\"") + c.message + "\""})) << box;
        // The blank behind 256 belongs to the pattern: without it a frame whose id only starts
        // with these digits would match. Class and id are one piece because they stand next to
        // each other in the dump line.
        EXPECT_FALSE(DumpHas(r.dump, {"class=WC_FRAME id=256 "})) << r.dump;
        // The x typed before the command is still there in front of "Inhalt", while the file keeps
        // its old content. A failed command has neither loaded nor saved anything.
        EXPECT_TRUE(DumpHas(r.dump, {"class=WC_MLE", "text=\"xInhalt\""})) << r.dump;
        EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle(name)})) << r.dump;
        EXPECT_EQ(ReadFile(name), "Inhalt");
    }
#endif
}

// Save as proposes the current name: the file's folder and its name in
// the dialog's field; nothing for an untitled text.
TEST(WexaSaveAs, TheDialogProposesTheCurrentName) {
    struct Case {
        bool fTitled;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fTitled ? "titled" : "untitled");
        TempDir dir;
        std::string name = dir.File("brief.txt");
        WriteFile(name, "Inhalt");
        // The file exists in both cases, but only the titled one names it to the editor. An
        // untitled run must propose nothing even though a file lies in the folder.
        std::vector<std::string> args;
        if (c.fTitled) args.push_back(name);
        WexaRun run = RunWexa(dir,
                              "wait 200\nclick-item 1001\nclick-item 1005\nexpect-window Sichern\ndump " +
                                  dir.File("d.txt") + "\nkey Escape\nkey F3\n",
                              args);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        // The closing quote in the pattern makes this an exact comparison: "brief.txt" without its
        // folder, or an empty field. The folder is shown in a control of its own.
        EXPECT_TRUE(DumpHas(dump, {"class=WC_ENTRYFIELD", "id=258 ", c.fTitled ? "text=\"brief.txt\"" : "text=\"\""}))
            << dump;
        // The folder is checked only when the text has a name, since it is then the file's own
        // folder. For an untitled text this test sets no rule for it.
        if (c.fTitled) {
            EXPECT_TRUE(DumpHas(dump, {"class=WC_STATIC", "id=270 ", "text=\"" + dir.path() + "\""})) << dump;
        }
    }
}

// The old text has to be written before it is cleared, and under the old name. The reverse order
// would leave an empty file in place of "altneu". Alt+F4 at the end finds a new, unchanged text
// and so gets by without a prompt.
TEST(WexaNew, YesSavesTheOldTextFirst) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "alt");
    DumpedRun r = RunAndDump(
        dir, "wait 200\nkey ctrl+End\ntype neu\nclick-item 2001\nexpect-window Gegenwärtige Datei speichern\nkey y\n",
        {name}, {}, "key alt+F4\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_EQ(ReadFile(name), "altneu");
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle()})) << r.dump;
}

// A field "name=NUMBER" of a dump line (0 when it has none).
long DumpField(const std::string& line, const std::string& name) {
    size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? 0 : std::atol(line.c_str() + at + name.size() + 2);
}

// On a narrow screen the menu bar wraps into several rows; the frame's
// client (the text and its status line) starts below the last of them and
// keeps room, and the menu bar stays inside the frame.
TEST(WexaLayout, AMenuBarOfSeveralRowsPushesTheTextDown) {
    // Two shapes of screen are tried, a wide low one and a narrow tall one. The checks compare
    // edges with each other rather than with fixed places, so they hold for both.
    for (const char* screen : {"320x300", "240x400"}) {
        SCOPED_TRACE(screen);
        TempDir dir;
        DumpedRun r = RunAndDump(dir, "wait 200\n", {}, {std::string("PM_SCREEN=") + screen});
        ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
        std::vector<std::string> frame = DumpLines(r.dump, {"class=WC_FRAME", FrameTitle()});
        std::vector<std::string> client = DumpLines(r.dump, {"id=32776", "visible=1"});
        ASSERT_EQ(frame.size(), 1u) << r.dump;
        ASSERT_EQ(client.size(), 1u) << r.dump;
        // The text menu bar: the frame's menu whose first item is "~Datei".
        std::string bar;
        std::istringstream in(r.dump);
        std::string line, menu;
        while (std::getline(in, line)) {
            // A line indented by four blanks is a direct child of the frame, and the item lines
            // that follow belong to it. The variable keeps the line of the last such child if it
            // is a menu and is emptied by a child of another class, so items are not credited to
            // the wrong window.
            if (line.rfind("    hwnd=", 0) == 0) menu = line.find("class=WC_MENU") != std::string::npos ? line : "";
            // Toolbar and menu bar are both menus, and only the item text tells them apart. When
            // "~Datei" turns up, the remembered window line is the one that carries the position
            // and size needed below.
            if (!menu.empty() && line.find("item ") != std::string::npos &&
                line.find("text=\"~Datei\"") != std::string::npos)
                bar = menu;
        }
        ASSERT_NE(bar, "") << r.dump;
        // The height of one menu row, in pixels. The bar must be at least 40 high for this test to
        // mean anything, as a bar that does not wrap would pass the other checks without effort.
        long cyRow = 20;
        EXPECT_GE(DumpField(bar, "cy"), 2 * cyRow) << "the menu bar does not wrap here: " << bar;
        // Coordinates grow upwards, so y + cy is the top edge of the client and the y of the bar
        // is its bottom edge. Client top at or below bar bottom means that the two do not overlap.
        EXPECT_LE(DumpField(client[0], "y") + DumpField(client[0], "cy"), DumpField(bar, "y")) << client[0];
        // The client may shrink to make room for the rows but must stay taller than a single row,
        // or there would be no place for the text above its status line.
        EXPECT_GT(DumpField(client[0], "cy"), cyRow) << client[0];
        EXPECT_GE(DumpField(bar, "y"), DumpField(frame[0], "y")) << bar;
    }
}

// A name cut to fit a buffer could point to another file, which a later save would overwrite. The
// name must therefore be refused as a whole, with a message of its own, and the editor goes on
// with an untitled text.
TEST(WexaStart, OverlongCommandLineNameIsRefusedNotCut) {
    TempDir dir;
    std::string longName = dir.path() + "/" + std::string(520, 'n');
    DumpedRun r = RunAndDump(dir, "expect-window Der Dateiname ist zu lang.\nkey Enter\n", {longName});
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle()})) << r.dump;
}

TEST(WexaTitle, LongNamesShowTheirEndWithinTheTitleField) {
    TempDir dir;
    // The 70 letters and the nine characters of "-ende.txt" make the last part alone longer than
    // the title can show, whatever the length of the temporary folder.
    std::string name = dir.File(std::string(70, 'x') + "-ende.txt");
    WriteFile(name, "");
    WexaRun run = RunWexa(dir, "wait 200\ndump " + dir.File("d.txt") + "\nkey F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    // 59 characters: "Wexa  ...", then the last 50 of the name.
    std::string expected = "Wexa  ..." + name.substr(name.size() - 50);
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"" + expected + "\""})) << dump;
}

// Host names are UTF-8; the title shows them in code page 850, with '?' for
// a character it cannot show, and the file is read and written by its own
// bytes.
TEST(WexaTitle, HostNamesShowInCodePage850AndTheFileKeepsItsName) {
    struct Case {
        std::string name;  // as on disk, relative to the run's folder
        std::string title;  // the frame's text, as the dump writes it (UTF-8)
    } cases[] = {
        {"Übung für Jörg.txt", "Wexa  Übung für Jörg.txt"},
        {"Ωmega 5€.txt", "Wexa  ?mega 5?.txt"},
        {"J\xF6rg.txt", "Wexa  J÷rg.txt"},  // not UTF-8: the byte read as code page 850
        // 60 umlauts: the cut keeps the last 50 characters whole.
        {[] {
             // Each "ä" takes two bytes in UTF-8, so the name has 129 bytes but only 69
             // characters. The title counts characters: 41 umlauts and the nine of "-ende.txt" are
             // the last 50. Cutting by bytes would keep fewer of them and could split one in the
             // middle.
             std::string s;
             for (int i = 0; i < 60; ++i) s += "ä";
             return s + "-ende.txt";
         }(),
         [] {
             std::string s = "Wexa  ...";
             for (int i = 0; i < 41; ++i) s += "ä";
             return s + "-ende.txt";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        WriteFile(dir.File(c.name), "Inhalt\n");
        WexaRun run = RunWexa(dir,
                              "wait 200\n"
                              "expect-window " +
                                  c.title +
                                  "\n"
                                  "dump " +
                                  dir.File("d.txt") +
                                  "\n"
                                  "type neu \n"
                                  "key F2\n"
                                  "key F3\n",
                              {c.name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"" + c.title + "\""})) << dump;
        // Frame and title bar each hold the text, so both are compared; a title converted for only
        // one of them would show here.
        EXPECT_TRUE(DumpHas(dump, {"class=WC_TITLEBAR", "text=\"" + c.title + "\""})) << dump;
        // The blank at the end of the typed "neu " is part of the text, which makes "neu Inhalt"
        // and shows that the save reached the file that was opened.
        EXPECT_EQ(ReadFile(dir.File(c.name)), "neu Inhalt\n");
        // No other file got the text.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            // The loop looks for a second file, such as one saved under the converted name with
            // '?' in it. The real file is left out because it is meant to hold this text.
            if (e.is_regular_file() && e.path().filename().string() != c.name) {
                EXPECT_NE(ReadFile(e.path().string()), "neu Inhalt\n") << "saved as " << e.path();
            }
        }
    }
}

// The name is typed into the dialog without a folder, but the title then shows the full path, so
// the dialog has added it. The name has 18 characters and a title shows 53, so the whole path
// appears only while the temporary folder and its slash take no more than 35.
TEST(WexaOpen, AFileWithUmlautsChosenInTheFileDialog) {
    TempDir dir;
    std::string name = "Übung für Jörg.txt";
    WriteFile(dir.File(name), "Übung\n");
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "click-item 2002\n"
                          "expect-window Öffnen\n"
                          "type " +
                              name +
                              "\n"
                              "key Enter\n"
                              "wait 200\n"
                              "expect-window Wexa  " +
                              dir.File(name) +
                              "\n"
                              "dump " +
                              dir.File("d.txt") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "text=\"Übung\\n\""})) << dump;
}

// The ids of the frames on the desktop, from the top of the z-order.
std::vector<std::string> TopFrameIds(const std::string& dump) {
    std::vector<std::string> ids;
    for (const std::string& l : DumpLines(dump, {"class=WC_FRAME"})) {
        // Two blanks before "hwnd=" mark a child of the desktop. A frame deeper in the tree has
        // more blanks, so at position 2 it shows another blank instead of the h and is left out.
        if (l.rfind("  hwnd=", 0) != 0) continue;  // not a child of the desktop
        // The + 4 steps over " id=", and the number ends at the next blank: " id=900 " gives
        // "900".
        size_t at = l.find(" id=") + 4;
        ids.push_back(l.substr(at, l.find(' ', at) - at));
    }
    return ids;
}

// Ids 10000, 900 and 20 are the colours dialog, the find dialog and the editor's frame. Clicking
// into the text gives it the keyboard but must not raise its frame above the two dialogs. The
// places clicked are screen positions and depend on where the windows open.
TEST(WexaDialogs, ModelessDialogsStayAboveTheEditorAndTakeTheKeyboardWhenClicked) {
    TempDir dir;
    // The find dialog (Alt+S) and the colours dialog (the menu), then a
    // click into the text left of both, then a click on the find dialog's
    // "Ziel:" label, left of the colours dialog.
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "key alt+s\n"
                          "wait 100\n"
                          "click-item 1300\n"
                          "click-item 10002\n"
                          "wait 100\n"
                          "mouse click 1 60 400\n"
                          "expect-focus-class WC_MLE\n"
                          "dump " +
                              dir.File("d1.txt") +
                              "\n"
                              "mouse click 1 370 426\n"
                              "type Wort\n"
                              "dump " +
                              dir.File("d2.txt") +
                              "\n"
                              "key Escape\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d1 = ReadFile(dir.File("d1.txt")), d2 = ReadFile(dir.File("d2.txt"));
    // The colours dialog was opened last and so is on top. The click into the text has changed the
    // focus but not this order, with the editor still at the bottom.
    EXPECT_EQ(TopFrameIds(d1), (std::vector<std::string>{"10000", "900", "20"})) << d1;
    EXPECT_EQ(TopFrameIds(d2), (std::vector<std::string>{"900", "10000", "20"})) << d2;
    // The click went to a label, which takes no typing. The find dialog still comes to the front
    // and its entry field gets the keyboard, so "Wort" ends up there and not in the text.
    EXPECT_TRUE(DumpHas(d2, {"class=WC_ENTRYFIELD", "id=901", "text=\"Wort\"", "focus=1"})) << d2;
}

// The find and colours dialogs exist once: their commands while the dialog
// is open (from the keyboard, the toolbar, the menus and the context menu)
// open no second one, and once closed the dialog opens again.
TEST(WexaDialogs, AFindOrColoursCommandWhileItsDialogIsOpenOpensNoSecondOne) {
    // The three dumps show the dialogs open, closed and opened again. The last one matters because
    // a program that remembers an open dialog must forget it on closing, whichever button closed
    // it, or the command would stay dead for the rest of the run.
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "key alt+s\nwait 100\nclick-item 2008\nkey alt+shift+s\n"
                          "click-id 3000 2\nclick-item 2107\nwait 100\n"
                          "click-item 1300\nclick-item 10002\nwait 100\nclick-item 1300\nclick-item 10002\nwait 100\n"
                          "dump " +
                              dir.File("open.txt") +
                              "\n"
                              // "Fertig" of the colours dialog, then "Abbruch" of the find dialog.
                              "click-id 10005\nclick-id 2\nwait 100\n"
                              "dump " +
                              dir.File("closed.txt") +
                              "\n"
                              "key alt+s\nwait 100\nclick-item 1300\nclick-item 10002\nwait 100\n"
                              "dump " +
                              dir.File("again.txt") + "\nmouse click 1 60 400\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // Counts the frames with one id. The blank after the id ends the number, so 900 does not count
    // a frame with a longer id that starts alike.
    auto count = [](const std::string& dump, const std::string& id) {
        return DumpLines(dump, {"class=WC_FRAME id=" + id + " "}).size();
    };
    std::string open = ReadFile(dir.File("open.txt")), closed = ReadFile(dir.File("closed.txt")),
                again = ReadFile(dir.File("again.txt"));
    EXPECT_EQ(count(open, "900"), 1u) << open;
    EXPECT_EQ(count(open, "10000"), 1u) << open;
    EXPECT_EQ(count(closed, "900"), 0u) << closed;
    EXPECT_EQ(count(closed, "10000"), 0u) << closed;
    EXPECT_EQ(count(again, "900"), 1u) << again;
    EXPECT_EQ(count(again, "10000"), 1u) << again;
}

// The pointer over the toolbar is pointer 103; over the text it is the
// editing control's own, also for the control that New puts in place, and
// the menu bar below the toolbar keeps the arrow.
TEST(WexaStart, ThePointerIs103OverTheToolbarAndTheControlsOwnOverTheText) {
    TempDir dir;
    // The frame at the shell's place: the toolbar's first button at 38, 710,
    // the menu bar at 682, the text in the middle.
    WexaRun run = RunWexa(dir, "wait 200\nmove 38 710\ndump " + dir.File("toolbar.txt") + "\nmove 300 500\ndump " +
                                   dir.File("text.txt") + "\nmove 300 682\ndump " + dir.File("menu.txt") +
                                   "\nclick-item 2001\nwait 100\nmove 300 500\ndump " + dir.File("newtext.txt") +
                                   "\nmove 200 710\ndump " + dir.File("newtoolbar.txt") + "\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    struct Case {
        const char* dump;
        const char* pointer;
    } cases[] = {{"toolbar.txt", "103"},
                 {"text.txt", "SPTR_TEXT"},
                 {"menu.txt", "SPTR_ARROW"},
                 {"newtext.txt", "SPTR_TEXT"},
                 {"newtoolbar.txt", "103"}};
    for (const Case& c : cases) {
        // The dump starts with the pointer, so everything up to the first blank is "pointer=" and
        // its name. Comparing this whole word keeps a name that only begins like the expected one
        // from passing.
        std::string d = ReadFile(dir.File(c.dump));
        EXPECT_EQ(d.substr(0, d.find(' ')), std::string("pointer=") + c.pointer) << c.dump;
    }
}

// The four lengths lie on both sides of the limit. With 53 the title has 6 + 53 = 59 characters
// and just fits; with 54 it would need 60 and is cut to "Wexa  ..." and the last 50, again 59.
TEST(WexaTitle, ANameThatFitsTheFieldIsShownWholeOneMoreShowsItsEnd) {
    // The title field holds 59 characters: "Wexa  " and 53 of the name.
    struct Case {
        size_t length;  // of the whole name
        bool whole;
    } cases[] = {{52, true}, {53, true}, {54, false}, {55, false}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string base = dir.path() + "/";
        // The length is a size_t, so the subtraction below must not go below zero. This check ends
        // the test with a clear message if the temporary folder is too long to build a name of the
        // wanted length.
        ASSERT_LT(base.size() + 5, c.length);
        // Fills the name up to the exact length: with a folder part of 9 characters and a length
        // of 53, 40 letters and the four of ".txt" follow.
        std::string name = base + std::string(c.length - base.size() - 4, 'n') + ".txt";
        ASSERT_EQ(name.size(), c.length);
        WriteFile(name, "");
        WexaRun run = RunWexa(dir, "wait 200\ndump " + dir.File("d.txt") + "\nkey F3\n", {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string expected = c.whole ? "Wexa  " + name : "Wexa  ..." + name.substr(name.size() - 50);
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"" + expected + "\""})) << c.length << "\n" << dump;
        EXPECT_TRUE(DumpHas(dump, {"class=WC_TITLEBAR", "text=\"" + expected + "\""})) << c.length << "\n" << dump;
    }
}

TEST(WexaSave, FailuresKeepTheOldFileAndTheChangedText) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    // The fault seam makes each step of a save fail in turn.
    struct Case {
        // A name and, after the colon, which use of that step is to fail. Without a number the
        // first one is meant, which for the steps that belong only to writing is already the
        // save's.
        const char* fault;
        const char* message;
    } cases[] = {
        // The first open and allocation are the load's; the second are the save's.
        {"WEXA_FAULT=open:2", "Kann Datei nicht öffnen. Vielleicht schreibgeschützt ??"},
        {"WEXA_FAULT=alloc:2", "Nicht genug Speicher zum Sichern. Die Datei blieb unverändert."},
        {"WEXA_FAULT=write", "Fehler beim Schreiben der Datei. Die Datei blieb unverändert."},
        {"WEXA_FAULT=write:2", "Fehler beim Schreiben der Datei. Die Datei blieb unverändert."},
        {"WEXA_FAULT=fsync", "Fehler beim Schreiben der Datei. Die Datei blieb unverändert."},
        {"WEXA_FAULT=close", "Fehler beim Schreiben der Datei. Die Datei blieb unverändert."},
        {"WEXA_FAULT=rename", "Fehler beim Schreiben der Datei. Die Datei blieb unverändert."},
    };
    std::string big(200000, 'a');  // four blocks, so the second write is inside the file
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, big);
        // After the message the script leaves with Alt+F4 and expects the prompt, which needs the
        // changed mark still set. The answer n then makes sure that the content checked below
        // comes from the failed save and not from a second, successful one.
        WexaRun run = RunWexa(dir,
                              std::string("wait 200\ntype neu\nkey F2\nexpect-window ") + c.message +
                                  "\nkey Enter\nwait 200\ndump " + dir.File("d.txt") +
                                  "\nkey alt+F4\nexpect-window Sichern vor Abschluß ?\nkey n\n",
                              {name}, {c.fault});
        // A save that cleared the changed mark would end without the prompt
        // and leave its steps unrun (status 5).
        ASSERT_EQ(run.status, 0) << c.fault << ": " << run.stderrText;
        // The old file must be complete after each fault, also when the first block was already
        // written or only the rename failed. This holds only if the save does not touch the old
        // file before the new one is finished.
        EXPECT_EQ(ReadFile(name), big) << c.fault;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"drawn \"  Zeile: 1 ", "Geändert\""})) << c.fault << "\n" << dump;
        // No half-written file is left beside it.
        int files = 0;
        // The new content is first written under a name with ".wexa-" in it, in the same folder.
        // Each way out of a failed save has to remove that file.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".wexa-") != std::string::npos) files++;
        EXPECT_EQ(files, 0) << c.fault;
    }
#endif
}

// Only part of the file has reached the editor. If that part kept the name, F2 would replace
// 200000 bytes with fewer. The text is therefore shown as untitled, and F2 leads to the Save as
// dialog instead of writing to the file.
TEST(WexaLoad, AFailedReadLeavesAnUntitledPartSoSaveCannotShortenTheFile) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    TempDir dir;
    std::string name = dir.File("f.txt");
    std::string big(200000, 'b');
    WriteFile(name, big);
    DumpedRun r = RunAndDump(dir, "expect-window Fehler beim Lesen der Datei. Der Text ist unvollständig.\nkey Enter\n",
                             {name}, {"WEXA_FAULT=read:2"}, "key F2\nexpect-window Sichern\nkey Escape\nkey F3\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"class=WC_FRAME", FrameTitle()})) << r.dump;
    EXPECT_EQ(ReadFile(name), big);
#endif
}

// A save puts a new file in place of the old one, and a new file gets its own permissions. They
// have to be copied over, or a script would lose the right to be run after the first save.
TEST(WexaSave, KeepsPermissionsOfTheReplacedFile) {
    TempDir dir;
    std::string name = dir.File("f.sh");
    WriteFile(name, "echo alt\n");
    chmod(name.c_str(), 0750);
    WexaRun run = RunWexa(dir, "wait 200\nkey ctrl+End\ntype x\nkey F2\nkey F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The mask 07777 drops the file type from st_mode and keeps the permission bits together with
    // the set-id and sticky bits, so an extra bit would be noticed as well.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // The file ends with a newline, so Ctrl+End stands on the empty line after it and the x lands
    // there, without a newline of its own.
    EXPECT_EQ(ReadFile(name), "echo alt\nx");
}

// The name leaves next to no room to be lengthened. A save that built the name of its temporary
// file by adding to this one would be refused by the file system, although the file itself can be
// written.
TEST(WexaSave, FileWithAVeryLongNameIsSaved) {
    TempDir dir;
    std::string name = dir.File(std::string(250, 'l') + ".txt");  // 254 bytes, the longest a name may be
    WriteFile(name, "alt");
    WexaRun run = RunWexa(dir, "wait 200\nkey ctrl+End\ntype neu\nkey F2\nkey F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(name), "altneu");
}

// Renaming a finished file onto the link would replace the link by a plain file and leave the
// target with its old text. The save has to follow the link first and replace what it points to.
TEST(WexaSave, WritesThroughASymbolicLink) {
    TempDir dir;
    std::string target = dir.File("ziel.txt");
    std::string link = dir.File("link.txt");
    WriteFile(target, "alt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    WexaRun run = RunWexa(dir, "wait 200\nkey ctrl+End\ntype neu\nkey F2\nkey F3\n", {link});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the plain file behind
    // it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(target), "altneu");
}

// One run goes through both states, maximised and then minimised. The minimised frame must show
// the same short title with and without a file; a maximised one shows the name, or nothing behind
// the two blanks when there is none.
TEST(WexaTitle, MinimisedFrameShowsTheProductNameOtherwiseTheFile) {
    struct Case {
        bool withFile;
        // Null stands for "Wexa  " and the file's name, which is known only once the temporary
        // folder exists and is put together in the loop.
        const char* maximisedTitle;
    } cases[] = {{true, nullptr}, {false, "Wexa  "}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "x");
        std::vector<std::string> args;
        if (c.withFile) args.push_back(name);
        WexaRun run = RunWexa(dir,
                              "wait 200\n"
                              "click-item 32771\n"  // maximise
                              "wait 200\n"
                              "dump " +
                                  dir.File("max.txt") +
                                  "\n"
                                  "click-item 32770\n"  // minimise
                                  "wait 200\n"
                                  "dump " +
                                  dir.File("min.txt") +
                                  "\n"
                                  "key F3\n",
                              args);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string maxTitle = c.maximisedTitle ? c.maximisedTitle : "Wexa  " + name;
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("max.txt")), {"class=WC_FRAME", "text=\"" + maxTitle + "\""}))
            << ReadFile(dir.File("max.txt"));
        EXPECT_TRUE(DumpHas(ReadFile(dir.File("min.txt")), {"class=WC_FRAME", FrameTitle()}))
            << ReadFile(dir.File("min.txt"));
    }
}

// Counts the rows with text that the editor drew. The search ends at the next "hwnd=", so the rows
// of the window that follows, such as the status line, are not counted. A dump without an editor
// gives -1, which no expected count matches.
int DrawnLinesOfEditor(const std::string& dump) {
    size_t at = dump.find("class=WC_MLE");
    if (at == std::string::npos) return -1;
    size_t end = dump.find("hwnd=", at);
    int n = 0;
    for (size_t p = dump.find("drawn \"", at); p != std::string::npos && p < end; p = dump.find("drawn \"", p + 1))
        if (dump.compare(p, 8, "drawn \"\"") != 0) n++;  // empty rows do not count
    return n;
}

// The toggle is judged by two things at once, the check mark in the menu and the rows on the
// screen, since either could change without the other.
TEST(WexaWordWrap, ToggledTwiceRestoresWrappingAndCheckMark) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    std::string line;
    // Forty words of six or seven characters with their blank make one line of 270 characters, too
    // wide for the frame, with many places to break it.
    for (int i = 0; i < 40; i++) line += "Wort" + std::to_string(i) + " ";
    WriteFile(name, line + "\n");
    std::string steps;
    for (const char* d : {"off.txt", "on.txt", "off2.txt"}) {
        steps += std::string("wait 200\ndump ") + dir.File(d) + "\n";
        // The click comes after the dump, so each dump shows the result of the click in the round
        // before. The last round needs none.
        if (std::string(d) != "off2.txt") steps += "click-item 1300\nclick-item 1007\n";
    }
    WexaRun run = RunWexa(dir, steps + "key F3\n", {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string off = ReadFile(dir.File("off.txt")), on = ReadFile(dir.File("on.txt")),
                off2 = ReadFile(dir.File("off2.txt"));
    EXPECT_TRUE(DumpHas(off, {"item id=1007", "checked=0"})) << off;
    EXPECT_TRUE(DumpHas(on, {"item id=1007", "checked=1"})) << on;
    EXPECT_TRUE(DumpHas(off2, {"item id=1007", "checked=0"})) << off2;
    // The long line is drawn as one row unwrapped and as several wrapped.
    EXPECT_EQ(DrawnLinesOfEditor(off), 1) << off;
    EXPECT_GT(DrawnLinesOfEditor(on), 1) << on;
    EXPECT_EQ(DrawnLinesOfEditor(off2), 1) << off2;
}

TEST(WexaGotoLine, TheNumberTypedBecomesTheCursorLine) {
    struct Case {
        const char* typed;
        const char* status;  // the status line afterwards
    } cases[] = {
        {"3", "Zeile: 3 "},  {" 3abc", "Zeile: 3 "}, {"0", "Zeile: 1 "},
        {"-5", "Zeile: 1 "}, {"abc", "Zeile: 5 "},  // no number: the cursor stays at the end
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, "eins\nzwei\ndrei\nvier\nfünf");
        WexaRun run = RunWexa(dir,
                              std::string("wait 200\nkey ctrl+End\nkey alt+i\nexpect-window In eine Zeile ...\ntype ") +
                                  c.typed + "\nkey Enter\nwait 200\ndump " + dir.File("d.txt") + "\nkey F3\n",
                              {name});
        ASSERT_EQ(run.status, 0) << c.typed << ": " << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"drawn \"  " + std::string(c.status)})) << c.typed << "\n" << dump;
    }
}

// The line gone to is the cursor's line also in a font whose rows are lower
// than the status strip, and in the largest one.
TEST(WexaGotoLine, TheCursorLandsOnTheLineInSmallAndLargeFonts) {
    // The Tab leads from the list of names to the sizes, and Home, Down and End pick one there, so
    // no size has to be named in the test.
    struct Case {
        const char* font;  // steps in the font dialog, whose focus starts on the names
    } cases[] = {
        {"key Tab\nkey Home\n"},  // the smallest size
        {"key Tab\nkey Home\nkey Down\n"},  // the next one
        {"key Tab\nkey End\n"},  // the largest
    };
    std::string text;
    for (int i = 1; i <= 60; i++) text += "Zeile " + std::to_string(i) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TempDir dir;
        std::string name = dir.File("f.txt");
        WriteFile(name, text);
        WexaRun run = RunWexa(dir,
                              std::string("wait 200\nclick-item 1300\nclick-item 1301\nexpect-window Schriftart\n") +
                                  c.font + "key Enter\nwait 200\nkey alt+i\ntype 20\nkey Enter\nwait 200\ndump " +
                                  dir.File("d.txt") + "\nkey F3\n",
                              {name});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_TRUE(DumpHas(dump, {"drawn \"Zeile 20\""})) << dump;
        EXPECT_TRUE(DumpHas(dump, {"drawn \"  Zeile: 20 "})) << dump;
    }
}

// The font is changed in both cases, and only the typed x may lead to a prompt. Without it the
// script ends with Alt+F4, so a font that set the changed mark would bring up a question that
// nobody answers.
TEST(WexaFont, AChosenFontIsNoChangeOfTheText) {
    struct Case {
        // The step is written with its newline, so the empty string adds no line at all to the
        // script.
        const char* typed;  // empty: the text stays unchanged
        bool prompt;
    } cases[] = {{"", false}, {"type x\n", true}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string script = std::string("wait 200\n") + c.typed +
                             "click-item 1300\nclick-item 1301\nexpect-window Schriftart\n"
                             "key End\nkey Enter\nwait 200\ndump " +
                             dir.File("d.txt") + "\nkey alt+F4\n";
        if (c.prompt) script += "expect-window Sichern vor Abschluß ?\nkey n\n";
        WexaRun run = RunWexa(dir, script);
        EXPECT_EQ(run.status, 0) << c.typed << run.stderrText;
    }
}

// The same two steps, a click with button 2 on the text and the menu item, switch the look off and
// on again. The second dump has to show what a normal start shows, which proves that the title bar
// was only moved away and not destroyed.
TEST(WexaLook, HiddenLookSwitchedTwiceRestoresTheFrame) {
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "click-id 3000 2\n"
                          "click-item 2108\n"
                          "wait 200\n"
                          "dump " +
                              dir.File("hidden.txt") +
                              "\n"
                              "click-id 3000 2\n"
                              "click-item 2108\n"
                              "wait 200\n"
                              "dump " +
                              dir.File("shown.txt") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string hidden = ReadFile(dir.File("hidden.txt"));
    std::string shown = ReadFile(dir.File("shown.txt"));
    // Hidden: the title bar lives under the object window, the toolbar and
    // the menu bar are not visible.
    size_t objectAt = hidden.find("class=OBJECT");
    ASSERT_NE(objectAt, std::string::npos);
    // The search starts at the object window, which the dump lists after the desktop's windows. A
    // title bar found from there on is therefore parked under it and no longer part of the frame.
    EXPECT_NE(hidden.find("class=WC_TITLEBAR", objectAt), std::string::npos) << hidden;
    size_t shownObject = shown.find("class=OBJECT");
    size_t titleAt = shown.find("class=WC_TITLEBAR");
    ASSERT_NE(titleAt, std::string::npos);
    // In the normal look the first title bar comes before the object window and so belongs to the
    // desktop's tree again.
    EXPECT_LT(titleAt, shownObject) << shown;
    // The frame's toolbar and menu bar (the pop-up menus are never shown).
    for (const auto& [dump, visible] : {std::pair{hidden, "visible=0"}, std::pair{shown, "visible=1"}}) {
        std::vector<std::string> menus = DumpLines(dump, {"class=WC_MENU id=32773 "});
        // Toolbar and menu bar share one id, so two lines are expected, and the loop after it
        // checks both. With only one line the other bar would have been lost instead of hidden.
        ASSERT_EQ(menus.size(), 2u) << dump;
        for (const std::string& m : menus) EXPECT_NE(m.find(visible), std::string::npos) << m;
    }
}

// Sizing the frame in the hidden look keeps toolbar and menu bar hidden,
// and the client keeps reaching up to the frame's top edge.
TEST(WexaLook, HiddenLookStaysWhenTheFrameIsSized) {
    TempDir dir;
    // The frame at the shell's place (16, 272, 640 x 480): its bottom border
    // dragged 73 pixels down.
    WexaRun run = RunWexa(dir, "wait 200\nclick-id 3000 2\nclick-item 2108\nwait 200\ndump " + dir.File("before.txt") +
                                   "\nmouse down 1 300 273\nmove 300 240\nmove 300 200\nmouse up 1 300 200\nwait 200\n"
                                   "dump " +
                                   dir.File("after.txt") + "\nkey F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string before = ReadFile(dir.File("before.txt")), after = ReadFile(dir.File("after.txt"));
    // The top edge of a window, as y is its bottom: 272 + 480 = 752 for the frame before the drag.
    auto top = [](const std::string& line) { return DumpField(line, "y") + DumpField(line, "cy"); };
    std::vector<std::string> framesBefore = DumpLines(before, {"class=WC_FRAME id=20 "}),
                             framesAfter = DumpLines(after, {"class=WC_FRAME id=20 "});
    std::vector<std::string> clientBefore = DumpLines(before, {"class=Zq "}),
                             clientAfter = DumpLines(after, {"class=Zq "});
    ASSERT_EQ(framesBefore.size(), 1u);
    ASSERT_EQ(framesAfter.size(), 1u);
    ASSERT_EQ(clientBefore.size(), 1u);
    ASSERT_EQ(clientAfter.size(), 1u);
    // The expected height is taken from the first dump and not from a number: a frame of 480
    // becomes 553.
    EXPECT_EQ(DumpField(framesAfter[0], "cy"), DumpField(framesBefore[0], "cy") + 73) << after;
    EXPECT_EQ(DumpField(clientAfter[0], "cy"), DumpField(clientBefore[0], "cy") + 73) << after;
    // The gap between the two top edges must be the same before and after. If sizing made room for
    // the hidden bars again, the gap would grow by their height.
    EXPECT_EQ(top(framesAfter[0]) - top(clientAfter[0]), top(framesBefore[0]) - top(clientBefore[0])) << after;
    // Laying out the frame anew could also show the bars again. Both must still exist and both
    // must be invisible.
    std::vector<std::string> menus = DumpLines(after, {"class=WC_MENU id=32773 "});
    ASSERT_EQ(menus.size(), 2u) << after;
    for (const std::string& m : menus) EXPECT_NE(m.find("visible=0"), std::string::npos) << m;
}

// In the hidden look there is no menu bar to click, so the context menu has to carry the main
// menu. The command goes through the pop-up to the same place as from the bar. The text is
// unchanged, so New asks nothing.
TEST(WexaMenus, HiddenLookOffersTheMainMenuAndItsCommandsRunFromIt) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "Inhalt");
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "click-id 3000 2\n"
                          "click-item 2108\n"
                          "wait 200\n"
                          "click-id 3000 2\n"
                          "click-item 1001\n"
                          "click-item 1002\n"
                          "wait 200\n"
                          "dump " +
                              dir.File("d.txt") +
                              "\n"
                              "key F3\n",
                          {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string dump = ReadFile(dir.File("d.txt"));
    // "~Neu" from the context menu ran as from the menu bar: an empty,
    // untitled text in a new editing control.
    EXPECT_TRUE(DumpHas(dump, {"class=WC_MLE", "len=0"})) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", FrameTitle()})) << dump;
}

// The two dumps differ in two conditions: Shift+Left selects the last letter, and the "clip" step
// puts a text on the host's clipboard. The items are looked at while the menu is open, because
// that is when their state is set. Escape closes it before the next key goes to the text.
TEST(WexaMenus, ContextMenuEnablingFollowsSelectionAndClipboard) {
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\ntype abc\n"
                          "click-id 3000 2\n"
                          "dump " +
                              dir.File("none.txt") +
                              "\n"
                              "key Escape\n"
                              "key shift+Left\n"
                              "clip Zwischenablage\n"
                              "click-id 3000 2\n"
                              "dump " +
                              dir.File("sel.txt") +
                              "\n"
                              "key Escape\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string none = ReadFile(dir.File("none.txt"));
    std::string sel = ReadFile(dir.File("sel.txt"));
    for (const char* id : {"id=2103", "id=2104", "id=2106"}) {
        EXPECT_TRUE(DumpHas(none, {"item", id, "disabled=1"})) << id << "\n" << none;
        EXPECT_TRUE(DumpHas(sel, {"item", id, "disabled=0"})) << id << "\n" << sel;
    }
    // Pasting depends on the clipboard and not on the selection, so it is checked apart from the
    // items in the loop, and only after a text was put there.
    EXPECT_TRUE(DumpHas(sel, {"item", "id=2105", "disabled=0"})) << sel;
}

// In the hidden look the context menu's "~Zeilenumbruch" shows the wrap
// state each time it opens: on after it was switched on there, off again
// after it was switched off there.
TEST(WexaMenus, HiddenLookContextMenuMarksWordWrapAsItIs) {
    TempDir dir;
    // Opens the context menu and its settings submenu and leaves them open, so that the dump can
    // show them as the user sees them.
    const char kOpenSettings[] = "wait 600\nclick-id 3000 2\nclick-item 1300\n";
    std::string steps = "wait 200\nclick-id 3000 2\nclick-item 2108\n";
    // Each round dumps first and clicks word wrap afterwards, so the second dump shows the effect
    // of the first click and the third that of the second. The click after the last dump merely
    // closes the menu by choosing an item.
    for (const char* d : {"off.txt", "on.txt", "off2.txt"})
        steps += std::string(kOpenSettings) + "dump " + dir.File(d) + "\nclick-item 1007\n";
    WexaRun run = RunWexa(dir, steps + "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The line of item 1007 in the open (visible) "~Einstellungen" submenu.
    auto shownItem = [](const std::string& dump) {
        std::istringstream in(dump);
        std::string line;
        bool inShown = false;
        while (std::getline(in, line)) {
            if (line.find("hwnd=") != std::string::npos)
                inShown = line.find("class=WC_MENU id=1300 ") != std::string::npos &&
                          line.find("visible=1") != std::string::npos;
            else if (inShown && line.find("item id=1007 ") != std::string::npos)
                return line;
        }
        return std::string();
    };
    std::string off = ReadFile(dir.File("off.txt")), on = ReadFile(dir.File("on.txt")),
                off2 = ReadFile(dir.File("off2.txt"));
    EXPECT_NE(shownItem(off).find("checked=0"), std::string::npos) << off;
    EXPECT_NE(shownItem(on).find("checked=1"), std::string::npos) << on;
    EXPECT_NE(shownItem(off2).find("checked=0"), std::string::npos) << off2;
}

// Enabling "Einfügen" only asks whether a text is there; the text itself is
// fetched once, when it is pasted, and arrives whole.
TEST(WexaMenus, MenusAskWhetherTheClipboardHoldsTextAndOnlyPastingFetchesIt) {
    TempDir dir;
    std::string big(300000, 'x');
    // A blank in each 80th place turns the run of letters into words that can be wrapped. The
    // length stays 300000.
    for (size_t i = 79; i < big.size(); i += 80) big[i] = ' ';
    // The two bytes are "ä" in UTF-8. The text thus has 300005 bytes but 300004 characters, and
    // the length checked at the end shows that characters were counted after conversion.
    big += "\xC3\xA4nde";
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "clip " +
                              big +
                              "\n"
                              "click-item 1100\n"
                              "dump " +
                              dir.File("menu.txt") +
                              "\n"
                              "key Escape\nkey Escape\n"
                              "click-id 3000 2\n"
                              "dump " +
                              dir.File("popup.txt") +
                              "\n"
                              "key Escape\n"
                              "key shift+Insert\n"
                              "dump " +
                              dir.File("pasted.txt") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string menu = ReadFile(dir.File("menu.txt"));
    std::string popup = ReadFile(dir.File("popup.txt"));
    std::string pasted = ReadFile(dir.File("pasted.txt"));
    EXPECT_TRUE(DumpHas(menu, {"item", "id=1103", "disabled=0"})) << menu;
    EXPECT_TRUE(DumpHas(popup, {"item", "id=2105", "disabled=0"})) << popup;
    // Both menus were opened and enabled their item while the count was still 0. Fetching a text
    // of this size each time a menu opens would make the menu wait for the program that owns it.
    EXPECT_TRUE(DumpHas(menu, {"clipboard reads=0"})) << menu;
    EXPECT_TRUE(DumpHas(popup, {"clipboard reads=0"})) << popup;
    // The count is 1 and not 2, so the paste does not read the clipboard once to look and once
    // more to take the text.
    EXPECT_TRUE(DumpHas(pasted, {"clipboard reads=1"})) << pasted;
    // 300000 one-byte characters and "ände" of four.
    EXPECT_TRUE(DumpHas(pasted, {"class=WC_MLE", "len=300004"})) << pasted.substr(0, 2000);
}

// The program's own text, still on the host's clipboard, is pasted without
// being fetched back; once another program has copied, its text is fetched.
TEST(WexaMenus, APasteOfTheOwnCopyFetchesNothing) {
    TempDir dir;
    std::string name = dir.File("f.txt");
    WriteFile(name, "Wort");
    WexaRun run = RunWexa(dir,
                          "wait 200\nkey ctrl+a\nkey ctrl+c\nkey ctrl+End\nkey ctrl+v\nwait 200\ndump " +
                              dir.File("own.txt") + "\nclip fremd\nkey ctrl+v\nwait 200\ndump " +
                              dir.File("other.txt") + "\nkey alt+F4\nexpect-window Sichern vor Abschluß ?\nkey n\n",
                          {name});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string own = ReadFile(dir.File("own.txt")), other = ReadFile(dir.File("other.txt"));
    EXPECT_TRUE(DumpHas(own, {"class=WC_MLE", "text=\"WortWort\""})) << own;
    // Ends with a blank, so the count is compared as a whole number. If it fails, only the end of
    // the dump, where the counters are, is printed.
    EXPECT_TRUE(DumpHas(own, {"clipboard reads=0 "})) << own.substr(own.rfind("clipboard"));
    EXPECT_TRUE(DumpHas(other, {"class=WC_MLE", "text=\"WortWortfremd\""})) << other;
    // Exactly one read: none for the own text, one for the foreign one. The first paste must not
    // be made up for later.
    EXPECT_TRUE(DumpHas(other, {"clipboard reads=1 "})) << other.substr(other.rfind("clipboard"));
}

// A paste from a clipboard that gives no text asks the host once, not once
// for each form of text it looks for: an owner that does not answer costs
// its time once.
TEST(WexaMenus, APasteThatFindsNoTextAsksTheHostOnce) {
    // No "clip" step comes before the paste, so the one read finds nothing to insert. The count
    // must still be 1, as the paste goes through the same single question that a successful one
    // does.
    TempDir dir;
    DumpedRun r = RunAndDump(dir, "wait 200\nkey shift+Insert\nwait 200\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_TRUE(DumpHas(r.dump, {"clipboard reads=1 "})) << r.dump.substr(r.dump.rfind("clipboard"));
}

// Selecting all of a text owns the host's selection without making it into
// text; another program reading it gets the selection as it is then, as
// UTF-8 from the file's code page 850.
TEST(WexaMenus, SelectAllOwnsThePrimarySelectionAndOnlyReadingItMakesTheText) {
    TempDir dir;
    // The same lines in code page 850 (the file) and in UTF-8 (what is read).
    std::string cp850, utf8, lastLine;
    // The loop goes on until the file has 200000 bytes, and the running number makes each line
    // different, so lines that are lost, doubled or swapped would show in the comparison.
    for (int i = 0; cp850.size() < 200000; ++i) {
        std::string n = std::to_string(i);
        // The literals are split where the next letter is a hexadecimal digit: "\x9f" followed
        // directly by e would be read as one longer escape. The line is kept after the loop, since
        // its length is needed below.
        lastLine = "Zeile " + n + ": Gr\xc3\xbc\xc3\x9f" + "e, \xc3\x84pfel, \xc3\x96l, \xc3\x9c" + "berma\xc3\x9f\r\n";
        cp850.append("Zeile ")
            .append(n)
            .append(": Gr\x81\xe1")
            .append("e, \x8epfel, \x99l, \x9a")
            .append("berma\xe1\r\n");
        utf8 += lastLine;
    }
    std::string file = dir.File("umlaute.txt");
    WriteFile(file, cp850);
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "key ctrl+a\n"
                          "dump " +
                              dir.File("owned.txt") +
                              "\n"
                              "read-primary " +
                              dir.File("all.txt") +
                              "\n"
                              "dump " +
                              dir.File("read.txt") +
                              "\n"
                              "key shift+Up\n"
                              "read-primary " +
                              dir.File("changed.txt") +
                              "\n"
                              "key ctrl+Home\n"
                              "read-primary " +
                              dir.File("none.txt") +
                              "\n"
                              "key F3\n",
                          {file});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string owned = ReadFile(dir.File("owned.txt"));
    std::string read = ReadFile(dir.File("read.txt"));
    // The selection is already owned here, yet the counter of texts made from it is 0. The work
    // for a large text is put off until another program asks for it.
    EXPECT_TRUE(DumpHas(owned, {"clipboard reads=0 primary texts=0"}))
        << owned.substr(owned.rfind('\n', owned.size() - 2));
    // One reader, one text made.
    EXPECT_TRUE(DumpHas(read, {"primary texts=1"})) << read.substr(read.rfind('\n', read.size() - 2));
    std::string all = ReadFile(dir.File("all.txt"));
    // Six characters in each line take one byte in the file and two in UTF-8, so a text passed on
    // without conversion is already betrayed by its size. The content is compared with
    // EXPECT_TRUE, which does not print both long texts when they differ.
    EXPECT_EQ(all.size(), utf8.size());
    EXPECT_TRUE(all == utf8);
    // Shift+Up from the end: all lines but the last.
    std::string changed = ReadFile(dir.File("changed.txt"));
    // The text ends with a line break, so its end is on an empty last line. Shift+Up from there
    // moves the end of the selection to the start of the line before and takes exactly one line
    // out, its \r\n included. An older text kept from the first read would be too long.
    EXPECT_EQ(changed.size(), utf8.size() - lastLine.size());
    EXPECT_TRUE(changed == utf8.substr(0, utf8.size() - lastLine.size()));
    // Nothing selected: the host's selection is gone, not the old text.
    EXPECT_TRUE(FileExists(dir.File("none.txt")));
    EXPECT_EQ(ReadFile(dir.File("none.txt")), "");
}

// Typing makes something to undo and Shift+Left makes a selection, so one pass enables both kinds
// of items. The paste item, 1103, is left out because it follows the clipboard and not the text.
// Two Escapes close first the open menu and then the bar, before keys go to the text again.
TEST(WexaMenus, EditMenuEnablingFollowsSelectionAndUndo) {
    TempDir dir;
    WexaRun run = RunWexa(dir,
                          "wait 200\n"
                          "click-item 1100\n"
                          "dump " +
                              dir.File("empty.txt") +
                              "\n"
                              "key Escape\nkey Escape\n"
                              "type abc\nkey shift+Left\n"
                              "click-item 1100\n"
                              "dump " +
                              dir.File("typed.txt") +
                              "\n"
                              "key Escape\nkey Escape\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string empty = ReadFile(dir.File("empty.txt"));
    std::string typed = ReadFile(dir.File("typed.txt"));
    for (const char* id : {"id=1101", "id=1102", "id=1104", "id=1105"}) {
        EXPECT_TRUE(DumpHas(empty, {"item", id, "disabled=1"})) << id << "\n" << empty;
        EXPECT_TRUE(DumpHas(typed, {"item", id, "disabled=0"})) << id << "\n" << typed;
    }
}

}  // namespace
