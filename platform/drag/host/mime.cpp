// Whether a file is a text, as the shared MIME database of the desktop says
// (through GIO, which reads it the way file managers do): the module
// libpm_mime.so, loaded the first time a dropped host file is described.
#include <gio/gio.h>
#include <stddef.h>

#include <string>

// 1 when the database takes the file `name` beginning with `data` (size
// bytes, none for a file that is empty or could not be read) for a text.
extern "C" __attribute__((visibility("default"))) int PmMimeSaysText(const char* name, const unsigned char* data,
                                                                     size_t size) {
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name, size ? data : nullptr, size, &uncertain);
    if (!type) return 0;
    gchar* mime = g_content_type_get_mime_type(type);
    std::string m = mime ? mime : type;
    bool text = m.rfind("text/", 0) == 0 || g_content_type_is_a(type, "text/plain");
    g_free(mime);
    g_free(type);
    return text ? 1 : 0;
}
