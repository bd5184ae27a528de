// Host files as drag items: the split of a path into folder and name, and
// whether the file is a text, as the shared MIME database of the desktop
// says (through the module drag/host, loaded when a file is first described;
// without it only the names below count as texts).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "drag.h"
#include "modules.h"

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
    using SaysText = int (*)(const char*, const unsigned char*, size_t);
    auto says = reinterpret_cast<SaysText>(ModuleEntry("mime", "PmMimeSaysText"));
    if (!says) return false;
    std::string data = FirstBytes(path);
    return says(name.c_str(), reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 0;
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
    const bool there = stat(p.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        item.fFolder = true;
        return item;
    }
    if (item.source.empty()) return item;
    // An empty file is a text just begun, as the desktop's file managers
    // take it (the database, asked without contents, would go by the name).
    const bool empty = there && S_ISREG(st.st_mode) && st.st_size == 0;
    item.fText = HasTextSuffix(item.source) || empty || DatabaseSaysText(p, item.source);
    return item;
}

}  // namespace pm::drag
