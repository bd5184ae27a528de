// Binary layout of the raw resource blocks that tools/rc writes and the
// PM layer's resource parsers read. All numbers are little-endian; texts are
// code page 850 bytes with a 16-bit length in front and no terminating zero.
// The writer and the reader share this file so that the layout has one home.
//
//   Menu:        u32 style (MS_*), u16 count, item[count]
//     item:      u16 style (MIS_*), u16 attribute (MIA_*), u16 id,
//                u32 bitmapId, text, and when style has MIS_SUBMENU:
//                u16 count, item[count]
//   Dialog:      u32 flCreateFlags, ditem (the dialog frame)
//     ditem:     text className, u32 id, i32 x, y, cx, cy, u32 style, text,
//                u16 presParamCount, { u32 id, u16 len, byte[len] }[...],
//                u16 ctlDataLen, byte[ctlDataLen], u16 childCount, ditem[...]
//   Image:       u16 cx, u16 cy, i16 xHot, i16 yHot (from the bottom left),
//                u8 bitCount (4 or 8), u8 reserved, u16 paletteCount,
//                u32 palette[paletteCount] (0xAARRGGBB),
//                u8 index[cx * cy] (top row first)
//   String:      the text's bytes, nothing else (the block size is its length)
//   Accel table: u16 count, u16 codepage (850), { u16 fs, u16 key, u16 cmd }[count]
//   Help table:  u16 count, { u16 idAppWindow, u16 idSubTable, u16 idExtPanel }[count]
//   Help subtable: u16 itemSize (words per item, 2), u16 count, u16 words[count * itemSize]
//   RC data:     free-form bytes.
//
// A dialog frame's control data is a frame creation record as the frame
// class takes it: u16 cb (10), u32 flCreateFlags, u16 hmodResources (0),
// u16 idResources (0), packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm::resfmt {

constexpr uint16_t kFrameCDataSize = 10;
constexpr uint16_t kHelpSubItemSize = 2;

// Appends little-endian values to a byte block (used by the compiler).
class Writer {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    // A text with its 16-bit length; callers keep texts below 64 KiB.
    void Text(std::string_view s) {
        U16(static_cast<uint16_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads little-endian values from a block with bounds checks: once a read
// runs past the end, ok() is false and every further read yields 0 or "".
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == n_; }
    size_t remaining() const { return ok_ ? n_ - pos_ : 0; }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return p_[pos_++];
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t lo = U16();
        uint32_t hi = U16();
        return lo | (hi << 16);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    bool Bytes(size_t n, std::vector<uint8_t>* out) {
        if (!Need(n)) return false;
        out->assign(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return true;
    }
    std::string Text() {
        uint16_t len = U16();
        if (!Need(len)) return {};
        std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
        pos_ += len;
        return s;
    }

private:
    bool Need(size_t k) {
        if (!ok_ || n_ - pos_ < k) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace pm::resfmt
