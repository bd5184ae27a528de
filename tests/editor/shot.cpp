// Reads a shot's PNG file; see shot.h.
#include "shot.h"

#include <png.h>

namespace wexatest {

bool ReadShot(const std::string& file, Shot* s) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    s->rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, s->rgb.data(), 0, nullptr)) return false;
    s->cx = int(img.width);
    s->cy = int(img.height);
    return true;
}

}  // namespace wexatest
