/* The checksum of a file's bytes that the recovery copy keeps, so that the
 * next start can tell whether the file changed since it was loaded: 64-bit
 * XXH3, fed piece by piece. Any cutting of the same bytes into pieces gives
 * the same checksum. */
#ifndef WEXA_CHECKSUM_H
#define WEXA_CHECKSUM_H

#include <stddef.h>

#define XXH_STATIC_LINKING_ONLY /* the state's size, so it can live on the stack */
#include <xxhash.h>

typedef XXH3_state_t CHECKSUM;

void ChecksumBegin(CHECKSUM* pck);
void ChecksumBytes(CHECKSUM* pck, const char* pb, size_t cb);
unsigned long long ChecksumValue(const CHECKSUM* pck);

#endif
