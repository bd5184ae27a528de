// Reads a shot's PNG file; see shot.h.
#include "shot.h"

#include <png.h>

#include <cstdlib>

#include "run_wexa.h"

namespace wexatest {

bool ReadShot(const std::string& file, Shot* s) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which derives the byte count from it: at
    // three bytes a pixel a 4 by 2 image needs 24.
    img.format = PNG_FORMAT_RGB;
    s->rgb.resize(PNG_IMAGE_SIZE(img));
    // Row stride 0 packs the rows without padding, top row first, as Shot::At expects.
    if (!png_image_finish_read(&img, nullptr, s->rgb.data(), 0, nullptr)) return false;
    s->cx = int(img.width);
    s->cy = int(img.height);
    return true;
}

bool WindowRect(const std::string& dump, const std::vector<std::string>& fragments, int r[4]) {
    std::vector<std::string> lines = DumpLines(dump, fragments);
    if (lines.empty()) return false;
    // The leading blank keeps " x=" from matching inside " cx=".
    const char* keys[4] = {" x=", " y=", " cx=", " cy="};
    for (int i = 0; i < 4; ++i) {
        size_t p = lines[0].find(keys[i]);
        if (p == std::string::npos) return false;
        r[i] = std::atoi(lines[0].c_str() + p + std::string(keys[i]).size());
    }
    return true;
}

}  // namespace wexatest
