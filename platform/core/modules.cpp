// Loading the PM layer's modules (libpm_NAME.so beside libpm.so) on demand.
#include "modules.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "faults.h"

namespace pm {
namespace {

std::mutex g_lock;
// Handles by module name; a null handle: the load failed, and is not tried
// again.
std::map<std::string, void*> g_modules;
// Entries found, by module and entry name.
std::map<std::string, void*> g_entries;

#ifdef PM_TEST_SEAMS
// Builds with the test seams: PM_FAULT=module makes every module one that
// cannot be loaded, module:NAME only that one, so that the paths of a host
// library missing on the machine are run, not assumed.
bool ModuleFaultInjected(const char* name) {
    return test::FaultAsked("module", [name](std::string_view arg) { return arg == name; });
}
#endif

void* Load(const char* name) {
    std::string path = ModuleFolder();
    path.append("/libpm_").append(name).append(".so");
    // Local: the module's own libraries do not take part in the lookups of
    // the rest of the process.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, why ? why : path.c_str());
    }
    return h;
}

}  // namespace

const char* ModuleFolder() {
    static const std::string folder = [] {
        Dl_info info;
        std::string file;
        if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname) file = info.dli_fname;
        size_t slash = file.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
    }();
    return folder.c_str();
}

void* ModuleEntry(const char* name, const char* entry) {
#ifdef PM_TEST_SEAMS
    // Asked on every call, so that a test can take a module away and give
    // it back within one process.
    if (ModuleFaultInjected(name)) {
        fprintf(stderr, "%s: libpm_%s.so: not loaded (PM_FAULT)\n", program_invocation_short_name, name);
        return nullptr;
    }
#endif
    std::lock_guard<std::mutex> hold(g_lock);
    std::string key = std::string(name) + ":" + entry;
    if (auto e = g_entries.find(key); e != g_entries.end()) return e->second;
    auto it = g_modules.find(name);
    if (it == g_modules.end()) it = g_modules.emplace(name, Load(name)).first;
    if (!it->second) return nullptr;
    void* sym = dlsym(it->second, entry);
    if (!sym) fprintf(stderr, "%s: libpm_%s.so: no entry %s\n", program_invocation_short_name, name, entry);
    g_entries.emplace(key, sym);
    return sym;
}

}  // namespace pm
