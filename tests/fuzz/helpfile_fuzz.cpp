// The help file reader on any bytes: a damaged file is refused with a
// reason, never read past its end; a file it takes is a valid document
// that writes back to exactly the bytes it was read from.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "helpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pm::help::Document doc;
    std::string why;
    pm::help::LoadResult r = pm::help::Parse(bytes, &doc, &why);
    if (r != pm::help::LoadResult::Ok) {
        if (r != pm::help::LoadResult::Damaged || why.empty()) {
            fprintf(stderr, "bytes refused as %d without a reason: \"%s\"\n", int(r), why.c_str());
            abort();
        }
        return 0;
    }
    std::string bad = pm::help::Check(doc);
    if (!bad.empty()) {
        fprintf(stderr, "a document taken that is not valid: %s\n", bad.c_str());
        abort();
    }
    if (pm::help::Serialize(doc) != bytes) {
        fprintf(stderr, "a document taken that does not write back to its bytes\n");
        abort();
    }
    for (const pm::help::Panel& p : doc.panels)
        for (const pm::help::Block& b : p.blocks) (void)pm::help::PlainText(b.runs);
    return 0;
}
