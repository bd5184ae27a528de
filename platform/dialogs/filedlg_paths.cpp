// The file dialog's host-file-system side (see filedlg_paths.h).
#include "dialogs/filedlg_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace pm::filedlg {
namespace {

// Turns text typed into a file dialog into a folder plus a pattern or a name, and lists folders
// from the host. Parse builds on Normalise and Join, which work on the text alone and do not
// consult the disk, so ".." after a symbolic link removes the link's name instead of going to the
// parent of its target. List reads the directory and filters files through Match, which leaves all
// but the match-all patterns to MatchAt. No state is kept between calls.
bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Only ASCII letters are folded; the bytes of a UTF-8 umlaut pass unchanged, so its two cases stay
// different.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        unsigned char x = Fold((unsigned char)a[i]), y = Fold((unsigned char)b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Names equal but for case still get a fixed order ("A" before "a"), so the listing does not
    // depend on the order readdir gave.
    return a < b;
}

bool MatchAt(const std::string& p, size_t i, const std::string& s, size_t j) {
    while (i < p.size()) {
        if (p[i] == '*') {
            while (i < p.size() && p[i] == '*') i++;
            if (i == p.size()) return true;
            // Tries each start for the rest of the pattern: "*.txt" on "a.txt" fails at k = 0 and
            // succeeds at k = 1. "?" takes one byte, not one UTF-8 character.
            for (size_t k = j; k <= s.size(); k++)
                if (MatchAt(p, i, s, k)) return true;
            return false;
        }
        if (j >= s.size()) return false;
        if (p[i] != '?' && Fold((unsigned char)p[i]) != Fold((unsigned char)s[j])) return false;
        i++;
        j++;
    }
    return j == s.size();
}

}  // namespace

std::string Normalise(const std::string& absolute) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= absolute.size()) {
        size_t j = absolute.find('/', i);
        if (j == std::string::npos) j = absolute.size();
        std::string c = absolute.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return Normalise(name);
    return Normalise(folder + "/" + name);
}

std::string Parent(const std::string& folder) { return Normalise(folder + "/.."); }

Request Parse(const std::string& text, const std::string& base, const std::string& home) {
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    size_t lead = 0;
    while (lead < t.size() && (t[lead] == ' ' || t[lead] == '\t')) lead++;
    t.erase(0, lead);
    // Without the added slash the last component of the home path would be split off below as a
    // file name.
    if (t == "~")
        t = home + "/";  // the home folder itself
    else if (t.rfind("~/", 0) == 0)
        t = home + t.substr(1);

    Request r;
    if (t.empty()) {
        r.folder = Normalise(base);
        return r;
    }
    bool fFolderOnly = t.back() == '/';
    size_t slash = t.find_last_of('/');
    std::string dirPart = slash == std::string::npos ? std::string() : t.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? t : t.substr(slash + 1);
    std::string folder = dirPart.empty() ? base : (dirPart[0] == '/' ? dirPart : base + "/" + dirPart);
    r.folder = Normalise(folder);
    if (fFolderOnly) return r;
    if (last == "." || last == "..") {
        r.folder = Join(r.folder, last);
        return r;
    }
    if (HasWildcard(last))
        r.pattern = last;
    else
        r.name = last;
    return r;
}

bool Match(const std::string& pattern, const std::string& name) {
    // An empty pattern must be caught here, since MatchAt would let it match only an empty name.
    if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
    return MatchAt(pattern, 0, name, 0);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool List(const std::string& folder, const std::string& pattern, Listing* out) {
    out->folders.clear();
    out->files.clear();
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Links and unknown entry types are looked at through stat, so that
        // a link to a folder lists as a folder; the others need no call.
        bool fFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) fFolder = IsFolder(Join(folder, n));
        if (fFolder)
            out->folders.push_back(n);
        else if (Match(pattern, n))
            out->files.push_back(n);
    }
    closedir(d);
    std::sort(out->folders.begin(), out->folders.end(), LessNoCase);
    std::sort(out->files.begin(), out->files.end(), LessNoCase);
    // Added after the sort, so it stays first even before names such as "!a".
    if (folder != "/") out->folders.insert(out->folders.begin(), "..");
    return true;
}

}  // namespace pm::filedlg
