// The cost of profile calls: a read and a write of the 108-byte settings
// entry through HINI_PROFILE (the file kept open between calls and looked
// at again before each), a program's first read of it (the file opened and
// checked, as at the editor's start), and a read on a profile file of the
// program's own, in profiles of a few and of a thousand entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pm/pm.h"
#include "profile.h"

namespace {

class Root {
public:
    explicit Root(int entries) {
        char tmpl[] = "/tmp/pmprofile-bench-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
        setenv("PM_ROOT", path_.c_str(), 1);
        // Filled through one handle, so that the file is opened once.
        std::string data(108, 'x');
        HINI hini = PrfOpenProfile(0, pm::profile::UserProfilePath().c_str());
        for (int i = 0; i < entries; ++i)
            PrfWriteProfileData(hini, "Bench", std::to_string(i).c_str(), data.data(), 108);
        PrfWriteProfileData(hini, "Wexa", "Zorquel", data.data(), 108);
        PrfCloseProfile(hini);
    }
    ~Root() {
        unsetenv("PM_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }
    const std::string& Dir() const { return path_; }

private:
    std::string path_;
};

void BM_QuerySettingsEntry(benchmark::State& state) {
    Root root(int(state.range(0)));
    BYTE ab[108];
    for (auto _ : state) {
        ULONG cb = sizeof ab;
        benchmark::DoNotOptimize(PrfQueryProfileData(HINI_PROFILE, "Wexa", "Zorquel", ab, &cb));
    }
}
BENCHMARK(BM_QuerySettingsEntry)->Arg(1)->Arg(1000);

// Two folders taken in turn: each read is the first on its profile, which
// is opened and checked as at a program's start.
void BM_QuerySettingsEntryFirstCall(benchmark::State& state) {
    Root one(int(state.range(0))), two(int(state.range(0)));
    const std::string* dirs[2] = {&one.Dir(), &two.Dir()};
    BYTE ab[108];
    int n = 0;
    for (auto _ : state) {
        setenv("PM_ROOT", dirs[n++ & 1]->c_str(), 1);
        ULONG cb = sizeof ab;
        benchmark::DoNotOptimize(PrfQueryProfileData(HINI_PROFILE, "Wexa", "Zorquel", ab, &cb));
    }
}
BENCHMARK(BM_QuerySettingsEntryFirstCall)->Arg(1)->Arg(1000);

void BM_WriteSettingsEntry(benchmark::State& state) {
    Root root(int(state.range(0)));
    BYTE ab[108] = {1};
    for (auto _ : state) benchmark::DoNotOptimize(PrfWriteProfileData(HINI_PROFILE, "Wexa", "Zorquel", ab, 108));
}
BENCHMARK(BM_WriteSettingsEntry)->Arg(1)->Arg(1000);

void BM_QueryOpenFile(benchmark::State& state) {
    Root root(0);
    HINI hini = PrfOpenProfile(0, root.File("own.prf").c_str());
    BYTE ab[108] = {1};
    PrfWriteProfileData(hini, "Wexa", "Zorquel", ab, 108);
    for (auto _ : state) {
        ULONG cb = sizeof ab;
        benchmark::DoNotOptimize(PrfQueryProfileData(hini, "Wexa", "Zorquel", ab, &cb));
    }
    PrfCloseProfile(hini);
}
BENCHMARK(BM_QueryOpenFile);

}  // namespace

BENCHMARK_MAIN();
