// Printing from the help window, run headless through PM_SCRIPT as a user
// would: the view program shows a small manual, "Drucken" (Alt+D) prints
// the page shown. Mostly the print system is out of reach (CUPS_SERVER
// names a socket that does not exist), so the window asks for a PDF file,
// proposed in the home folder; at the end a print system of the test's own
// takes the job. PDFs are read back with pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "print_system.h"
#include "run_wexa.h"

namespace {

using printsystem::PdfPages;
using printsystem::Quoted;
using wexatest::ReadFile;

std::string Output(const std::string& command) { return printsystem::Run(command); }

// The text of one page (1-based), or of all pages for 0.
std::string PdfText(const std::string& pdf, int page = 0) {
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Output("pdftotext" + range + " " + Quoted(pdf) + " - 2>/dev/null");
}

// Blanks and line ends of pdftotext's output as single blanks.
std::string Squeezed(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

class HelpPrint : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp.path();
        home = dir + "/home";
        std::filesystem::create_directories(home);
    }

    // Runs view on the manual with the script and the home folder
    // `homeDir`, with no reachable print system unless cupsEnv names one;
    // returns the exit status.
    int Run(const std::string& script, const std::string& homeDir, const std::string& cupsEnv = "") {
        std::string cups = cupsEnv.empty() ? "CUPS_SERVER=" + dir + "/no-such-socket" : cupsEnv;
        return wexatest::RunProgram("view", tmp, script, {PRINT_FIXTURE}, {"HOME=" + homeDir, cups}).status;
    }

    std::vector<std::string> PdfsIn(const std::string& folder) {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".pdf") v.push_back(e.path().filename().string());
        return v;
    }

    wexatest::TempDir tmp;
    std::string dir, home;
};

// The short panel: one page with its title in the header and as a heading,
// and its text with umlauts; the file dialog proposed the title's name in
// the home folder.
TEST_F(HelpPrint, APanelPrintsIntoTheProposedPdfFile) {
    ASSERT_EQ(Run("key alt+d\ndump dlg.txt\nkey Enter\nkey Escape\n", home), 0) << ReadFile(dir + "/stderr.txt");
    std::string dlg = ReadFile(dir + "/dlg.txt");
    EXPECT_NE(dlg.find("Kein Drucker eingerichtet"), std::string::npos) << dlg;
    std::string pdf = home + "/Kurzer Abschnitt.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << dlg;
    EXPECT_EQ(PdfPages(pdf), 1);
    std::string text = Squeezed(PdfText(pdf));
    // The header (title and page number), then the title as the heading.
    EXPECT_EQ(text.rfind("Kurzer Abschnitt Kurzer Abschnitt ", 0), 0u) << text;
    EXPECT_NE(text.find("Seite 1 von 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Ein kurzer Text mit Umlauten: Größe, Übung, Äpfel. Weiter zum langen Abschnitt."),
              std::string::npos)
        << text;
    // Nothing else is left beside it (no half-written file).
    EXPECT_EQ(PdfsIn(home).size(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator()), 1);
}

// The long panel, reached by its link, takes several pages, each with its
// header: every paragraph is there in order and whole, also where it goes
// on over a page's end.
TEST_F(HelpPrint, ALongPanelPrintsOverSeveralPages) {
    ASSERT_EQ(Run("key Tab\nkey Enter\nkey alt+d\nkey Enter\nkey Escape\n", home), 0) << ReadFile(dir + "/stderr.txt");
    std::string pdf = home + "/Langer Abschnitt.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    int cPages = PdfPages(pdf);
    ASSERT_GT(cPages, 1);
    std::string all;
    for (int page = 1; page <= cPages; ++page) {
        SCOPED_TRACE(page);
        std::string text = Squeezed(PdfText(pdf, page));
        // Each page starts with its header; the rest is the body.
        std::string title = "Langer Abschnitt ",
                    number = "Seite " + std::to_string(page) + " von " + std::to_string(cPages);
        ASSERT_EQ(text.rfind(title, 0), 0u) << text;
        size_t n = text.find(number);
        ASSERT_NE(n, std::string::npos) << text;
        text.erase(n, number.size());
        all += text.substr(title.size()) + " ";
    }
    all = Squeezed(all);
    size_t at = 0;
    for (int i = 1; i <= 160; ++i) {
        char para[256];
        snprintf(
            para, sizeof para,
            "Absatz %03d erzählt so viel, dass er auf dem Papier umbrochen werden muss, denn eine Zeile reicht für "
            "diesen Satz nicht aus, und er endet mit Ende%03d.",
            i, i);
        size_t found = all.find(para, at);
        ASSERT_NE(found, std::string::npos) << "paragraph " << i;
        at = found + strlen(para);
    }
}

// Abbruch in the file dialog prints nothing; a file that cannot be made is
// reported in a message box.
TEST_F(HelpPrint, CancelledOrImpossibleFilesPrintNothing) {
    ASSERT_EQ(Run("key alt+d\nkey Escape\ndump d.txt\nkey Escape\n", home), 0) << ReadFile(dir + "/stderr.txt");
    EXPECT_TRUE(PdfsIn(home).empty());
    EXPECT_EQ(ReadFile(dir + "/d.txt").find("Fehlermeldung"), std::string::npos);

    // A folder where no file can be made.
    ASSERT_EQ(Run("key alt+d\nkey Enter\ndump d.txt\nkey Enter\nkey Escape\n", "/proc"), 0)
        << ReadFile(dir + "/stderr.txt");
    std::string d = ReadFile(dir + "/d.txt");
    EXPECT_NE(d.find("Kann die Datei /proc/Kurzer Abschnitt.pdf nicht anlegen."), std::string::npos) << d;
    EXPECT_NE(d.find("Fehlermeldung"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/proc/Kurzer Abschnitt.pdf"));
}

// With a printer on the system the page goes to the default queue without
// a question; a queue that refuses jobs is told in a message box.
TEST_F(HelpPrint, APrinterTakesThePageOrIsToldToRefuse) {
    if (!printsystem::PrintSystem::Available()) GTEST_SKIP() << "cupsd and lpadmin (cups) are not installed";
    std::string cups = dir + "/cups";
    std::filesystem::create_directories(cups);
    // The print system's filters run as another user, who must get through.
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    printsystem::PrintSystem system;
    std::string why;
    ASSERT_TRUE(system.Start(cups, &why)) << why;
    ASSERT_EQ(Run("key alt+d\ndump d.txt\nkey Escape\n", home, system.Env()), 0) << ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(ReadFile(dir + "/d.txt").find("Fehlermeldung"), std::string::npos);
    EXPECT_TRUE(PdfsIn(home).empty());
    std::string job = system.PrinterOutput();
    ASSERT_FALSE(job.empty()) << ReadFile(cups + "/log/error_log");
    std::ofstream(dir + "/job.pdf", std::ios::binary) << job;
    std::string text = Squeezed(PdfText(dir + "/job.pdf"));
    EXPECT_NE(text.find("Ein kurzer Text mit Umlauten: Größe, Übung, Äpfel."), std::string::npos) << text;

    std::filesystem::remove(system.OutputFile());
    system.Cups("cupsreject Testdrucker");
    ASSERT_EQ(Run("key alt+d\ndump d.txt\nkey Enter\nkey Escape\n", home, system.Env()), 0)
        << ReadFile(dir + "/stderr.txt");
    std::string d = ReadFile(dir + "/d.txt");
    EXPECT_NE(d.find("Der Drucker Testdrucker hat den Auftrag nicht angenommen."), std::string::npos) << d;
    EXPECT_FALSE(std::filesystem::exists(system.OutputFile()));
}

}  // namespace
