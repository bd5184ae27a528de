// Printing as a user meets it: the print dialog of the printing program and
// of the editor, driven by scripts; the PDF documents read back with
// pdftotext (each page's text, the page count, the header); a print system
// started by the test with a printer that writes its jobs into a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "print_system.h"
#include "run_wexa.h"

using namespace wexatest;

namespace {

using printsystem::PdfPages;
using printsystem::Quoted;

// What a command prints on standard output.
std::string Output(const std::string& cmd) { return printsystem::Run(cmd); }

std::string PdfPage(const std::string& pdf, int page) {
    return Output("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quoted(pdf) +
                  " - 2>/dev/null");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\f') line.pop_back();
        if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// The printing program headless, without a print system unless `env` names one.
WexaRun Print(const TempDir& dir, const std::string& script, const std::string& file,
              std::vector<std::string> env = {}) {
    bool cups = false;
    for (const auto& e : env) cups = cups || e.rfind("CUPS_SERVER=", 0) == 0;
    if (!cups) env.push_back("CUPS_SERVER=" + dir.File("no-print-system.sock"));
    return RunProgram("print", dir, script, {file}, env);
}

// A text of `n` lines "Zeile 001" ...
std::string NumberedLines(int n) {
    std::string s;
    char line[32];
    for (int i = 1; i <= n; ++i) {
        snprintf(line, sizeof line, "Zeile %03d\n", i);
        s += line;
    }
    return s;
}

// The 300-character line: w001 w002 ... w060 (299 characters) and one more.
std::string LongLine() {
    std::string s;
    char w[8];
    for (int i = 1; i <= 60; ++i) {
        snprintf(w, sizeof w, "%sw%03d", i > 1 ? " " : "", i);
        s += w;
    }
    return s + "x";
}

class PrintTest : public testing::Test {
protected:
    void SetUp() override {
        if (Output("command -v pdftotext pdfinfo").empty())
            FAIL() << "pdftotext and pdfinfo (poppler-utils) are needed";
    }
    TempDir dir;
};

TEST_F(PrintTest, UmlautsTabsAndALongLineWrappedOrCut) {
    ASSERT_EQ(LongLine().size(), 300u);
    const std::string text =
        "\xC3\x9C"
        "bung f\xC3\xBCr J\xC3\xB6rg\n\tEins\tZwei\n" +
        LongLine() + "\nEnde \xE2\x82\xAC\n";
    struct Case {
        const char* name;
        const char* steps;  // before Enter prints
        bool wrapped;
    } const cases[] = {
        {"wrapped", "", true},
        {"cut", "click-id 5008\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string txt = dir.File(std::string(c.name) + ".txt");
        const std::string pdf = dir.File(std::string(c.name) + ".pdf");
        WriteFile(txt, text);
        WexaRun run = Print(dir, std::string(c.steps) + "key Enter\n", txt);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        ASSERT_EQ(PdfPages(pdf), 1);
        std::vector<std::string> lines = Lines(PdfPage(pdf, 1));
        ASSERT_GE(lines.size(), 5u);
        // The header: the file's name at the left, the page number at the right.
        EXPECT_NE(lines[0].find(std::string(c.name) + ".txt"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("Seite 1 von 1"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1],
                  "\xC3\x9C"
                  "bung f\xC3\xBCr J\xC3\xB6rg");
        // Tabs to every eighth column.
        EXPECT_TRUE(std::regex_search(lines[2], std::regex("^ {8}Eins {4}Zwei$"))) << "[" << lines[2] << "]";
        std::string rest;
        for (size_t i = 3; i < lines.size(); ++i) rest += lines[i] + "\n";
        EXPECT_NE(rest.find("w001 w002"), std::string::npos);
        EXPECT_NE(rest.find("Ende \xE2\x82\xAC"), std::string::npos);
        if (c.wrapped) {
            // Every word is there, none split: the line took four rows.
            for (int i = 1; i <= 60; ++i) {
                char w[8];
                snprintf(w, sizeof w, "w%03d", i);
                EXPECT_TRUE(
                    std::regex_search(rest, std::regex(std::string("(^| )") + w + "( |x?$)", std::regex::multiline)))
                    << w;
            }
            EXPECT_EQ(lines.size(), 3u + 4u + 1u);
        } else {
            EXPECT_EQ(rest.find("w060"), std::string::npos);
            EXPECT_EQ(lines.size(), 3u + 1u + 1u);
        }
    }
}

TEST_F(PrintTest, ADocumentPrintedToAFileGetsTheModeOfANewFileOrOfTheFileItReplaces) {
    struct Case {
        const char* name;
        mode_t mask;
        int existing;  // the mode of a file already there, or -1
        mode_t expected;
    } const cases[] = {
        {"new-022", 022, -1, 0644},
        {"new-027", 027, -1, 0640},
        {"replaces-0604", 022, 0604, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string txt = dir.File(std::string(c.name) + ".txt");
        const std::string pdf = dir.File(std::string(c.name) + ".pdf");
        WriteFile(txt, "Eine Zeile\n");
        if (c.existing >= 0) {
            WriteFile(pdf, "alt");
            ASSERT_EQ(chmod(pdf.c_str(), mode_t(c.existing)), 0);
        }
        mode_t before = umask(c.mask);
        // Replacing a file is confirmed first.
        WexaRun run = Print(dir, c.existing >= 0 ? "key Enter\nkey y\n" : "key Enter\n", txt);
        umask(before);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        ASSERT_EQ(PdfPages(pdf), 1);
        struct stat st;
        ASSERT_EQ(stat(pdf.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

TEST_F(PrintTest, PagesFollowOnWithNumberedHeadersAndARangePrintsItsPages) {
    const std::string txt = dir.File("lang.txt"), pdf = dir.File("lang.pdf");
    WriteFile(txt, NumberedLines(200));
    ASSERT_EQ(Print(dir, "key Enter\n", txt).status, 0);
    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 3);
    int next = 1;
    std::vector<std::string> page2;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        std::vector<std::string> lines = Lines(PdfPage(pdf, p));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("Seite " + std::to_string(p) + " von " + std::to_string(pages)), std::string::npos)
            << lines[0];
        for (size_t i = 1; i < lines.size(); ++i) {
            char want[32];
            snprintf(want, sizeof want, "Zeile %03d", next++);
            EXPECT_EQ(lines[i], want);
        }
        if (p == 2) page2 = lines;
    }
    EXPECT_EQ(next, 201);

    // Pages 2 to 2 only: the same page, with its number in the whole.
    ASSERT_EQ(Print(dir, "click-id 5004\nclick-id 5005\ntype 2\nclick-id 5006\ntype 2\nkey Enter\nkey y\n", txt).status,
              0)
        << "the existing lang.pdf is replaced after the question";
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_EQ(Lines(PdfPage(pdf, 1)), page2);
}

TEST_F(PrintTest, RefusedChoicesAndFailuresAreToldAndPrintNothing) {
    const std::string txt = dir.File("t.txt");
    WriteFile(txt, "kurz\n");
    struct Case {
        const char* name;
        std::string script;
        int status;
    } const cases[] = {
        // Told before the dialog ends, which keeps the choices to be changed.
        {"a folder that does not exist",
         "click-id 5010\nkey Home\nkey shift+End\ntype " + dir.File("fehlt/t.pdf") +
             "\nkey Enter\nexpect-window Kann die Datei " + dir.File("fehlt/t.pdf") +
             " nicht anlegen.\nkey Enter\nexpect-window " + dir.File("fehlt/t.pdf") +
             "\nexpect-focus-class WC_ENTRYFIELD\nkey Escape\n",
         1},
        {"no printer and not into a file",
         "click-id 5009\nkey Enter\nexpect-window Kein Drucker eingerichtet. Der Text kann in eine Datei (PDF) "
         "gedruckt werden.\nkey Enter\nexpect-window Drucken\nkey Escape\n",
         1},
        {"pages past the end",
         "click-id 5004\nclick-id 5005\ntype 5\nkey Enter\nexpect-window Der Text hat nur 1 Seite.\nkey Enter\n", 1},
        {"cancelled", "key Escape\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WexaRun run = Print(dir, c.script, txt);
        EXPECT_EQ(run.status, c.status) << run.stderrText;
        EXPECT_FALSE(FileExists(dir.File("t.pdf")));
        EXPECT_FALSE(FileExists(dir.File("fehlt")));
    }
    // Page numbers that are no page numbers sound the alarm and keep the dialog.
    for (const char* bad : {"0", "abc", "-1"}) {
        SCOPED_TRACE(bad);
        WexaRun run = Print(dir,
                            std::string("click-id 5004\nclick-id 5005\ntype ") + bad + "\nkey Enter\ndump " +
                                dir.File("d.txt") + "\nkey Escape\n",
                            txt);
        EXPECT_EQ(run.status, 1);
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_NE(dump.find("alarms=1"), std::string::npos) << dump.substr(0, 80);
        EXPECT_TRUE(DumpHas(dump, {"id=5005", "focus=1"}));
        EXPECT_FALSE(FileExists(dir.File("t.pdf")));
    }
    // An existing file is replaced only when the user says so.
    WriteFile(dir.File("t.pdf"), "alt");
    EXPECT_EQ(Print(dir,
                    "key Enter\nexpect-window Datei " + dir.File("t.pdf") +
                        " existiert bereits. Ersetzen?\nkey n\nkey Escape\n",
                    txt)
                  .status,
              1);
    EXPECT_EQ(ReadFile(dir.File("t.pdf")), "alt");
    EXPECT_EQ(Print(dir, "key Enter\nkey y\n", txt).status, 0);
    EXPECT_EQ(PdfPages(dir.File("t.pdf")), 1);
}

TEST_F(PrintTest, TheEditorPrintsItsTextWithUnsavedChanges) {
    const std::string txt = dir.File("brief.txt");
    WriteFile(txt, "Sehr geehrte Damen und Herren,\n");
    // Alt+D opens the print dialog; the printed text holds what was typed;
    // the text stays changed, so the exit prompt still asks.
    WexaRun run = RunWexa(dir,
                          "type Neu: \nkey alt+d\nexpect-window Drucken\nkey Enter\nkey alt+F4\n"
                          "expect-window Sichern vor Abschlu\xC3\x9F ?\nkey n\n",
                          {txt}, {"CUPS_SERVER=" + dir.File("none.sock")});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(txt), "Sehr geehrte Damen und Herren,\n");
    std::vector<std::string> lines = Lines(PdfPage(dir.File("brief.pdf"), 1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("brief.txt"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Neu: Sehr geehrte Damen und Herren,");

    // An untitled text is proposed as Unbenannt.pdf in the home folder.
    run = RunWexa(dir, "type Hallo\nkey alt+d\nkey Enter\nkey alt+F4\nkey n\n", {},
                  {"CUPS_SERVER=" + dir.File("none.sock")});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    lines = Lines(PdfPage(dir.File("Unbenannt.pdf"), 1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Unbenannt"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Hallo");
}

// A print system of the test's own (print_system.h) in the test's folder.
class PrintSystemTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        if (!printsystem::PrintSystem::Available()) GTEST_SKIP() << "cupsd and lpadmin (cups) are not installed";
        std::string why;
        ASSERT_TRUE(system_.Start(dir.path(), &why)) << why;
        out_ = system_.OutputFile();
    }
    void TearDown() override { system_.Stop(); }
    void Cups(const std::string& cmd) { system_.Cups(cmd); }
    std::vector<std::string> Env() const { return {system_.Env()}; }
    std::string PrinterOutput() const { return system_.PrinterOutput(); }
    printsystem::PrintSystem system_;
    std::string out_;
};

TEST_F(PrintSystemTest, AJobReachesThePrinter) {
    const std::string txt = dir.File("auftrag.txt");
    WriteFile(txt, NumberedLines(3));
    WexaRun run = Print(dir, "dump " + dir.File("d.txt") + "\nkey Enter\n", txt, Env());
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The printer is listed by its description and chosen; printing goes to it.
    std::string dump = ReadFile(dir.File("d.txt"));
    EXPECT_NE(dump.find("drawn \"Testdrucker im Test\""), std::string::npos);
    EXPECT_TRUE(DumpHas(dump, {"id=5010", "enabled=0"})) << "the file name waits for the check box";
    EXPECT_FALSE(FileExists(dir.File("auftrag.pdf")));
    std::string job = PrinterOutput();
    ASSERT_FALSE(job.empty()) << ReadFile(dir.File("log/error_log"));
    WriteFile(dir.File("job.pdf"), job);
    std::vector<std::string> lines = Lines(PdfPage(dir.File("job.pdf"), 1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("auftrag.txt"), std::string::npos);
    EXPECT_EQ(lines[3], "Zeile 003");
}

TEST_F(PrintSystemTest, APrinterThatRefusesJobsIsTold) {
    Cups("cupsreject Testdrucker");
    const std::string txt = dir.File("auftrag.txt");
    WriteFile(txt, "x\n");
    WexaRun run =
        Print(dir, "key Enter\nexpect-window Der Drucker Testdrucker hat den Auftrag nicht angenommen.\nkey Enter\n",
              txt, Env());
    EXPECT_EQ(run.status, 1) << run.stderrText;
    EXPECT_FALSE(FileExists(out_));
}

// A number of copies outside 1 to 99 is refused as a page number is, with
// the alarm and the dialog kept, instead of one copy printed without a word.
TEST_F(PrintSystemTest, CopiesOutsideOneToNinetyNineSoundTheAlarmAndKeepTheDialog) {
    const std::string txt = dir.File("auftrag.txt");
    WriteFile(txt, "x\n");
    for (const char* bad : {"0", "100", "150", ""}) {
        SCOPED_TRACE(bad);
        WexaRun run = Print(dir,
                            std::string("click-id 5002\nkey End\nkey Backspace\ntype ") + bad + "\nkey Enter\ndump " +
                                dir.File("d.txt") + "\nexpect-window Drucken\nkey Escape\n",
                            txt, Env());
        EXPECT_EQ(run.status, 1) << run.stderrText;
        std::string dump = ReadFile(dir.File("d.txt"));
        EXPECT_NE(dump.find("alarms=1"), std::string::npos) << dump.substr(0, 80);
        EXPECT_FALSE(FileExists(out_)) << "nothing is printed";
    }
}

#ifdef PM_TEST_SEAMS
// The print system and the PDF writer are a module of their own, loaded when
// a program first asks for a queue or starts a document. Without it (its
// libraries missing) no printer is listed, a document into a file cannot be
// started, each told as on the host's own failures, and nothing is printed
// or left behind.
TEST_F(PrintSystemTest, WithoutThePrintModuleNoPrinterIsListedAndNoDocumentStarts) {
    const std::string txt = dir.File("t.txt");
    WriteFile(txt, "kurz\n");
    struct Case {
        const char* name;
        std::string script;
    } const cases[] = {
        {"no printer",
         "click-id 5009\nkey Enter\nexpect-window Kein Drucker eingerichtet. Der Text kann in eine Datei (PDF) "
         "gedruckt werden.\nkey Enter\nexpect-window Drucken\nkey Escape\n"},
        {"into a file",
         "key Enter\nexpect-window Kann die Datei " + dir.File("t.pdf") + " nicht anlegen.\nkey Enter\n"},
    };
    std::vector<std::string> env = Env();
    env.push_back("PM_FAULT=module:print");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WexaRun run = Print(dir, c.script, txt, env);
        EXPECT_EQ(run.status, 1) << run.stderrText;
        EXPECT_NE(run.stderrText.find("libpm_print.so: not loaded"), std::string::npos) << run.stderrText;
        EXPECT_FALSE(FileExists(dir.File("t.pdf")));
        EXPECT_EQ(Output("ls -A " + Quoted(dir.path()) + " | grep -c pm- || true"), "0\n")
            << "a temporary file was left";
    }
    EXPECT_FALSE(FileExists(out_));
}
#endif

}  // namespace
