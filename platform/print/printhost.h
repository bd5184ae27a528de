// The host's print system and PDF writer as the printer device uses them.
// They live in a module of their own (libpm_print.so, with the libraries
// they need), loaded the first time a program asks for a queue or starts a
// document; without it there are no queues and no document can be started.
#pragma once

#include <string>
#include <vector>

#include "gpi.h"
#include "print/spooler.h"

namespace pm::print {

// A PDF document being written, page by page; what is drawn on the current
// page arrives as a device sink's calls.
class PdfDocument : public gpi::DeviceSink {
public:
    // Ends the page and starts the next.
    virtual bool NewPage() = 0;
    // Ends the last page and the document; true when everything was written.
    virtual bool Finish() = 0;
};

struct PrintHost {
    // Starts a document at `path` of pages cx by cy pels at `dpi` pels per
    // inch; null when the file cannot be made.
    PdfDocument* (*openPdf)(const char* path, long cx, long cy, long dpi);
    std::vector<Queue> (*queues)();
    int (*submitFile)(const std::string& queue, const std::string& path, const std::string& title, int copies);
};

// The print module, loaded on the first call; null when it cannot be.
const PrintHost* Host();

}  // namespace pm::print

// The module's entry.
extern "C" const pm::print::PrintHost* PmPrintHost();
