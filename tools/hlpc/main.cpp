// hlpc: compiles a help source (UTF-8) into a help file or manual of the
// PM layer's help manager.
//   hlpc SOURCE -o OUT
// A malformed source stops with status 1 and one line "file:line: what";
// no output file is left behind then.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "helpfile.h"
#include "helpsource.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::cerr << "usage: hlpc SOURCE -o OUT\n";
    return 2;
}

bool WriteAtomically(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (!a.empty() && a[0] != '-' && source.empty())
            source = a;
        else
            return Usage();
    }
    if (source.empty() || out.empty()) return Usage();
    std::error_code ec;
    fs::remove(out, ec);  // a failed run leaves no stale result behind
    pm::help::Document doc;
    pm::help::SourceError err;
    if (!pm::help::ParseSourceFile(source, &doc, &err)) {
        std::cerr << err.Text() << "\n";
        return 1;
    }
    if (!WriteAtomically(out, pm::help::Serialize(doc))) {
        std::cerr << out << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
