// Host files as drag items: the split of a path into folder and name, and
// whether the file is a text, as the shared MIME database of the desktop
// says (through GIO, which reads it the way file managers do).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "drag.h"

#include <gio/gio.h>

namespace pm::drag {
namespace {

// Names that count as texts whatever the database says: the desktop's old
// text types (a .doc here is a plain text, not a word processor's file).
bool HasTextSuffix(const std::string& name) {
    static const char* const kSuffixes[] = {".txt", ".doc", ".cmd", ".bat"};
    for (const char* suffix : kSuffixes) {
        size_t n = std::char_traits<char>::length(suffix);
        if (name.size() <= n) continue;
        bool same = true;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) same = false;
        if (same) return true;
    }
    return false;
}

// The first bytes of a regular file, for the database's content rules; a
// FIFO or device is never opened for reading here (it might block).
std::string FirstBytes(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string data;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) data.assign(buf, size_t(n));
    }
    close(fd);
    return data;
}

bool DatabaseSaysText(const std::string& path, const std::string& name) {
    std::string data = FirstBytes(path);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(
        name.c_str(), data.empty() ? nullptr : reinterpret_cast<const guchar*>(data.data()), data.size(), &uncertain);
    if (!type) return false;
    gchar* mime = g_content_type_get_mime_type(type);
    std::string m = mime ? mime : type;
    bool text = m.rfind("text/", 0) == 0 || g_content_type_is_a(type, "text/plain");
    g_free(mime);
    g_free(type);
    return text;
}

}  // namespace

HostFileItem DescribeHostFile(const std::string& path) {
    HostFileItem item;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) {
        item.source = p;
    } else {
        item.container = p.substr(0, slash + 1);
        item.source = p.substr(slash + 1);
    }
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        item.fFolder = true;
        return item;
    }
    if (item.source.empty()) return item;
    item.fText = HasTextSuffix(item.source) || DatabaseSaysText(p, item.source);
    return item;
}

}  // namespace pm::drag
