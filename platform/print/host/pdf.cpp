// PDF documents for the printer device: every page drawn through a
// presentation space on a printer device context is rendered as vector
// graphics into a PDF document (cairo). With the queues (queues.cpp) the
// module libpm_print.so.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "codepage.h"
#include "print/printhost.h"

namespace pm::print {

std::vector<Queue> HostQueues();
int HostSubmitFile(const std::string& queue, const std::string& path, const std::string& title, int copies);

namespace {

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

class CairoPdf : public PdfDocument {
public:
    explicit CairoPdf(long cyPage) : cyPage_(cyPage) {}
    ~CairoPdf() override {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        if (file_) fclose(file_);
    }

    bool Open(const char* path, long cx, long cy, long dpi) {
        double pointsPerPel = 72.0 / double(dpi);
        // The document is written through a stream of its own, so that every
        // failed write (a full file system) is seen, also those cairo's own
        // file output would let pass.
        file_ = fopen(path, "wb");
        if (!file_) return false;
        surface_ =
            cairo_pdf_surface_create_for_stream(WriteTo, this, double(cx) * pointsPerPel, double(cy) * pointsPerPel);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return false;
        cr_ = cairo_create(surface_);
        // PM coordinates count up from the bottom of the page.
        cairo_scale(cr_, pointsPerPel, pointsPerPel);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    bool NewPage() override {
        if (!cr_) return false;
        cairo_show_page(cr_);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    bool Finish() override {
        if (!cr_) return false;
        cairo_show_page(cr_);
        bool ok = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        ok = ok && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        // Whole on the disk, or an error.
        ok = ok && !writeFailed_ && fflush(file_) == 0 && fsync(fileno(file_)) == 0;
        ok = fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

    void FillRect(const RECTL& r, uint32_t rgb) override {
        if (!cr_) return;
        SetRgb(cr_, rgb);
        cairo_rectangle(cr_, r.xLeft, cyPage_ - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
        cairo_fill(cr_);
    }
    void Line(POINTL a, POINTL b, uint32_t rgb) override {
        if (!cr_) return;
        SetRgb(cr_, rgb);
        cairo_set_line_width(cr_, 1.0);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
        // Through the middle of the end pels, as the screen draws them.
        cairo_move_to(cr_, a.x + 0.5, cyPage_ - a.y - 0.5);
        cairo_line_to(cr_, b.x + 0.5, cyPage_ - b.y - 0.5);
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
    static cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<CairoPdf*>(closure);
        if (self->writeFailed_ || fwrite(data, 1, length, self->file_) != length) {
            self->writeFailed_ = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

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
                cairo_glyph_t{FT_Get_Char_Index(ft, glyphs[k].cp), double(glyphs[k].x), double(cyPage_ - y)};
            clusters[size_t(k)] = cairo_text_cluster_t{int(utf8.size() - before), 1};
        }
        cairo_ft_scaled_font_unlock_face(sf);
        cairo_show_text_glyphs(cr_, utf8.data(), int(utf8.size()), out.data(), count, clusters.data(), count,
                               cairo_text_cluster_flags_t(0));
    }

    long cyPage_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    FILE* file_ = nullptr;
    bool writeFailed_ = false;
    FaceCache faces_;
};

PdfDocument* OpenPdf(const char* path, long cx, long cy, long dpi) {
    auto* doc = new CairoPdf(cy);
    if (!doc->Open(path, cx, cy, dpi)) {
        delete doc;
        return nullptr;
    }
    return doc;
}

}  // namespace
}  // namespace pm::print

extern "C" __attribute__((visibility("default"))) const pm::print::PrintHost* PmPrintHost() {
    static const pm::print::PrintHost host = {pm::print::OpenPdf, pm::print::HostQueues, pm::print::HostSubmitFile};
    return &host;
}
