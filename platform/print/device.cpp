// Printer device contexts: every page drawn through a presentation space on
// the context is rendered as vector graphics into a PDF document (cairo),
// which goes to a print queue (spooler.cpp) or into a file at the end.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codepage.h"
#include "gpi.h"
#include "print/spooler.h"
#include "pm/pmdev.h"

namespace pm::print {
namespace {

// The page: A4 at 300 dpi, and the scale from pels to PDF points.
constexpr LONG kDpi = 300;
constexpr LONG kPageCx = 2480;
constexpr LONG kPageCy = 3508;
constexpr double kPointsPerPel = 72.0 / double(kDpi);

// Faces for cairo, one per font file and index, opened apart from the
// screen's faces so that cairo's sizing never disturbs theirs.
class FaceCache {
public:
    ~FaceCache() {
        for (auto& [key, entry] : faces_) {
            cairo_font_face_destroy(entry.cairoFace);
            FT_Done_Face(entry.ftFace);
        }
        if (lib_) FT_Done_FreeType(lib_);
    }
    cairo_font_face_t* Get(const char* file, int index) {
        std::string key = std::string(file) + "|" + std::to_string(index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second.cairoFace;
        if (!lib_ && FT_Init_FreeType(&lib_) != 0) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(lib_, file, index, &face) != 0) return nullptr;
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        faces_[key] = Entry{face, cf};
        return cf;
    }

private:
    struct Entry {
        FT_Face ftFace;
        cairo_font_face_t* cairoFace;
    };
    FT_Library lib_ = nullptr;
    std::map<std::string, Entry> faces_;
};

void SetRgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

class PdfSink : public gpi::DeviceSink {
public:
    ~PdfSink() override { Close(); }

    bool Open(const std::string& path) {
        Close();
        surface_ = cairo_pdf_surface_create(path.c_str(), kPageCx * kPointsPerPel, kPageCy * kPointsPerPel);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            Close();
            return false;
        }
        cr_ = cairo_create(surface_);
        // PM coordinates count up from the bottom of the page.
        cairo_scale(cr_, kPointsPerPel, kPointsPerPel);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    bool NewPage() {
        if (!cr_) return false;
        cairo_show_page(cr_);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    // Ends the document; true when everything was written.
    bool Finish() {
        if (!cr_) return false;
        cairo_show_page(cr_);
        bool ok = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        ok = ok && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return ok;
    }
    void Close() {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        cr_ = nullptr;
        surface_ = nullptr;
    }
    bool IsOpen() const { return cr_ != nullptr; }

    void FillRect(const RECTL& r, uint32_t rgb) override {
        if (!cr_) return;
        SetRgb(cr_, rgb);
        cairo_rectangle(cr_, r.xLeft, kPageCy - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
        cairo_fill(cr_);
    }
    void Line(POINTL a, POINTL b, uint32_t rgb) override {
        if (!cr_) return;
        SetRgb(cr_, rgb);
        cairo_set_line_width(cr_, 1.0);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
        // Through the middle of the end pels, as the screen draws them.
        cairo_move_to(cr_, a.x + 0.5, kPageCy - a.y - 0.5);
        cairo_line_to(cr_, b.x + 0.5, kPageCy - b.y - 0.5);
        cairo_stroke(cr_);
    }
    void Text(const Glyph* glyphs, int count, int y, uint32_t rgb) override {
        if (!cr_) return;
        SetRgb(cr_, rgb);
        // Runs of glyphs of one face and size go out together, with their
        // characters, so that the document's text can be searched and copied.
        for (int i = 0; i < count;) {
            int j = i + 1;
            while (j < count && glyphs[j].file == glyphs[i].file && glyphs[j].faceIndex == glyphs[i].faceIndex &&
                   glyphs[j].px == glyphs[i].px)
                ++j;
            cairo_font_face_t* face = faces_.Get(glyphs[i].file, glyphs[i].faceIndex);
            if (face) {
                cairo_set_font_face(cr_, face);
                cairo_set_font_size(cr_, glyphs[i].px);
                ShowRun(glyphs + i, j - i, y);
            }
            i = j;
        }
    }

private:
    void ShowRun(const Glyph* glyphs, int count, int y) {
        cairo_scaled_font_t* sf = cairo_get_scaled_font(cr_);
        FT_Face ft = cairo_ft_scaled_font_lock_face(sf);
        if (!ft) return;
        std::vector<cairo_glyph_t> out(static_cast<size_t>(count));
        std::vector<cairo_text_cluster_t> clusters(static_cast<size_t>(count));
        std::string utf8;
        for (int k = 0; k < count; ++k) {
            size_t before = utf8.size();
            pm::cp850::AppendUtf8(&utf8, glyphs[k].cp);
            out[size_t(k)] =
                cairo_glyph_t{FT_Get_Char_Index(ft, glyphs[k].cp), double(glyphs[k].x), double(kPageCy - y)};
            clusters[size_t(k)] = cairo_text_cluster_t{int(utf8.size() - before), 1};
        }
        cairo_ft_scaled_font_unlock_face(sf);
        cairo_show_text_glyphs(cr_, utf8.data(), int(utf8.size()), out.data(), count, clusters.data(), count,
                               cairo_text_cluster_flags_t(0));
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    FaceCache faces_;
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
        if (rename(dc.tempPath.c_str(), dc.address.c_str()) != 0) {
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
