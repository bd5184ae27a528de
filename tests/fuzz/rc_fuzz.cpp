// The resource compiler on a script from the input: any script may be
// refused with an error naming a line, but none may crash it, leak or hit
// undefined behaviour. The script is compiled as the build compiles the
// programs' scripts: the PM headers' constants known, the resources folder
// (and the tests' resource folder) on the include path and the resources'
// images beside the script.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
    rc::Symbols pm;  // the PM headers' #defines, read once
    std::string script;
    Setup() {
        std::vector<std::string> headers;
        for (const auto& e : fs::directory_iterator(fs::path(PMRC_PM_INCLUDE) / "pm"))
            if (e.path().extension() == ".h") headers.push_back(e.path().string());
        std::sort(headers.begin(), headers.end());
        for (const auto& h : headers) rc::ReadHeader(h, pm);
        std::string base = fs::exists("/dev/shm") ? "/dev/shm/pmrc-fuzz-XXXXXX" : "/tmp/pmrc-fuzz-XXXXXX";
        if (!mkdtemp(base.data())) abort();
        fs::create_directory_symlink(fs::path(RC_RESOURCES_DIR) / "img", fs::path(base) / "img");
        script = base + "/input.rc";
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(fs::path(script).parent_path(), ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    {
        std::ofstream out(setup.script, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out.flush()) abort();
    }
    rc::Symbols syms;
    syms.macros = setup.pm.macros;
    syms.includeDirs.push_back(RC_RESOURCES_DIR);
    syms.includeDirs.push_back(RC_TEST_DATA_DIR);
    try {
        std::vector<rc::Resource> res = rc::CompileScript(setup.script, syms);
        for (const rc::Resource& r : res)
            if (r.type == 0) {
                fprintf(stderr, "a resource without a type, id %u\n", r.id);
                abort();
            }
    } catch (const rc::RcError& e) {
        // A refusal must say where and why.
        if (e.file.empty() || e.message.empty()) {
            fprintf(stderr, "a refusal without its place or reason: %s:%d: %s\n", e.file.c_str(), e.line,
                    e.message.c_str());
            abort();
        }
    }
    return 0;
}
