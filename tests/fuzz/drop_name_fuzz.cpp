// Building the name of a dropped file from its folder and name strings: a
// name that fits the editor's buffers is taken whole, every other one is
// refused, and even an unchecked one never writes past the file name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor.h"
#include "state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The strings as string handles hold them: up to their first NUL.
    std::string container = in.ConsumeRandomLengthString(1000).c_str();
    std::string source = in.ConsumeRemainingBytesAsString().c_str();
    DRAGITEM item;
    memset(&item, 0, sizeof item);
    item.hstrContainerName = DrgAddStrHandle(container.c_str());
    item.hstrSourceName = DrgAddStrHandle(source.c_str());
    bool fits = container.size() < 260 && source.size() < 80;
    if (bool(DroppedNameFits(&item)) != fits) {
        fprintf(stderr, "a name of %zu + %zu bytes %s\n", container.size(), source.size(), fits ? "refused" : "taken");
        abort();
    }
    static EditorState state;
    memset(&state, 0x55, sizeof state);
    TakeDroppedName(&item, &state);
    // Unchecked, the parts are cut to their buffers; checked, they are whole.
    std::string want = container.substr(0, 259) + source.substr(0, 79);
    if (strnlen(state.szFileName, sizeof state.szFileName) == sizeof state.szFileName || want != state.szFileName) {
        fprintf(stderr, "the dropped name is not the folder followed by the name\n");
        abort();
    }
    DrgDeleteStrHandle(item.hstrContainerName);
    DrgDeleteStrHandle(item.hstrSourceName);
    return 0;
}
