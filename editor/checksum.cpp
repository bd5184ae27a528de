/* The recovery copy's checksum of the loaded file (see checksum.h). */
#include "checksum.h"

#ifdef PM_XXH3_DISPATCH
/* The library's dispatching update runs the AVX-512, AVX2 or SSE2 form of
 * the same hash, as the processor allows: four times the portable form's
 * speed on a block the load has just read. The value is the same in every
 * form. */
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#define CHECKSUM_UPDATE XXH3_64bits_update_dispatch
#else
#define CHECKSUM_UPDATE XXH3_64bits_update
#endif

void ChecksumBegin(CHECKSUM* pck) { XXH3_64bits_reset(pck); }

void ChecksumBytes(CHECKSUM* pck, const char* pb, size_t cb) {
    if (cb > 0) CHECKSUM_UPDATE(pck, pb, cb);
}

unsigned long long ChecksumValue(const CHECKSUM* pck) { return XXH3_64bits_digest(pck); }
