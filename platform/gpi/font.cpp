// Fonts: the PM family names mapped to installed faces through fontconfig,
// FreeType instances at fixed pixel sizes (96 dpi, hinted for crisp
// monochrome pixels, so that a run is deterministic on the same font files
// and a layout is the same whether text is smoothed or not), the glyph
// cache of each instance, logical fonts of a presentation space and
// FONTMETRICS. Smoothed glyphs are the same hinted outlines rendered with
// grayscale coverage. The instances of one font file share its face (the
// file is parsed once) and each has a size object of its own, which is made
// the face's active size wherever the instance loads glyphs.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "codepage.h"
#include "gpi/fontmatch.h"
#include "gpi/gpi_impl.h"
#include "core.h"

// The window core answers the presentation-parameter queries; the graphics
// only reference the call weakly, so that they work (with the system font)
// in a program or test built without the core.
extern "C" ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs)
    __attribute__((weak));

namespace pm::gpi {

struct FontInstance {
    FT_Face face = nullptr;  // shared by the instances of the file
    FT_Size size = nullptr;  // this instance's pixel size on the face
    std::string path;  // the font file and the face's index in it
    int faceIndex = 0;
    int px = 0;
    bool synthBold = false, synthItalic = false;
    TextMetrics m{};
    bool fixed = false;
    int weight = 5, widthClass = 5;
    int underlinePos = 1, underlineSize = 1;  // below the baseline, pixels
    int strikePos = 3, strikeSize = 1;
    int xHeight = 0;
    FontInstance* fallback = nullptr;  // for characters the face lacks
    std::unordered_map<char32_t, Glyph> glyphs;
    const Glyph* ascii[128] = {};
};

namespace {

struct FamilyMap {
    const char* pmName;  // the name programs use
    const char* fcName;  // the installed family it maps to
};
// The fixed families of the system: what GpiQueryFonts lists and what the
// names map to.
constexpr FamilyMap kFamilies[] = {
    {"System Proportional", "DejaVu Sans"},    {"Helv", "Liberation Sans"},
    {"Tms Rmn", "Liberation Serif"},           {"Courier", "Liberation Mono"},
    {"System Monospaced", "DejaVu Sans Mono"},
};
constexpr const char* kDefaultFamily = "System Proportional";
constexpr int kDefaultPoints = 10;

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// Resolves a family and style to a font file through fontconfig. Returns
// false when fontconfig does not know the family (it would substitute).
bool MatchFileUncached(const std::string& family, bool bold, bool italic, bool requireFamily, std::string* path,
                       int* index, bool* gotBold, bool* gotItalic);

FT_Face FaceOfFile(FT_Library lib, const std::string& path, int index);

// A family name no installation has: what fontconfig answers for it is its
// last resort for unknown names.
constexpr const char* kNoSuchFamily = "PM No Such Family 0x7f";

// Fontconfig matching takes a good part of a millisecond, and every
// presentation space selects its font again: answers are kept, also for
// later runs (fontmatch.h), so that a run whose fontconfig would read the
// same files as the run before never starts it.
bool MatchFile(const std::string& family, bool bold, bool italic, bool requireFamily, std::string* path, int* index,
               bool* gotBold, bool* gotItalic) {
    static FontMatches cache = fontmatch::Load();
    std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "") + (requireFamily ? "r" : "");
    auto it = cache.find(key);
    // A kept answer whose file FreeType cannot open as a font (a damaged or
    // hand-edited file of answers) is asked for anew, so that the text is
    // drawn with what fontconfig answers now instead of not at all.
    bool stale =
        it != cache.end() && it->second.ok && Library() && !FaceOfFile(Library(), it->second.path, it->second.index);
    if (it == cache.end() || stale) {
        FontMatch m;
        m.ok = MatchFileUncached(family, bold, italic, requireFamily, &m.path, &m.index, &m.bold, &m.italic);
        // (The answer for an unknown family that this one may have asked
        // for first is in the cache by now.)
        it = cache.insert_or_assign(key, std::move(m)).first;
        fontmatch::Save(cache);
    }
    if (!it->second.ok) return false;
    *path = it->second.path;
    *index = it->second.index;
    *gotBold = it->second.bold;
    *gotItalic = it->second.italic;
    return true;
}

bool MatchFileUncached(const std::string& family, bool bold, bool italic, bool requireFamily, std::string* path,
                       int* index, bool* gotBold, bool* gotItalic) {
    static bool inited = [] {
        if (!FcInit()) return false;
        // Fontconfig keeps its configuration until it is finalised; doing so
        // at exit keeps leak checkers quiet about it.
        std::atexit(FcFini);
        return true;
    }();
    if (!inited) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    bool ok = true;
    FcChar8* fam = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch) ok = false;
    if (ok && requireFamily &&
        (FcPatternGetString(m, FC_FAMILY, 0, &fam) != FcResultMatch ||
         strcasecmp(reinterpret_cast<const char*>(fam), family.c_str()) != 0)) {
        // Another family came back: an alias the configuration knows
        // ("Helvetica" for a metric-compatible face) counts, while the face
        // fontconfig gives for any unknown name does not.
        std::string fbPath;
        int fbIndex = 0;
        bool fbBold = false, fbItalic = false;
        if (MatchFile(kNoSuchFamily, bold, italic, false, &fbPath, &fbIndex, &fbBold, &fbItalic) &&
            fbPath == reinterpret_cast<const char*>(file))
            ok = false;
    }
    if (ok) {
        *path = reinterpret_cast<const char*>(file);
        int idx = 0;
        FcPatternGetInteger(m, FC_INDEX, 0, &idx);
        *index = idx;
        int w = FC_WEIGHT_REGULAR, s = FC_SLANT_ROMAN;
        FcPatternGetInteger(m, FC_WEIGHT, 0, &w);
        FcPatternGetInteger(m, FC_SLANT, 0, &s);
        *gotBold = w >= FC_WEIGHT_DEMIBOLD;
        *gotItalic = s != FC_SLANT_ROMAN;
    } else {
        ok = false;
    }
    FcPatternDestroy(m);
    return ok;
}

int Round26(FT_Pos v) { return int((v + 32) >> 6); }

bool g_smooth = false;

std::unordered_map<std::string, std::unique_ptr<FontInstance>>& Instances() {
    static std::unordered_map<std::string, std::unique_ptr<FontInstance>> map;
    return map;
}

// The faces, one for each font file and face index. A face lives as long as
// the library (as its instances do): FreeType frees it, with the size
// objects of the instances on it, only with the library.
std::unordered_map<std::string, FT_Face>& Faces() {
    static std::unordered_map<std::string, FT_Face> map;
    return map;
}
const pm::core::LiveCount kFaces("font-faces", [] { return Faces().size(); });
const pm::core::LiveCount kInstances("font-instances", [] { return Instances().size(); });

FT_Face FaceOfFile(FT_Library lib, const std::string& path, int index) {
    auto& faces = Faces();
    std::string key = path;
    key.append("|").append(std::to_string(index));
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), index, &face) != 0) return nullptr;
    faces.emplace(std::move(key), face);
    return face;
}

// The baseline extent (ascender plus descender) of a face at px pixels,
// made strictly increasing with the size: hinting rounds ascender and
// descender separately, so that two neighbouring sizes can come out with
// the same extent, and a FATTRS, which names the size by its extent, could
// not tell them apart. Where a size would repeat the extent of the size
// below, it gets one pixel more (its descender). The sizes are tried on the
// face's active size, which is left at px.
int BaselineExtent(const std::string& path, int index, FT_Face face, int px) {
    static std::unordered_map<std::string, std::vector<int>> cache;
    std::vector<int>& ext = cache[path + "|" + std::to_string(index)];
    if (int(ext.size()) <= px) {
        for (int k = int(ext.size()); k <= px; ++k) {
            int e = 0;
            if (k > 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(k)) == 0)
                e = Round26(face->size->metrics.ascender) + Round26(-face->size->metrics.descender);
            if (k > 0) e = std::max(e, ext[size_t(k) - 1] + 1);
            ext.push_back(e);
        }
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    }
    return ext[size_t(px)];
}

FontInstance* OpenInstance(const std::string& path, int index, int px, bool synthBold, bool synthItalic) {
    px = std::clamp(px, 1, 1000);
    std::string key = path + "|" + std::to_string(index) + "|" + std::to_string(px) + (synthBold ? "b" : "") +
                      (synthItalic ? "i" : "");
    auto& map = Instances();
    auto it = map.find(key);
    if (it != map.end()) return it->second.get();
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face face = FaceOfFile(lib, path, index);
    if (!face) return nullptr;
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto inst = std::make_unique<FontInstance>();
    inst->face = face;
    inst->size = size;
    inst->path = path;
    inst->faceIndex = int(index);
    inst->px = px;
    inst->synthBold = synthBold;
    inst->synthItalic = synthItalic;
    const FT_Size_Metrics& sm = size->metrics;
    inst->m.ascent = Round26(sm.ascender);
    inst->m.descent = std::max(Round26(-sm.descender), BaselineExtent(path, index, face, px) - inst->m.ascent);
    inst->m.height = std::max(Round26(sm.height), inst->m.ascent + inst->m.descent);
    inst->m.maxWidth = Round26(sm.max_advance);
    inst->fixed = FT_IS_FIXED_WIDTH(face);
    const double scale = double(px) / double(face->units_per_EM ? face->units_per_EM : 2048);
    if (auto* ttMetrics = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        inst->m.avgWidth = int(std::lround(ttMetrics->xAvgCharWidth * scale));
        // The font's weight (100..900, 400 regular) on the 1..9 scale of
        // FONTMETRICS, where 5 is normal and 7 bold.
        const int w = (int(ttMetrics->usWeightClass) + 50) / 100;
        inst->weight = std::clamp(w <= 3 ? w : w == 4 ? 5 : w, 1, 9);
        inst->widthClass = std::clamp(int(ttMetrics->usWidthClass), 1, 9);
        inst->strikePos = std::max(1, int(std::lround(ttMetrics->yStrikeoutPosition * scale)));
        inst->strikeSize = std::max(1, int(std::lround(ttMetrics->yStrikeoutSize * scale)));
        inst->xHeight = int(std::lround(ttMetrics->sxHeight * scale));
    }
    if (synthBold) inst->weight = std::max(inst->weight, 7);
    inst->underlinePos =
        std::clamp(int(std::lround(-face->underline_position * scale)), 1, std::max(1, inst->m.descent));
    inst->underlineSize = std::max(1, int(std::lround(face->underline_thickness * scale)));
    if (inst->m.avgWidth <= 0) inst->m.avgWidth = std::max(1, px / 2);
    if (inst->xHeight <= 0) inst->xHeight = px / 2;
    FontInstance* raw = inst.get();
    map.emplace(key, std::move(inst));
    return raw;
}

const FamilyMap* KnownFamily(const std::string& name) {
    for (const FamilyMap& f : kFamilies)
        if (strcasecmp(f.pmName, name.c_str()) == 0) return &f;
    return nullptr;
}

// Splits "Helv Bold Italic" into the family and its style words.
std::string SplitStyle(std::string name, bool* bold, bool* italic) {
    for (;;) {
        while (!name.empty() && name.back() == ' ') name.pop_back();
        size_t sp = name.rfind(' ');
        if (sp == std::string::npos) break;
        std::string word = name.substr(sp + 1);
        if (strcasecmp(word.c_str(), "Bold") == 0) {
            *bold = true;
        } else if (strcasecmp(word.c_str(), "Italic") == 0 || strcasecmp(word.c_str(), "Oblique") == 0) {
            *italic = true;
        } else {
            break;
        }
        name.erase(sp);
    }
    return name;
}

FontInstance* FallbackInstance(int px) {
    std::string path;
    int index = 0;
    bool gb = false, gi = false;
    if (!MatchFile("DejaVu Sans", false, false, false, &path, &index, &gb, &gi)) return nullptr;
    return OpenInstance(path, index, px, false, false);
}

}  // namespace

int PixelsForPoints(int points) { return points <= 0 ? 0 : (points * 4 + 1) / 3; }

bool ParseNameSize(const char* psz, int* points, std::string* face) {
    if (!psz) return false;
    const char* p = psz;
    long n = 0;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > 1000) return false;
        ++p;
    }
    if (*p != '.' || n == 0 || !p[1]) return false;
    *points = int(n);
    *face = p + 1;
    return true;
}

const FontInstance* FaceFor(FontInstance* inst, char32_t cp) {
    if (cp >= 0x20 && FT_Get_Char_Index(inst->face, cp) == 0) {
        if (!inst->fallback) inst->fallback = FallbackInstance(inst->px);
        if (inst->fallback && inst->fallback != inst && FT_Get_Char_Index(inst->fallback->face, cp) != 0)
            return inst->fallback;
    }
    return inst;
}

const char* FontFileOf(const FontInstance* inst, int* faceIndex, int* px) {
    *faceIndex = inst->faceIndex;
    *px = inst->px;
    return inst->path.c_str();
}

const Glyph& GlyphFor(FontInstance* inst, char32_t cp) {
    if (cp < 128 && inst->ascii[cp]) return *inst->ascii[cp];
    auto it = inst->glyphs.find(cp);
    if (it != inst->glyphs.end()) return it->second;
    Glyph g;
    if (cp < 0x20) {
        // Control characters show the classic display symbols of the code
        // page (a NUL shows as a blank).
        g = GlyphFor(inst, pm::cp850::GlyphOf(uint8_t(cp)));
        auto [pos, _] = inst->glyphs.emplace(cp, std::move(g));
        inst->ascii[cp] = &pos->second;
        return pos->second;
    }
    FT_Face face = inst->face;
    FT_UInt gi = FT_Get_Char_Index(face, cp);
    if (gi == 0) {
        // Characters the face lacks come from the fallback sans.
        if (!inst->fallback) inst->fallback = FallbackInstance(inst->px);
        if (inst->fallback && inst->fallback != inst && FT_Get_Char_Index(inst->fallback->face, cp) != 0) {
            g = GlyphFor(inst->fallback, cp);
            // In a monospaced face the borrowed glyph keeps the cell width.
            if (inst->fixed) g.advance = inst->m.maxWidth;
            auto [pos, _] = inst->glyphs.emplace(cp, std::move(g));
            return pos->second;
        }
    }
    // (Emboldening also reads the active size: it makes strokes thicker by
    // a part of the pixel size.)
    FT_Activate_Size(inst->size);
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
        if (inst->synthItalic) FT_GlyphSlot_Oblique(face->glyph);
        if (inst->synthBold) FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, g_smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = int(bm.width);
            g.rows = int(bm.rows);
            g.bits.assign(size_t(g.width) * size_t(g.rows), 0);
            for (int r = 0; r < g.rows; ++r) {
                const unsigned char* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
                for (int c = 0; c < g.width; ++c) {
                    uint8_t cover = 0;
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        cover = ((row[c >> 3] >> (7 - (c & 7))) & 1) ? 255 : 0;
                    else
                        cover = g_smooth ? row[c] : (row[c] >= 128 ? 255 : 0);
                    g.bits[size_t(r) * size_t(g.width) + size_t(c)] = cover;
                }
            }
        }
        g.advance = Round26(face->glyph->advance.x);
    }
    auto [pos, _] = inst->glyphs.emplace(cp, std::move(g));
    if (cp < 128) inst->ascii[cp] = &pos->second;
    return pos->second;
}

void SetSmoothText(bool smooth) {
    if (smooth == g_smooth) return;
    g_smooth = smooth;
    // Glyphs made in the other mode are made again.
    for (auto& [key, inst] : Instances()) {
        inst->glyphs.clear();
        std::fill(std::begin(inst->ascii), std::end(inst->ascii), nullptr);
    }
}

bool SmoothText() { return g_smooth; }

#ifdef PM_TEST_SEAMS
void ForgetFontInstances() {
    // Renamed rather than freed: logical fonts may still point to them, and
    // a change of smoothing still reaches their glyphs.
    static int round = 0;
    std::string prefix = "forgotten ";
    prefix.append(std::to_string(++round)).append("|");
    auto& map = Instances();
    std::unordered_map<std::string, std::unique_ptr<FontInstance>> kept;
    for (auto& [key, inst] : map) kept.emplace(prefix + key, std::move(inst));
    map = std::move(kept);
    Faces().clear();
}
#endif

TextMetrics InstanceMetrics(const FontInstance* inst) { return inst ? inst->m : TextMetrics{0, 0, 0, 0, 0}; }
bool InstanceIsFixed(const FontInstance* inst) { return inst && inst->fixed; }
int InstanceWeight(const FontInstance* inst) { return inst ? inst->weight : 5; }
int InstanceUnderlinePos(const FontInstance* inst) { return inst ? inst->underlinePos : 1; }

LogFont MakeLogFont(const std::string& faceName, USHORT fsSelection, int pixelSize, int pointSize) {
    bool bold = (fsSelection & FATTR_SEL_BOLD) != 0, italic = (fsSelection & FATTR_SEL_ITALIC) != 0;
    std::string family = SplitStyle(faceName, &bold, &italic);
    if (family.empty()) family = kDefaultFamily;
    LogFont lf;
    lf.underscore = (fsSelection & FATTR_SEL_UNDERSCORE) != 0;
    lf.strikeout = (fsSelection & FATTR_SEL_STRIKEOUT) != 0;
    std::string path;
    int index = 0;
    bool gotBold = false, gotItalic = false;
    bool found = false;
    if (const FamilyMap* fm = KnownFamily(family)) {
        family = fm->pmName;
        found = MatchFile(fm->fcName, bold, italic, false, &path, &index, &gotBold, &gotItalic);
    } else {
        found = MatchFile(family, bold, italic, true, &path, &index, &gotBold, &gotItalic);
    }
    if (!found) {
        family = kDefaultFamily;
        found = MatchFile(kFamilies[0].fcName, bold, italic, false, &path, &index, &gotBold, &gotItalic);
    }
    if (pixelSize <= 0) pixelSize = PixelsForPoints(pointSize > 0 ? pointSize : kDefaultPoints);
    if (pointSize <= 0) pointSize = std::max(1, int(std::lround(pixelSize * 72.0 / 96.0)));
    lf.family = family;
    lf.face = family + (bold ? " Bold" : "") + (italic ? " Italic" : "");
    lf.pointSize = pointSize;
    lf.inst = found ? OpenInstance(path, index, pixelSize, bold && !gotBold, italic && !gotItalic) : nullptr;
    return lf;
}

// The size whose baseline extent is the largest not above `ext` (or the
// smallest size there is when even that is above). Neighbouring sizes can
// share an extent; then the one whose average width is `avg` wins (when
// given), else the smallest, so that attributes filled from a font's own
// metrics select that font again.
static int PixelsForBaselineExt(const LogFont& probe, const std::string& face, USHORT fsSel, int ext, int avg) {
    if (!probe.inst) return ext;
    TextMetrics m = probe.inst->m;
    int h = std::max(1, m.ascent + m.descent);
    int est = std::max(1, int(std::lround(double(ext) * probe.inst->px / h)));
    int bestExt = -1, best = 0;
    bool bestAvg = false;
    for (int px = std::max(1, est - 3); px <= est + 3; ++px) {
        LogFont lf = MakeLogFont(face, fsSel, px, 0);
        if (!lf.inst) continue;
        const int e = lf.inst->m.ascent + lf.inst->m.descent;
        if (e > ext) continue;
        const bool avgMatch = avg > 0 && lf.inst->m.avgWidth == avg;
        if (e > bestExt || (e == bestExt && avgMatch && !bestAvg)) {
            bestExt = e;
            best = px;
            bestAvg = avgMatch;
        }
    }
    return best > 0 ? best : std::max(1, est - 3);
}

static int PixelsForAveWidth(const LogFont& probe, const std::string& face, USHORT fsSel, int avg) {
    if (!probe.inst) return avg * 2;
    int est = std::max(1, int(std::lround(double(avg) * probe.inst->px / std::max(1, probe.inst->m.avgWidth))));
    int best = 0;
    for (int px = std::max(1, est - 3); px <= est + 3; ++px) {
        LogFont lf = MakeLogFont(face, fsSel, px, 0);
        if (lf.inst && lf.inst->m.avgWidth <= avg) best = px;
    }
    return best > 0 ? best : std::max(1, est - 3);
}

const LogFont& CurrentFont(PresSpace& ps) {
    if (ps.lcid != 0) {
        auto it = ps.logFonts.find(ps.lcid);
        if (it != ps.logFonts.end() && it->second.inst) return it->second;
    }
    if (!ps.defaultFont.inst) {
        int pts = 0;
        std::string face;
        ParseNameSize(DefaultFontName(), &pts, &face);
        ps.defaultFont = MakeLogFont(face, 0, 0, pts);
    }
    return ps.defaultFont;
}

void FillMetrics(const LogFont& lf, FONTMETRICS* pfm) {
    std::memset(pfm, 0, sizeof *pfm);
    std::strncpy(pfm->szFamilyname, lf.family.c_str(), FACESIZE - 1);
    std::strncpy(pfm->szFacename, lf.face.c_str(), FACESIZE - 1);
    pfm->usCodePage = 850;
    const FontInstance* in = lf.inst;
    if (!in) return;
    const TextMetrics& m = in->m;
    pfm->lEmHeight = in->px;
    pfm->lXHeight = in->xHeight;
    pfm->lMaxAscender = m.ascent;
    pfm->lMaxDescender = m.descent;
    pfm->lLowerCaseAscent = m.ascent;
    pfm->lLowerCaseDescent = m.descent;
    pfm->lMaxBaselineExt = m.ascent + m.descent;
    pfm->lInternalLeading = std::max(0, m.ascent + m.descent - in->px);
    pfm->lExternalLeading = std::max(0, m.height - (m.ascent + m.descent));
    pfm->lAveCharWidth = m.avgWidth;
    pfm->lMaxCharInc = m.maxWidth;
    pfm->lEmInc = in->px;
    pfm->usWeightClass = USHORT(in->weight);
    pfm->usWidthClass = USHORT(in->widthClass);
    pfm->sXDeviceRes = 96;
    pfm->sYDeviceRes = 96;
    // Code points 1..255 of code page 850, given as first and offsets.
    pfm->sFirstChar = 1;
    pfm->sLastChar = 254;
    pfm->sDefaultChar = '?' - 1;
    pfm->sBreakChar = ' ' - 1;
    pfm->sNominalPointSize = SHORT(lf.pointSize * 10);
    pfm->sMinimumPointSize = 10;
    pfm->sMaximumPointSize = 1440;
    pfm->fsType = in->fixed ? FM_TYPE_FIXED : 0;
    pfm->fsDefn = FM_DEFN_OUTLINE;
    USHORT sel = 0;
    if (lf.face.find(" Italic") != std::string::npos) sel |= FM_SEL_ITALIC;
    if (lf.face.find(" Bold") != std::string::npos) sel |= FM_SEL_BOLD;
    if (lf.underscore) sel |= FM_SEL_UNDERSCORE;
    if (lf.strikeout) sel |= FM_SEL_STRIKEOUT;
    pfm->fsSelection = sel;
    pfm->lSubscriptXSize = pfm->lSuperscriptXSize = in->px * 2 / 3;
    pfm->lSubscriptYSize = pfm->lSuperscriptYSize = in->px * 2 / 3;
    pfm->lSubscriptYOffset = in->px / 5;
    pfm->lSuperscriptYOffset = in->px / 2;
    pfm->lUnderscoreSize = in->underlineSize;
    pfm->lUnderscorePosition = in->underlinePos;
    pfm->lStrikeoutSize = in->strikeSize;
    pfm->lStrikeoutPosition = in->strikePos;
    if (auto* ttMetrics = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(in->face, FT_SFNT_OS2))) {
        std::memcpy(&pfm->panose, ttMetrics->panose, std::min(sizeof ttMetrics->panose, sizeof pfm->panose));
        pfm->sFamilyClass = SHORT(ttMetrics->sFamilyClass);
    }
}

const char* DefaultFontName() { return "10.System Proportional"; }
const char* MonoFontName() { return "10.System Monospaced"; }

bool SelectFontByName(HPS hps, const char* pszNameSize) {
    PresSpace* ps = Lookup(hps);
    int pts = 0;
    std::string face;
    if (!ps || !ParseNameSize(pszNameSize, &pts, &face)) return false;
    // Attributes may follow the face, each after a dot: "14.Helv.Bold".
    USHORT sel = 0;
    for (size_t dot; (dot = face.rfind('.')) != std::string::npos;) {
        const char* word = face.c_str() + dot + 1;
        if (strcasecmp(word, "Bold") == 0)
            sel |= FATTR_SEL_BOLD;
        else if (strcasecmp(word, "Italic") == 0)
            sel |= FATTR_SEL_ITALIC;
        else if (strcasecmp(word, "Underscore") == 0)
            sel |= FATTR_SEL_UNDERSCORE;
        else if (strcasecmp(word, "Strikeout") == 0)
            sel |= FATTR_SEL_STRIKEOUT;
        else if (strcasecmp(word, "Outline") != 0)
            break;
        face.erase(dot);
    }
    if (face.empty()) return false;
    LogFont lf = MakeLogFont(face, sel, 0, pts);
    if (!lf.inst) return false;
    ps->defaultFont = lf;
    ps->lcid = 0;
    return true;
}

void SelectWindowFont(HPS hps, HWND hwnd) {
    char buf[FACESIZE + 16] = {};
    ULONG id = 0;
    if (hwnd && WinQueryPresParam && WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &id, sizeof buf - 1, buf, 0) > 0 &&
        SelectFontByName(hps, buf))
        return;
    SelectFontByName(hps, DefaultFontName());
}

uint32_t WindowColor(HWND hwnd, ULONG ppRgb, ULONG ppIndex, uint32_t dflt) {
    if (!hwnd || !WinQueryPresParam) return dflt;
    ULONG id = 0;
    LONG value = 0;
    if (WinQueryPresParam(hwnd, ppRgb, ppIndex, &id, sizeof value, &value, 0) < sizeof value) return dflt;
    if (id == ppIndex && ppIndex != 0) return ColorToRgb(value, false);
    return uint32_t(value) & 0xFFFFFF;
}

TextMetrics Metrics(HPS hps) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return TextMetrics{0, 0, 0, 0, 0};
    return InstanceMetrics(CurrentFont(*ps).inst);
}

}  // namespace pm::gpi

using namespace pm::gpi;

namespace {

// The families GpiQueryFonts lists, each at these sizes.
constexpr int kListedSizes[] = {8, 9, 10, 12, 14, 18, 24};

LogFont FromFattrs(PresSpace& ps, const FATTRS& fat) {
    std::string face(fat.szFacename, strnlen(fat.szFacename, FACESIZE));
    if (fat.lMaxBaselineExt > 0 || fat.lAveCharWidth > 0) {
        LogFont probe = MakeLogFont(face, fat.fsSelection, 100, 0);
        int px = fat.lMaxBaselineExt > 0
                     ? PixelsForBaselineExt(probe, face, fat.fsSelection, fat.lMaxBaselineExt, fat.lAveCharWidth)
                     : PixelsForAveWidth(probe, face, fat.fsSelection, fat.lAveCharWidth);
        return MakeLogFont(face, fat.fsSelection, px, 0);
    }
    // No size given: an outline font takes the character box, or the
    // system's default size.
    int px = FIXEDINT(ps.charBox.cy);
    return MakeLogFont(face, fat.fsSelection, px > 0 ? px : 0, 0);
}

}  // namespace

extern "C" {

LONG GpiCreateLogFont(HPS hps, const STR8* /*pName*/, LONG lLcid, const FATTRS* pfat) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pfat || lLcid < 1 || lLcid > 254) return GPI_ERROR;
    LogFont lf = FromFattrs(*ps, *pfat);
    if (!lf.inst) return GPI_ERROR;
    std::string asked(pfat->szFacename, strnlen(pfat->szFacename, FACESIZE));
    bool bold = false, italic = false;
    std::string fam = SplitStyle(asked, &bold, &italic);
    bool exact = strcasecmp(fam.c_str(), lf.family.c_str()) == 0;
    ps->logFonts[lLcid] = lf;
    return exact ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    if (lLcid == -1) {  // every logical font
        ps->logFonts.clear();
        ps->lcid = 0;
        return TRUE;
    }
    if (ps->logFonts.erase(lLcid) == 0) return FALSE;
    if (ps->lcid == lLcid) ps->lcid = 0;
    return TRUE;
}

BOOL GpiSetCharSet(HPS hps, LONG llcid) {
    PresSpace* ps = Lookup(hps);
    if (!ps) return FALSE;
    if (llcid != LCID_DEFAULT && !ps->logFonts.count(llcid)) return FALSE;
    ps->lcid = llcid;
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps) {
    PresSpace* ps = Lookup(hps);
    return ps ? ps->lcid : LCID_ERROR;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !pfmMetrics || lMetricsLength < 0) return FALSE;
    FONTMETRICS fm;
    FillMetrics(CurrentFont(*ps), &fm);
    std::memcpy(pfmMetrics, &fm, std::min<size_t>(size_t(lMetricsLength), sizeof fm));
    return TRUE;
}

LONG GpiQueryFonts(HPS hps, ULONG /*flOptions*/, PCSZ pszFacename, PLONG pcFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics) {
    if (!Lookup(hps) || !pcFonts || *pcFonts < 0 || lMetricsLength < 0) return GPI_ALTERROR;
    if (*pcFonts > 0 && !afmMetrics) return GPI_ALTERROR;
    std::vector<FONTMETRICS> all;
    LONG match = 1;
    for (const char* fam : {"Helv", "Tms Rmn", "Courier", "System Proportional", "System Monospaced"}) {
        bool wanted = !pszFacename || !*pszFacename || strcasecmp(pszFacename, fam) == 0;
        for (int pts : kListedSizes) {
            if (wanted) {
                FONTMETRICS fm;
                FillMetrics(MakeLogFont(fam, 0, 0, pts), &fm);
                fm.lMatch = match;
                all.push_back(fm);
            }
            ++match;
        }
    }
    const LONG room = *pcFonts;
    const LONG n = std::min<LONG>(room, LONG(all.size()));
    const size_t each = std::min<size_t>(size_t(lMetricsLength), sizeof(FONTMETRICS));
    for (LONG i = 0; i < n; ++i)
        std::memcpy(reinterpret_cast<char*>(afmMetrics) + size_t(i) * size_t(lMetricsLength), &all[size_t(i)], each);
    *pcFonts = n;
    return LONG(all.size()) - n;
}

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
    PresSpace* ps = Lookup(hps);
    if (!ps || !psizfxBox || psizfxBox->cx < 0 || psizfxBox->cy < 0) return FALSE;
    ps->charBox = *psizfxBox;
    // Outline fonts follow the character box: the selected logical font is
    // made again at the box's height.
    int px = FIXEDINT(psizfxBox->cy);
    if (px > 0 && ps->lcid != 0) {
        auto it = ps->logFonts.find(ps->lcid);
        if (it != ps->logFonts.end()) {
            LogFont lf = MakeLogFont(it->second.face, 0, px, 0);
            lf.family = it->second.family;
            lf.underscore = it->second.underscore;
            lf.strikeout = it->second.strikeout;
            if (lf.inst) it->second = lf;
        }
    }
    return TRUE;
}

}  // extern "C"
