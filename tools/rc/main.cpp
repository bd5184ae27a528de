// pmrc: compiles a resource script into a C++ file holding the raw
// resources and a static initialiser that registers them as module 0.
//   pmrc SCRIPT.rc -o OUT.cpp [--depfile OUT.d] [-I DIR]... [--pm-include DIR]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "rc.h"

#ifndef PMRC_PM_INCLUDE
#define PMRC_PM_INCLUDE ""
#endif

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::cerr << "usage: pmrc SCRIPT.rc -o OUT.cpp [--depfile OUT.d] [-I DIR]... [--pm-include DIR]\n";
    return 2;
}

// Reads every header of the PM interface, so that its constants are known.
void ReadPmHeaders(const std::string& dir, rc::Symbols& syms) {
    std::error_code ec;
    fs::path base(dir);
    if (fs::is_directory(base / "pm", ec)) base /= "pm";
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(base, ec))
        if (e.path().extension() == ".h") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) rc::ReadHeader(f, syms);
}

std::string EscapeDep(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == ' ' || c == '#') o += '\\';
        if (c == '$') o += '$';
        o += c;
    }
    return o;
}

bool WriteAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

std::string Generate(const std::string& script, const std::vector<rc::Resource>& res) {
    std::ostringstream o;
    o << "// Resources compiled by pmrc from " << script << "; do not edit.\n"
      << "#include <cstddef>\n#include <cstdint>\n\n#include \"resources.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < res.size(); ++i) {
        o << "const uint8_t kRes" << i << "[] = {";
        const auto& d = res[i].data;
        if (d.empty()) o << "0";
        for (size_t k = 0; k < d.size(); ++k) {
            if (k % 20 == 0) o << "\n   ";
            o << " " << static_cast<unsigned>(d[k]) << ",";
        }
        o << "\n};\n";
    }
    o << "\nconst pm::res::RawResource kTable[] = {\n";
    for (size_t i = 0; i < res.size(); ++i)
        o << "    {" << res[i].type << "u, " << res[i].id << "u, kRes" << i << ", " << res[i].data.size() << "u},\n";
    if (res.empty()) o << "    {0u, 0u, nullptr, 0u},\n";
    o << "};\n\n"
      << "struct Registration {\n"
      << "    Registration() { pm::res::RegisterModule(0, kTable, " << res.size() << "); }\n"
      << "};\n"
      << "const Registration kRegistration;\n\n"
      << "}  // namespace\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, out, depfile, pmInclude = PMRC_PM_INCLUDE;
    rc::Symbols syms;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* dst) {
            if (i + 1 >= argc) return false;
            *dst = argv[++i];
            return true;
        };
        if (a == "-o") {
            if (!value(&out)) return Usage();
        } else if (a == "--depfile") {
            if (!value(&depfile)) return Usage();
        } else if (a == "--pm-include") {
            if (!value(&pmInclude)) return Usage();
        } else if (a == "-I") {
            std::string d;
            if (!value(&d)) return Usage();
            syms.includeDirs.push_back(d);
        } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
            syms.includeDirs.push_back(a.substr(2));
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage();
        }
    }
    if (script.empty() || out.empty()) return Usage();

    std::vector<rc::Resource> res;
    try {
        if (!pmInclude.empty()) ReadPmHeaders(pmInclude, syms);
        res = rc::CompileScript(script, syms);
    } catch (const rc::RcError& e) {
        std::cerr << e.file << ":" << e.line << ": " << e.message << "\n";
        return 1;
    }
    if (!WriteAtomically(out, Generate(script, res))) {
        std::cerr << "pmrc: cannot write " << out << "\n";
        return 1;
    }
    if (!depfile.empty()) {
        std::string d = EscapeDep(out) + ":";
        std::vector<std::string> seen;
        for (const auto& f : syms.dependencies) {
            if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
            seen.push_back(f);
            d += " \\\n  " + EscapeDep(f);
        }
        d += "\n";
        if (!WriteAtomically(depfile, d)) {
            std::cerr << "pmrc: cannot write " << depfile << "\n";
            return 1;
        }
    }
    return 0;
}
