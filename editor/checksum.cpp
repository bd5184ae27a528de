/* The recovery copy's checksum of the loaded file (see checksum.h). */
#include "checksum.h"

void ChecksumBegin(CHECKSUM* pck) { XXH3_64bits_reset(pck); }

void ChecksumBytes(CHECKSUM* pck, const char* pb, size_t cb) {
    if (cb > 0) XXH3_64bits_update(pck, pb, cb);
}

unsigned long long ChecksumValue(const CHECKSUM* pck) { return XXH3_64bits_digest(pck); }
