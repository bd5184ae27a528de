// Code page 850 <-> Unicode conversion, used wherever the PM layer meets
// the host (drawing, the dump, typed text, the clipboard) and by tools/rc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pm::cp850 {

// Unicode code point of a code page 850 byte. Bytes below 0x20 map to
// themselves (control characters); 0x7F maps to U+007F.
char32_t ToUnicode(uint8_t b);

// Code page 850 byte for a code point, or -1 when the character has none.
int FromUnicode(char32_t cp);

// The glyph a code page 850 byte shows on screen: like ToUnicode, but the
// control range 0x01..0x1F and 0x7F give the classic display symbols.
char32_t GlyphOf(uint8_t b);

// Whole-string conversions. ToUtf8 never fails. FromUtf8 returns false when
// a character has no code page 850 byte (or the UTF-8 is malformed); such a
// character is replaced by '?', and *firstBad (if given) is its byte offset.
std::string ToUtf8(std::string_view cp850);
bool FromUtf8(std::string_view utf8, std::string* out, size_t* firstBad = nullptr);

// Decodes one UTF-8 sequence at s[i]; returns its length (1..4) and the
// code point, or 0 when the bytes there are not a valid sequence.
int DecodeUtf8(std::string_view s, size_t i, char32_t* cp);
void AppendUtf8(std::string* out, char32_t cp);

}  // namespace pm::cp850
