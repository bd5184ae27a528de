// Image files of BITMAP, POINTER and ICON statements: XPM (a text form that
// diffs well) and PNG, both read into a palette and one index per pixel.
#include <png.h>

#include <cctype>
#include <cstring>
#include <map>

#include "rc.h"

namespace rc {
namespace {

// Turns an image file into a palette of 0xAARRGGBB colours and one palette index per pixel, row by
// row from the top. ReadImage loads the file, judges the format by content first and name second,
// and hands over to ReadPng, where libpng decodes, or to ReadXpm, which takes the quoted strings
// of the C text as header, colours and pixel rows. Both give equal colours one entry and refuse
// more than 256, since an index is one byte. They fill the result as they go, so after a failure
// it may be half done.
bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// The quoted strings of an XPM file, in order, with comments skipped.
bool XpmStrings(const std::string& text, std::vector<std::string>* out) {
    // Text outside quotes and comments, such as the C declaration and the commas, is stepped over.
    // A comment mark inside a string stays part of it, because the string is taken whole.
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            if (e == std::string::npos) return false;
            i = e + 2;
        } else if (text[i] == '"') {
            size_t e = text.find('"', i + 1);
            if (e == std::string::npos) return false;
            out->push_back(text.substr(i + 1, e - i - 1));
            i = e + 1;
        } else {
            ++i;
        }
    }
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Colour value of an XPM colour entry: None, #RGB, #RRGGBB, #RRRRGGGGBBBB or
// one of a few basic names.
bool XpmColour(std::string v, uint32_t* argb) {
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "none") {
        *argb = 0;
        return true;
    }
    if (!v.empty() && v[0] == '#') {
        std::string h = v.substr(1);
        for (char c : h)
            if (Hex(c) < 0) return false;
        size_t n = h.size();
        if (n != 3 && n != 6 && n != 12) return false;
        // w is the number of digits per component: 1, 2 or 4. A single digit is doubled, so #f80
        // gives ff, 88, 00; of four digits the first two are kept, so #123456789abc gives 12, 56,
        // 9a.
        size_t w = n / 3;
        uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k) {
            int hi = Hex(h[k * w]);
            int lo = w == 1 ? hi : Hex(h[k * w + 1]);
            rgb = (rgb << 8) | static_cast<uint32_t>(hi * 16 + lo);
        }
        *argb = 0xFF000000u | rgb;
        return true;
    }
    // The names have no spaces because ReadXpm strips them from a value first: "dark grey" arrives
    // here as "darkgrey".
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},      {"green", 0x00FF00},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},     {"magenta", 0xFF00FF},
        {"gray", 0xBEBEBE},  {"grey", 0xBEBEBE},   {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9}};
    for (const auto& n : kNames)
        if (v == n.first) {
            *argb = 0xFF000000u | n.second;
            return true;
        }
    return false;
}

// Takes the strings strictly by position: with 2 colours and 16 rows, s[0] is the header, s[1] and
// s[2] the colours and s[3] to s[18] the rows. Strings after that are ignored.
bool ReadXpm(const std::string& path, const std::string& text, IndexedImage* out, std::string* why) {
    std::vector<std::string> s;
    if (!XpmStrings(text, &s) || s.empty()) {
        *why = "expected XPM text in " + path;
        return false;
    }
    int w = 0, h = 0, ncolors = 0, cpp = 0, xh = 0, yh = 0;
    int got = std::sscanf(s[0].c_str(), "%d %d %d %d %d %d", &w, &h, &ncolors, &cpp, &xh, &yh);
    // The limits on w and cpp keep w * cpp at 131068 or less, well inside an int. The hot spot is
    // optional and counts only when both of its numbers were read.
    if (got < 4 || w <= 0 || h <= 0 || ncolors <= 0 || cpp <= 0 || cpp > 4 || w > 0x7FFF || h > 0x7FFF) {
        *why = "expected \"width height colours chars-per-pixel\" in " + path;
        return false;
    }
    if (static_cast<size_t>(1 + ncolors + h) > s.size()) {
        *why = "XPM " + path + " has fewer colour or pixel lines than its header says";
        return false;
    }
    if (ncolors > 256) {
        *why = "more than 256 colours in " + path;
        return false;
    }
    out->cx = w;
    out->cy = h;
    // Keeps the header's count, which can be larger than the palette, since entries of equal
    // colour are merged below.
    out->declaredColours = ncolors;
    out->hasHot = got >= 6;
    out->xHot = xh;
    out->yHot = yh;
    if (out->hasHot && (xh < 0 || xh >= w || yh < 0 || yh >= h)) {
        *why = "XPM hot spot outside the image in " + path;
        return false;
    }
    // byChars leads from pixel characters to a palette index and byColour from a colour to its
    // index, so two codes of one colour share an entry.
    std::map<std::string, uint8_t> byChars;
    std::map<uint32_t, uint8_t> byColour;
    for (int i = 0; i < ncolors; ++i) {
        const std::string& line = s[1 + i];
        if (line.size() < static_cast<size_t>(cpp)) {
            *why = "bad XPM colour line in " + path;
            return false;
        }
        // Cut off by count and not at a blank, because a blank may itself be a pixel code.
        std::string chars = line.substr(0, cpp);
        // Words after the pixel characters: key value [key value]...; a
        // value may have several words ("light grey").
        std::vector<std::string> words;
        size_t p = cpp;
        while (p < line.size()) {
            while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
            size_t b = p;
            while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p]))) ++p;
            if (p > b) words.push_back(line.substr(b, p - b));
        }
        // A word equal to a key ends the value before it: "c dark grey m white" gives c = "dark
        // grey" and m = "white".
        auto isKey = [](const std::string& k) { return k == "c" || k == "m" || k == "g" || k == "g4" || k == "s"; };
        std::map<std::string, std::string> vals;
        for (size_t k = 0; k < words.size();) {
            if (!isKey(words[k])) {
                *why = "bad XPM colour line in " + path;
                return false;
            }
            std::string key = words[k++];
            std::string v;
            while (k < words.size() && !isKey(words[k])) v += (v.empty() ? "" : " ") + words[k++];
            vals[key] = v;
        }
        // The c value wins over g, and g over m; g4 and s entries are read but supply no colour.
        // With none of the three the empty string fails in XpmColour.
        std::string colour = vals.count("c")   ? vals["c"]
                             : vals.count("g") ? vals["g"]
                             : vals.count("m") ? vals["m"]
                                               : "";
        std::string nospace;
        for (char c : colour)
            if (c != ' ') nospace += c;
        uint32_t argb;
        if (!XpmColour(nospace, &argb)) {
            *why = "unknown colour \"" + colour + "\" in " + path + " (expected #RRGGBB or None)";
            return false;
        }
        auto it = byColour.find(argb);
        if (it == byColour.end()) {
            if (out->palette.size() >= 256) {
                *why = "more than 256 colours in " + path;
                return false;
            }
            // The index is the palette's size before the push, so the first colour gets 0 and the
            // 256th gets 255, the largest uint8_t.
            it = byColour.emplace(argb, static_cast<uint8_t>(out->palette.size())).first;
            out->palette.push_back(argb);
        }
        byChars[chars] = it->second;
    }
    out->index.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::string& row = s[1 + ncolors + y];
        if (row.size() < static_cast<size_t>(w * cpp)) {
            *why = "XPM pixel row " + std::to_string(y + 1) + " too short in " + path;
            return false;
        }
        for (int x = 0; x < w; ++x) {
            auto it = byChars.find(row.substr(static_cast<size_t>(x) * cpp, cpp));
            if (it == byChars.end()) {
                *why = "XPM pixel row " + std::to_string(y + 1) + " uses an undefined colour in " + path;
                return false;
            }
            out->index[static_cast<size_t>(y) * w + x] = it->second;
        }
    }
    return true;
}

bool ReadPng(const std::string& path, IndexedImage* out, std::string* why) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!IsRegularFile(path) || !png_image_begin_read_from_file(&img, path.c_str())) {
        *why = "cannot read PNG file " + path;
        return false;
    }
    // Must be set after the header is read and before the buffer is sized, because PNG_IMAGE_SIZE
    // depends on the format and libpng converts the pixels to it.
    img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: a little-endian 0xAARRGGBB
    if (img.width == 0 || img.height == 0 || img.width > 0x7FFF || img.height > 0x7FFF) {
        // Once the header has been read, leaving without the finishing call must free what libpng
        // holds for the image.
        png_image_free(&img);
        *why = "PNG size out of range in " + path;
        return false;
    }
    // At four bytes a pixel the largest size let through, 32767 by 32767, needs 4294705156 bytes,
    // just under 2^32.
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&img);
        *why = "cannot decode PNG file " + path;
        return false;
    }
    out->cx = static_cast<int>(img.width);
    out->cy = static_cast<int>(img.height);
    size_t n = static_cast<size_t>(out->cx) * out->cy;
    out->index.resize(n);
    std::map<uint32_t, uint8_t> byColour;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &px[i * 4];
        uint32_t argb = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                        static_cast<uint32_t>(p[1]) << 8 | p[0];
        // XpmColour also gives 0 for None, so both formats mark a transparent pixel alike. Partly
        // transparent pixels keep their alpha and count as colours of their own.
        if ((argb >> 24) == 0) argb = 0;  // every transparent pixel is one colour
        auto it = byColour.find(argb);
        if (it == byColour.end()) {
            if (out->palette.size() >= 256) {
                *why = "more than 256 colours in " + path;
                return false;
            }
            it = byColour.emplace(argb, static_cast<uint8_t>(out->palette.size())).first;
            out->palette.push_back(argb);
        }
        out->index[i] = it->second;
    }
    return true;
}

}  // namespace

bool ReadImage(const std::string& path, IndexedImage* out, std::string* why) {
    std::string text;
    if (!ReadFile(path, &text)) {
        *why = "cannot read image file " + path;
        return false;
    }
    // The signature is tested before the name, so a PNG file named .xpm is still read as PNG.
    // ReadPng opens the file again by its path.
    if (text.size() >= 8 && std::memcmp(text.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ReadPng(path, out, why);
    if (EndsWith(path, ".xpm") || text.find("XPM") != std::string::npos) return ReadXpm(path, text, out, why);
    *why = "expected an XPM or PNG file: " + path;
    return false;
}

}  // namespace rc
