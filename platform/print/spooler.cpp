// Print queues: the destinations of the host's print system, listed for
// SplEnumQueue and given the documents the printer device makes, through
// the print module (print/host).
#include "print/spooler.h"

#include <string.h>

#include <string>

#include "codepage.h"
#include "modules.h"
#include "pm/pmdev.h"
#include "print/printhost.h"

namespace pm::print {

const PrintHost* Host() {
    auto entry = reinterpret_cast<const PrintHost* (*)()>(ModuleEntry("print", "PmPrintHost"));
    return entry ? entry() : nullptr;
}

std::vector<Queue> Queues() {
    const PrintHost* host = Host();
    return host ? host->queues() : std::vector<Queue>();
}

bool QueueExists(const std::string& name) {
    for (const Queue& q : Queues())
        if (q.name == name) return true;
    return false;
}

int SubmitFile(const std::string& queue, const std::string& path, const std::string& title, int copies) {
    const PrintHost* host = Host();
    return host ? host->submitFile(queue, path, title, copies) : 0;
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
