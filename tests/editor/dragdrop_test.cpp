// Files dragged onto wexa's text from another program, through the scripted
// `drag` and `drop` steps (the events the desktop backend makes of an XDND
// drag): which drags are taken and with which operation and pointer, which
// are refused with the alarm, and what a drop does to the text, the file
// name, the title and unsaved changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "run_wexa.h"

using namespace wexatest;

namespace {

// A point inside the editing control of a first start (frame at 16, 272).
const char kAt[] = " 300 500";

// The first line of a dump carries the pointer and the alarm count, for example "pointer=102
// alarms=0". A dump without a line end is returned whole, and an empty one, as from a step that
// wrote nothing, gives "" and so fails the comparison.
std::string Header(const std::string& dump) { return dump.substr(0, dump.find('\n')); }

// The editing control's window handle in a dump.
std::string EditHandle(const std::string& dump) {
    // The result keeps its key, as in "hwnd=12", and is meant for comparing two dumps, not for use
    // as a number. Without an editing control it is "", which also differs from a real handle, so
    // a caller that expects a new handle must check separately that the control is there.
    auto lines = DumpLines(dump, {"class=WC_MLE"});
    if (lines.empty()) return "";
    std::string l = lines[0];
    size_t a = l.find("hwnd=");
    // The cut ends at the blank after the handle. If the handle were last on its line, find would
    // give npos and substr would stop at the line's end.
    return l.substr(a, l.find(' ', a) - a);
}

// Three dumps follow one drag through: d0 before it, d1 while it hovers, d2 after the drop. The
// program starts with a.txt open, so the drop has a text, a title and a control to replace.
TEST(WexaDrop, TextFileIsTakenWithPointer102AndReplacesTheText) {
    TempDir dir;
    std::string a = dir.File("a.txt"), b = dir.File("b.txt");
    WriteFile(a, "Datei A\n");
    WriteFile(b, "Datei B\r\nzweite Zeile\r\n");
    WexaRun run = RunWexa(dir,
                          "wait 400\n"
                          "dump " +
                              dir.File("d0") +
                              "\n"
                              "drag " +
                              b + kAt +
                              "\n"
                              "expect-drag drop move\n"
                              "dump " +
                              dir.File("d1") +
                              "\n"
                              "drop " +
                              b + kAt +
                              "\n"
                              "wait 400\n"
                              "dump " +
                              dir.File("d2") +
                              "\n"
                              // Unchanged after the drop: the window closes without a question.
                              "key alt+F4\n",
                          {a});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d0 = ReadFile(dir.File("d0")), d1 = ReadFile(dir.File("d1")), d2 = ReadFile(dir.File("d2"));
    // The pointer is compared during the hover, after the reply to the drag and before the drop
    // puts it back.
    EXPECT_EQ(Header(d1), "pointer=102 alarms=0");
    // The prefix is 25 characters long: 8 for "pointer=", 9 for "SPTR_TEXT" and 8 for " alarms=".
    // The comparison of whole headers below then covers the count too, so the drop must have added
    // no alarm.
    EXPECT_EQ(Header(d2).substr(0, 25), "pointer=SPTR_TEXT alarms=");
    EXPECT_EQ(Header(d2), Header(d0));
    EXPECT_TRUE(DumpHas(d2, {"class=WC_FRAME", "text=\"Wexa  " + b + "\""})) << d2;
    // The dump writes a line end as the characters \r\n, which is why the backslashes are doubled
    // here. The focus must be on the new control, or typing after a drop would go nowhere.
    EXPECT_TRUE(DumpHas(d2, {"class=WC_MLE", "text=\"Datei B\\r\\nzweite Zeile\\r\\n\"", "focus=1"})) << d2;
    // A drop does not load into the old control but puts a new one in its place, so the handle
    // must change.
    EXPECT_NE(EditHandle(d2), EditHandle(d0));
    EXPECT_TRUE(DumpHas(d2, {"drawn \"  Zeile: 1     von: 3     Spalte: 1    \""})) << d2;
    // Loading must leave the text marked as unchanged. The alt+F4 at the end of the script relies
    // on the same state, since a changed text would bring up a question that the script does not
    // answer.
    EXPECT_FALSE(DumpHas(d2, {"Geändert"})) << d2;
    EXPECT_EQ(ReadFile(b), "Datei B\r\nzweite Zeile\r\n");
}

// The op strings bring their own leading blank because they are appended straight after the
// position: " copy" gives "drag b.txt 300 500 copy". The empty string leaves the operation out and
// is answered like " default".
TEST(WexaDrop, OperationsAreAnsweredAsTheyWereAskedFor) {
    struct Case {
        const char* op;
        const char* answer;
    } cases[] = {
        {"", "drop move"},      {" default", "drop move"}, {" copy", "drop copy"},  {" unknown", "drop copy"},
        {" link", "drop link"}, {" move", "drop move"},    {" create", "nodropop"},
    };
    TempDir dir;
    std::string a = dir.File("a.txt"), b = dir.File("b.txt");
    WriteFile(a, "A");
    WriteFile(b, "B");
    std::string script = "wait 400\n";
    // The drags run one after another in a single program, with " create" last, so the dump that
    // follows shows the state this refusal leaves behind.
    for (const Case& c : cases) script += "drag " + b + kAt + c.op + "\nexpect-drag " + c.answer + "\n";
    // Creating is refused for the operation only: no alarm, and the drop
    // does not reach the editor.
    script += "dump " + dir.File("d1") + "\ndrop " + b + kAt + " create\nwait 400\ndump " + dir.File("d2") + "\n";
    // The same file at the same point is now dropped as a link and taken. This shows that the drop
    // before it was turned down for its operation, not for the file or the place.
    script += "drop " + b + kAt + " link\nwait 400\ndump " + dir.File("d3") + "\nkey F3\n";
    WexaRun run = RunWexa(dir, script, {a});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d1 = ReadFile(dir.File("d1")), d2 = ReadFile(dir.File("d2")), d3 = ReadFile(dir.File("d3"));
    // The count covers all seven drags of the table. The refusal shows in the pointer alone.
    EXPECT_EQ(Header(d1), "pointer=SPTR_ILLEGAL alarms=0");
    EXPECT_TRUE(DumpHas(d2, {"class=WC_FRAME", "text=\"Wexa  " + a + "\""})) << d2;
    EXPECT_TRUE(DumpHas(d2, {"class=WC_MLE", "text=\"A\""})) << d2;
    EXPECT_TRUE(DumpHas(d3, {"class=WC_FRAME", "text=\"Wexa  " + b + "\""})) << d3;
    // Cutting at the first blank leaves out the pointer, which does not matter here: "pointer=X
    // alarms=0" becomes " alarms=0".
    EXPECT_EQ(Header(d3).substr(Header(d3).find(' ')), " alarms=0");
}

// Both drags and the drop are refused here whatever the text control holds, so a.txt must still be
// shown at the end with its title. The missing fehlt.png is refused already while it is dragged,
// whereas the missing fehlt.txt of a later test gets as far as the attempt to open it.
TEST(WexaDrop, AnythingButATextFileIsRefusedWithTheAlarm) {
    TempDir dir;
    std::string a = dir.File("a.txt");
    WriteFile(a, "A");
    // The length is given because the data holds zero bytes. Built from the bare literal, the
    // string would end at the first of them. The same goes for the eight bytes of "daten" below.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde", 33);
    WriteFile(dir.File("bild.png"), png);
    WriteFile(dir.File("daten"), std::string("\0\1\2\3\xff\xfe\0\0", 8));
    mkdir(dir.File("Ordner").c_str(), 0700);
    struct Case {
        std::string files;
    } cases[] = {
        {dir.File("bild.png")},
        {dir.File("daten")},
        {dir.File("Ordner")},
        {dir.File("fehlt.png")},
        // Only the first of several items is looked at.
        {dir.File("bild.png") + "|" + dir.File("a.txt")},
    };
    // A new program is started for each case, so the alarm count begins at zero again and can be
    // compared as an absolute number.
    for (const Case& c : cases) {
        // The second drag goes to another point, 310 510 instead of 300 500, so the editor is
        // asked twice. The drop uses that second point again.
        WexaRun run = RunWexa(dir,
                              "wait 400\n"
                              "drag " +
                                  c.files + kAt +
                                  "\n"
                                  "expect-drag nodrop\n"
                                  "drag " +
                                  c.files +
                                  " 310 510\n"
                                  "dump " +
                                  dir.File("d1") +
                                  "\n"
                                  "drop " +
                                  c.files +
                                  " 310 510\n"
                                  "wait 400\n"
                                  "dump " +
                                  dir.File("d2") +
                                  "\n"
                                  "key F3\n",
                              {a});
        ASSERT_EQ(run.status, 0) << c.files << ": " << run.stderrText;
        std::string d1 = ReadFile(dir.File("d1")), d2 = ReadFile(dir.File("d2"));
        // The alarm at every refused position; the drop is never sent.
        EXPECT_EQ(Header(d1), "pointer=SPTR_ILLEGAL alarms=2") << c.files;
        // Still two after the drop step: one alarm for each of the two positions and none for the
        // release.
        EXPECT_EQ(Header(d2).substr(Header(d2).find(' ')), " alarms=2") << c.files;
        EXPECT_TRUE(DumpHas(d2, {"class=WC_FRAME", "text=\"Wexa  " + a + "\""})) << c.files << d2;
        EXPECT_TRUE(DumpHas(d2, {"class=WC_MLE", "text=\"A\""})) << c.files;
    }
}

// The names are joined with "|" and the position follows the last one. The picture at the end does
// no harm because the first item decides; the test before this one has the picture in front and is
// refused.
TEST(WexaDrop, SeveralFilesOpenTheFirstOnly) {
    TempDir dir;
    std::string b = dir.File("b.txt"), c = dir.File("c.txt");
    WriteFile(b, "B");
    WriteFile(c, "C");
    WexaRun run = RunWexa(dir,
                          "wait 400\n"
                          "drop " +
                              b + "|" + c + "|" + dir.File("bild.png") + kAt +
                              "\n"
                              "wait 400\n"
                              "dump " +
                              dir.File("d") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d = ReadFile(dir.File("d"));
    EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", "text=\"Wexa  " + b + "\""})) << d;
    EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "text=\"B\""})) << d;
}

TEST(WexaDrop, ADropOnTheScrollBarsIsADropOnTheText) {
    TempDir dir;
    std::string b = dir.File("b.txt");
    WriteFile(b, "B");
    // The vertical bar along the right edge of the editing control.
    WexaRun run = RunWexa(dir,
                          "wait 400\n"
                          "dump " +
                              dir.File("d0") +
                              "\n"
                              "drag " +
                              b +
                              " 643 500\n"
                              "expect-drag drop move\n"
                              "drop " +
                              b +
                              " 643 500\n"
                              "wait 400\n"
                              "dump " +
                              dir.File("d") +
                              "\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // This pins the geometry the script relies on: a bar 16 wide from x=635 covers 635 to 650, so
    // a drag at 643 is over its middle. If the first window's place or size changes, this check
    // fails and the point in the script has to move too.
    EXPECT_TRUE(DumpHas(ReadFile(dir.File("d0")), {"class=WC_SCROLLBAR", "x=635", "cx=16"}));
    std::string d = ReadFile(dir.File("d"));
    EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "text=\"B\""})) << d;
}

// The script types x in front of the text, so a titled case holds "xA" when the drop comes. The
// answer to the question then decides both what is shown and what a.txt contains.
TEST(WexaDrop, ChangedTextIsOfferedForSavingFirst) {
    struct Case {
        const char* what;
        bool titled;
        const char* answer;  // to "Gegenwärtige Datei speichern ?"
        const char* saveAs;  // steps in the save-as dialog, "" when none comes
        bool replaced;  // the dropped file is shown afterwards
        const char* fileAfter;  // a.txt afterwards
    } cases[] = {
        {"Cancel keeps the text", true, "key Escape\n", "", false, "A"},
        {"No drops the changes", true, "key n\n", "", true, "A"},
        {"Yes saves, then replaces", true, "key y\n", "", true, "xA"},
        // Untitled: Yes runs the save-as dialog; cancelled, the drop still replaces the text.
        {"Yes on an untitled text, save-as cancelled", false, "key y\n", "expect-window Sichern\nkey Escape\n", true,
         "A"},
    };
    // The directory is new in every round because the Yes case rewrites a.txt, which the next case
    // needs to find as "A".
    for (const Case& c : cases) {
        TempDir dir;
        std::string a = dir.File("a.txt"), b = dir.File("b.txt");
        WriteFile(a, "A");
        WriteFile(b, "B");
        WexaRun run = RunWexa(dir,
                              std::string("wait 400\ntype x\n") + "drop " + b + kAt +
                                  "\n"
                                  "expect-window Drop\n"
                                  "expect-window Gegenwärtige Datei speichern ?\n" +
                                  c.answer + c.saveAs +
                                  "wait 400\n"
                                  "dump " +
                                  dir.File("d") +
                                  "\n"
                                  "key F3\n",
                              c.titled ? std::vector<std::string>{a} : std::vector<std::string>{});
        // In the Cancel case the text is still changed when F3 ends the program. That a.txt reads
        // "A" afterwards shows that F3 leaves without saving.
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
        std::string d = ReadFile(dir.File("d"));
        if (c.replaced) {
            EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", "text=\"Wexa  " + b + "\""})) << c.what << d;
            EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "text=\"B\"", "focus=1"})) << c.what;
        } else {
            // After Cancel the old file's title and the unsaved "xA" must both still be there, so
            // that nothing typed is lost.
            EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", "text=\"Wexa  " + a + "\""})) << c.what << d;
            EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "text=\"xA\""})) << c.what;
        }
        EXPECT_EQ(ReadFile(a), c.fileAfter) << c.what;
        // Guards against the changed text being saved under the dropped file's name, as would
        // happen if the name were replaced before the save.
        EXPECT_EQ(ReadFile(b), "B") << c.what;
    }
}

// The folder is read into 260 bytes and the name into 80: a longer one
// would be cut and another file opened, so it is refused with the alarm.
TEST(WexaDrop, NamesLongerThanTheirBuffersAreRefusedNotCut) {
    TempDir dir;
    // A folder whose name with its separator is exactly 259 characters.
    std::string folder = dir.path();
    // Each pass adds a separator and up to 100 letters, so no single component gets too long for
    // the file system. From a start of 20 characters the length goes 121, 222 and then 258, the
    // last part being 35 letters.
    while (folder.size() < 259 - 1) {
        size_t part = std::min<size_t>(100, 259 - 1 - folder.size() - 1);
        // With one character left there is room for the separator but not for a name. The loop
        // then stops short, and the length check below ends the test instead of letting it run
        // with a wrong boundary.
        if (part == 0) break;
        (folder += '/') += std::string(part, 'd');
        mkdir(folder.c_str(), 0700);
    }
    // 259 characters and the ending zero fill the 260 bytes exactly, so this is the longest folder
    // that may be taken. The sibling made next is one longer.
    ASSERT_EQ(folder.size() + 1, 259u);
    std::string longer = folder + "e";
    mkdir(longer.c_str(), 0700);
    struct Case {
        std::string path;
        bool taken;
    } cases[] = {
        {dir.File(std::string(75, 'n') + ".txt"), true},  // 79 characters
        {dir.File(std::string(76, 'n') + ".txt"), false},  // 80
        {folder + "/k.txt", true},
        {longer + "/k.txt", false},
    };
    // The program starts without a file, so a refused drop must leave the bare title "Wexa", and a
    // taken one must show "Inhalt".
    for (const Case& c : cases) {
        WriteFile(c.path, "Inhalt");
        WexaRun run = RunWexa(dir,
                              "wait 400\n"
                              "drag " +
                                  c.path + kAt +
                                  "\n"
                                  "expect-drag " +
                                  (c.taken ? "drop move" : "nodrop") +
                                  "\n"
                                  "drop " +
                                  c.path + kAt +
                                  "\n"
                                  "wait 400\n"
                                  "dump " +
                                  dir.File("d") +
                                  "\n"
                                  "key F3\n");
        ASSERT_EQ(run.status, 0) << c.path << ": " << run.stderrText;
        std::string d = ReadFile(dir.File("d"));
        // The drag and the drop use the same point, so a refusal sounds once, unlike in the test
        // with two positions.
        EXPECT_EQ(Header(d).substr(Header(d).find(' ')), c.taken ? " alarms=0" : " alarms=1") << c.path;
        EXPECT_EQ(DumpHas(d, {"class=WC_MLE", "text=\"Inhalt\""}), c.taken) << c.path;
        // The closing quote is part of the fragment, so a title with a file name after "Wexa" does
        // not match.
        EXPECT_EQ(DumpHas(d, {"class=WC_FRAME", "text=\"Wexa\""}), !c.taken) << c.path;
    }
}

TEST(WexaDrop, NamesWithBlanksUmlautsAndPercentSigns) {
    TempDir dir;
    std::string name = dir.File("Brief an Jörg 100% fertig.txt");
    WriteFile(name, "Grüße");
    // The dump comes before the "!" is typed and must show the text as it was dropped. F2 then
    // saves without asking for a name, which works only if the editor has kept the dropped one.
    WexaRun run = RunWexa(dir,
                          "wait 400\n"
                          "drop " +
                              name + kAt +
                              "\n"
                              "wait 400\n"
                              "dump " +
                              dir.File("d") +
                              "\n"
                              "key End\n"
                              "type !\n"
                              "key F2\n"
                              "wait 200\n"
                              "key F3\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d = ReadFile(dir.File("d"));
    EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "text=\"Grüße\""})) << d;
    // The name is kept byte for byte: the save goes to the dropped file.
    EXPECT_EQ(ReadFile(name), "Grüße!");
    // The title names the file as it does for the same file opened from the command line.
    WexaRun opened = RunWexa(dir, "wait 400\ndump " + dir.File("o") + "\nkey F3\n", {name});
    ASSERT_EQ(opened.status, 0) << opened.stderrText;
    // The id singles out the main window's frame, and exactly one line must match before it is cut
    // up.
    auto title = DumpLines(ReadFile(dir.File("o")), {"class=WC_FRAME", "id=20"});
    ASSERT_EQ(title.size(), 1u);
    // The title holds blanks, so the cut runs up to the next field, " x=", and not to the first
    // blank. The result includes its key and quotes and can serve as a fragment for the other
    // dump.
    std::string text = title[0].substr(title[0].find("text="), title[0].find(" x=") - title[0].find("text="));
    // Makes sure the cut reached the end of the name; a shortened fragment would make the
    // comparison below prove less.
    EXPECT_NE(text.find("fertig.txt"), std::string::npos) << text;
    EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", text})) << d;
}

// A missing text file is taken as a drop, and the failure shows only when it is opened. By then
// a.txt has left the window, so the control is empty and the title bare.
TEST(WexaDrop, ADroppedFileThatCannotBeOpenedIsReported) {
    TempDir dir;
    std::string a = dir.File("a.txt"), gone = dir.File("fehlt.txt");
    WriteFile(a, "A");
    WexaRun run = RunWexa(dir,
                          "wait 400\n"
                          "drop " +
                              gone + kAt +
                              "\n"
                              "expect-window Kann Datei nicht öffnen\n"
                              "key Enter\n"
                              "wait 400\n"
                              "dump " +
                              dir.File("d") +
                              "\n"
                              "type neu\n"
                              "key F2\n"
                              "wait 200\n"
                              "key F3\n",
                          {a});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string d = ReadFile(dir.File("d"));
    EXPECT_TRUE(DumpHas(d, {"class=WC_FRAME", "text=\"Wexa\""})) << d;
    EXPECT_TRUE(DumpHas(d, {"class=WC_MLE", "len=0"})) << d;
    // The dropped name is the current one: a save creates that file.
    EXPECT_EQ(ReadFile(gone), "neu");
    // The save after the failed drop must not fall back to the file that was open before it.
    EXPECT_EQ(ReadFile(a), "A");
}

}  // namespace
