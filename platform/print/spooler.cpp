// Print queues: the destinations of the host's print system (CUPS, at the
// server its client settings or CUPS_SERVER name), listed for SplEnumQueue
// and given the documents the printer device makes.
#include "print/spooler.h"

#include <cups/cups.h>
#include <string.h>

#include <string>

#include "codepage.h"
#include "pm/pmdev.h"

namespace pm::print {

std::vector<Queue> Queues() {
    std::vector<Queue> out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue;  // instances are option sets of a queue, not queues
        Queue q;
        q.name = dests[i].name;
        const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        q.description = info && *info ? info : q.name;
        q.isDefault = dests[i].is_default != 0;
        out.push_back(std::move(q));
    }
    cupsFreeDests(n, dests);
    return out;
}

bool QueueExists(const std::string& name) {
    for (const Queue& q : Queues())
        if (q.name == name) return true;
    return false;
}

int SubmitFile(const std::string& queue, const std::string& path, const std::string& title, int copies) {
    cups_option_t* options = nullptr;
    int num = 0;
    std::string sCopies = std::to_string(copies);
    num = cupsAddOption("copies", sCopies.c_str(), num, &options);
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.empty() ? "Text" : title.c_str(),
                             num, options);
    cupsFreeOptions(num, options);
    return job;
}

}  // namespace pm::print

using namespace pm::print;

namespace {

// Copies a string into the tail of the caller's buffer; nullptr when it
// does not fit above `floor`.
char* PutString(char** top, char* floor, const std::string& s) {
    size_t need = s.size() + 1;
    if (size_t(*top - floor) < need) return nullptr;
    *top -= need;
    memcpy(*top, s.c_str(), need);
    return *top;
}

}  // namespace

extern "C" {

ULONG SplEnumQueue(PSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf, PULONG pcReturned, PULONG pcTotal,
                   PULONG pcbNeeded, PVOID) {
    if (pszComputerName || ulLevel != 3 || !pcReturned || !pcTotal || !pcbNeeded || (cbBuf > 0 && !pBuf))
        return ERROR_INVALID_PARAMETER;
    std::vector<Queue> queues = Queues();
    // Names and descriptions as the PM layer's texts are: code page 850.
    std::vector<std::string> names, comments;
    ULONG need = 0;
    for (const Queue& q : queues) {
        std::string name, comment;
        pm::cp850::FromUtf8(q.name, &name);
        pm::cp850::FromUtf8(q.description, &comment);
        need += ULONG(sizeof(PRQINFO3) + name.size() + 1 + comment.size() + 1);
        names.push_back(std::move(name));
        comments.push_back(std::move(comment));
    }
    *pcTotal = ULONG(queues.size());
    *pcbNeeded = need;
    *pcReturned = 0;
    char* base = static_cast<char*>(pBuf);
    char* top = base + cbBuf;
    for (size_t i = 0; i < queues.size(); ++i) {
        char* recEnd = base + (i + 1) * sizeof(PRQINFO3);
        if (recEnd > top) break;
        char* pszName = PutString(&top, recEnd, names[i]);
        char* pszComment = pszName ? PutString(&top, recEnd, comments[i]) : nullptr;
        if (!pszComment) break;
        PRQINFO3 rec;
        memset(&rec, 0, sizeof rec);
        rec.pszName = pszName;
        rec.pszComment = pszComment;
        rec.pszPrinters = pszName;
        rec.fsType = queues[i].isDefault ? PRQ3_TYPE_APPDEFAULT : 0;
        memcpy(base + i * sizeof(PRQINFO3), &rec, sizeof rec);
        ++*pcReturned;
    }
    if (*pcReturned == *pcTotal) return NO_ERROR;
    return *pcReturned > 0 ? ERROR_MORE_DATA : NERR_BufTooSmall;
}

}  // extern "C"
