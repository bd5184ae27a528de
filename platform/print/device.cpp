// Printer device contexts: every page drawn through a presentation space on
// the context is rendered as vector graphics into a PDF document (cairo),
// which goes to a print queue (spooler.cpp) or into a file at the end. The
// rendering is the print module's (print/host).
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codepage.h"
#include "gpi.h"
#include "print/printhost.h"
#include "pm/pmdev.h"
#include "core.h"

namespace pm::print {
namespace {

// The page: A4 at 300 dpi.
constexpr LONG kDpi = 300;
constexpr LONG kPageCx = 2480;
constexpr LONG kPageCy = 3508;

// The sink of a device context: what is drawn goes to the document while
// one is open (the print module's), and nowhere otherwise.
class PdfSink : public gpi::DeviceSink {
public:
    bool Open(const std::string& path) {
        Close();
        const PrintHost* host = Host();
        if (host) doc_.reset(host->openPdf(path.c_str(), kPageCx, kPageCy, kDpi));
        return doc_ != nullptr;
    }
    bool NewPage() { return doc_ && doc_->NewPage(); }
    // Ends the document; true when everything was written.
    bool Finish() {
        if (!doc_) return false;
        bool ok = doc_->Finish();
        doc_.reset();
        return ok;
    }
    void Close() { doc_.reset(); }
    bool IsOpen() const { return doc_ != nullptr; }

    void FillRect(const RECTL& r, uint32_t rgb) override {
        if (doc_) doc_->FillRect(r, rgb);
    }
    void Line(POINTL a, POINTL b, uint32_t rgb) override {
        if (doc_) doc_->Line(a, b, rgb);
    }
    void Text(const Glyph* glyphs, int count, int y, uint32_t rgb) override {
        if (doc_) doc_->Text(glyphs, count, y, rgb);
    }

private:
    std::unique_ptr<PdfDocument> doc_;
};

struct DeviceContext {
    LONG type = 0;
    std::string address;  // the queue, or the file
    int copies = 1;
    PdfSink sink;
    std::string docName;
    std::string tempPath;  // where the document is written until it is whole
    std::vector<HPS> spaces;
};

// Handles: a tag apart from windows and presentation spaces, the slot in
// the low 16 bits (never 0), a generation so that a closed handle stays
// invalid.
constexpr ULONG kTag = 0x60000000u;
struct Slot {
    std::unique_ptr<DeviceContext> dc;
    ULONG generation = 0;
};
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
const pm::core::LiveCount kDcs("device-contexts", [] {
    return size_t(std::count_if(Slots().begin(), Slots().end(), [](const Slot& s) { return s.dc != nullptr; }));
});

DeviceContext* Lookup(HDC hdc) {
    if ((hdc & 0xF0000000u) != kTag) return nullptr;
    ULONG slot = hdc & 0xFFFF, gen = (hdc >> 16) & 0x0FFF;
    auto& slots = Slots();
    if (slot == 0 || slot >= slots.size() || !slots[slot].dc || slots[slot].generation != gen) return nullptr;
    return slots[slot].dc.get();
}

// "COP=3" among blank-separated spooler parameters.
int CopiesOf(const char* params) {
    if (!params) return 1;
    const char* p = strstr(params, "COP=");
    if (!p) return 1;
    long n = strtol(p + 4, nullptr, 10);
    return n >= 1 && n <= 999 ? int(n) : 1;
}

// A temporary file for the document: beside the target for a file, so the
// rename at the end stays on one file system; in the temporary folder for a
// queue. Created by the user only readable.
std::string MakeTemp(const DeviceContext& dc) {
    std::string base;
    if (dc.type == OD_DIRECT) {
        size_t slash = dc.address.find_last_of('/');
        std::string dir = slash == std::string::npos ? "." : dc.address.substr(0, slash == 0 ? 1 : slash);
        std::string name = slash == std::string::npos ? dc.address : dc.address.substr(slash + 1);
        base = dir + "/." + name + ".pm-XXXXXX";
    } else {
        const char* tmp = getenv("TMPDIR");
        base = std::string(tmp && *tmp ? tmp : "/tmp") + "/pm-print-XXXXXX";
    }
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    int fd = mkstemp(buf.data());
    if (fd < 0) return "";
    close(fd);
    return buf.data();
}

// The mode a document printed to a file gets: that of the file it replaces,
// else that of any new file (read from the process's status rather than by
// setting the mask, which other threads may be using meanwhile).
mode_t DocumentMode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = mode_t(strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

void Abandon(DeviceContext& dc) {
    dc.sink.Close();
    if (!dc.tempPath.empty()) unlink(dc.tempPath.c_str());
    dc.tempPath.clear();
}

LONG StartDoc(DeviceContext& dc, LONG cb, const BYTE* pb) {
    if (dc.type == OD_INFO || dc.sink.IsOpen()) return DEVESC_ERROR;
    dc.docName = pb && cb > 0
                     ? pm::cp850::ToUtf8(std::string_view(reinterpret_cast<const char*>(pb),
                                                          strnlen(reinterpret_cast<const char*>(pb), size_t(cb))))
                     : std::string();
    dc.tempPath = MakeTemp(dc);
    if (dc.tempPath.empty() || !dc.sink.Open(dc.tempPath)) {
        Abandon(dc);
        return DEVESC_ERROR;
    }
    return DEV_OK;
}

LONG EndDoc(DeviceContext& dc, PLONG plOut, PBYTE pbOut) {
    if (!dc.sink.IsOpen()) return DEVESC_ERROR;
    if (!dc.sink.Finish()) {
        Abandon(dc);
        return DEVESC_ERROR;
    }
    LONG job = 0;
    if (dc.type == OD_DIRECT) {
        // The temporary file was made readable by the user only.
        if (chmod(dc.tempPath.c_str(), DocumentMode(dc.address)) != 0 ||
            rename(dc.tempPath.c_str(), dc.address.c_str()) != 0) {
            Abandon(dc);
            return DEVESC_ERROR;
        }
        dc.tempPath.clear();
    } else {
        job = SubmitFile(dc.address, dc.tempPath, dc.docName, dc.copies);
        Abandon(dc);
        if (job <= 0) return DEVESC_ERROR;
    }
    if (plOut && pbOut && *plOut >= LONG(sizeof(LONG))) {
        memcpy(pbOut, &job, sizeof job);
        *plOut = sizeof job;
    }
    return DEV_OK;
}

}  // namespace
}  // namespace pm::print

using namespace pm::print;

extern "C" {

HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG lCount, PDEVOPENDATA pdopData, HDC) {
    if (lType != OD_QUEUED && lType != OD_DIRECT && lType != OD_INFO) return DEV_ERROR;
    auto dc = std::make_unique<DeviceContext>();
    dc->type = lType;
    const DEVOPENSTRUC* dop = reinterpret_cast<const DEVOPENSTRUC*>(pdopData);
    if (lType != OD_INFO) {
        if (!dop || lCount < 1 || !dop->pszLogAddress || !*dop->pszLogAddress) return DEV_ERROR;
        dc->address = dop->pszLogAddress;
        if (lType == OD_QUEUED && !QueueExists(dc->address)) return DEV_ERROR;
        if (lCount >= 8) dc->copies = CopiesOf(dop->pszSpoolerParams);
    }
    auto& slots = Slots();
    size_t slot = 1;
    while (slot < slots.size() && slots[slot].dc) ++slot;
    if (slot > 0xFFFF) return DEV_ERROR;
    if (slot == slots.size()) slots.emplace_back();
    slots[slot].generation = (slots[slot].generation + 1) & 0x0FFF;
    if (slots[slot].generation == 0) slots[slot].generation = 1;
    slots[slot].dc = std::move(dc);
    return kTag | (slots[slot].generation << 16) | ULONG(slot);
}

HMF DevCloseDC(HDC hdc) {
    DeviceContext* dc = Lookup(hdc);
    if (!dc) return DEV_ERROR;
    for (HPS hps : dc->spaces) pm::gpi::DestroyPS(hps);
    Abandon(*dc);
    Slots()[hdc & 0xFFFF].dc.reset();
    return DEV_OK;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
    if (!Lookup(hdc) || lStart < 0 || lCount < 0 || (lCount > 0 && !alArray)) return FALSE;
    const LONG pelsPerMetre = LONG(kDpi * 10000 / 254);
    for (LONG i = 0; i < lCount; ++i) {
        LONG v = 0;
        switch (lStart + i) {
            case CAPS_HEIGHT: v = kPageCy; break;
            case CAPS_WIDTH: v = kPageCx; break;
            case CAPS_VERTICAL_RESOLUTION:
            case CAPS_HORIZONTAL_RESOLUTION: v = pelsPerMetre; break;
            default: v = 0; break;
        }
        alArray[i] = v;
    }
    return TRUE;
}

LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount, PBYTE pbOutData) {
    DeviceContext* dc = Lookup(hdc);
    if (!dc) return DEVESC_ERROR;
    switch (lCode) {
        case DEVESC_STARTDOC: return StartDoc(*dc, lInCount, pbInData);
        case DEVESC_NEWFRAME: return dc->sink.NewPage() ? DEV_OK : DEVESC_ERROR;
        case DEVESC_ENDDOC: return EndDoc(*dc, plOutCount, pbOutData);
        case DEVESC_ABORTDOC: Abandon(*dc); return DEV_OK;
        default: return DEVESC_NOTIMPLEMENTED;
    }
}

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL, ULONG) {
    DeviceContext* dc = Lookup(hdc);
    if (!dc) return NULLHANDLE;
    HPS hps = pm::gpi::CreateDevicePS(&dc->sink, kPageCx, kPageCy);
    if (hps) dc->spaces.push_back(hps);
    return hps;
}

BOOL GpiDestroyPS(HPS hps) {
    pm::gpi::DeviceSink* sink = pm::gpi::SinkOfPS(hps);
    if (!sink) return FALSE;
    for (Slot& s : Slots()) {
        if (!s.dc || &s.dc->sink != sink) continue;
        auto& v = s.dc->spaces;
        v.erase(std::remove(v.begin(), v.end(), hps), v.end());
    }
    pm::gpi::DestroyPS(hps);
    return TRUE;
}

}  // extern "C"
