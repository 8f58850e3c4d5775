/*
 * Packs two kinds of parsed source into binary blocks: a list of matrix numbers and a matrix of
 * values stored at a free bit width. Each kind has a reader set that fills its struct and a writer
 * that checks the struct as a whole and fills the block. Both writers zero the block first, so
 * bytes they do not set stay 0. They can still fail after that point, so the block counts only
 * when the result is true.
 */
#include "fe_screen_source.h"

#include "engine/le_fields.h"

namespace {

constexpr uint32_t kScreenSetSignature = 0xB82EF9FC;
constexpr uint32_t kPackedMatrixSignature = 0x472EF9CF;
constexpr size_t kPackedHeader = 32;

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

}  // namespace

bool WriteFeScreenSet(const FeScreenSetSource& s, std::vector<uint8_t>* block, std::string* error) {
    const size_t count = s.matrices.size();
    // A negative room, the default, means the number of matrices given.
    const int32_t room = s.room < 0 ? static_cast<int32_t>(count) : s.room;
    // Room goes into a single byte, hence the 255.
    if (count < 1 || count > 10 || room < static_cast<int32_t>(count) || room > 255)
        return Fail(error, "one to ten matrices, room at least their count");
    // Four matrices give 16 + 8 = 24 bytes, and that total is also the block's first field.
    block->assign(16 + 2 * count, 0);
    HtWriteLe32(block->data(), static_cast<uint32_t>(block->size()));
    HtWriteLe32(block->data() + 4, kScreenSetSignature);
    (*block)[8] = 1;
    (*block)[9] = static_cast<uint8_t>(room);
    for (size_t i = 0; i < count; ++i) {
        if (!Fits<uint16_t>(s.matrices[i], error)) return false;
        HtWriteLe16(block->data() + 16 + 2 * i, static_cast<uint16_t>(s.matrices[i]));
    }
    return true;
}

bool WriteFePackedMatrix(const FePackedMatrixSource& s, std::vector<uint8_t>* block, std::string* error) {
    if (s.width <= 0 || s.height <= 0 || s.width % 2 || s.height % 2 || s.width > 0xFFFF || s.height > 0xFFFF)
        return Fail(error, "size needs an even width and height");
    // The header splits the width into whole bytes and spare bits, so 12 is stored as 1 and 4.
    if (s.bits < 1 || s.bits > 32) return Fail(error, "bits 1-32");
    if (s.offset < 0 || s.offset > 0xFFFF || s.offset % 2) return Fail(error, "offset needs an even 16-bit value");
    if (static_cast<int32_t>(s.rows.size()) != s.height) return Fail(error, "one row statement a matrix row");
    // Widened before multiplying, since a large matrix has more bits than 32 bits can count.
    const uint64_t bits = static_cast<uint64_t>(s.width) * s.height * s.bits;
    // Rounds up to whole bytes: 2 x 2 values of 3 bits are 12 bits, so 2 bytes after the header.
    block->assign(kPackedHeader + (bits + 7) / 8, 0);
    HtWriteLe32(block->data() + 4, kPackedMatrixSignature);
    (*block)[9] = 3;  // type 3: a 16-bit offset and no per-ink table
    // The header size is stored too, so it must match where the packed bits begin.
    HtWriteLe16(block->data() + 10, kPackedHeader);
    HtWriteLe16(block->data() + 12, static_cast<uint16_t>(s.width));
    HtWriteLe16(block->data() + 14, static_cast<uint16_t>(s.height));
    (*block)[22] = static_cast<uint8_t>(s.bits / 8);
    (*block)[23] = static_cast<uint8_t>(s.bits % 8);
    HtWriteLe16(block->data() + 24, static_cast<uint16_t>(s.offset));
    (*block)[26] = s.alongX ? 1 : 0;
    // Runs over the whole matrix and is not reset per row, so rows are not padded to a byte.
    uint64_t at = 0;
    const uint64_t limit = s.bits == 32 ? 0xFFFFFFFFull : (1ull << s.bits) - 1;
    for (const auto& row : s.rows) {
        if (static_cast<int32_t>(row.size()) != s.width) return Fail(error, "a row has W values");
        for (int64_t value : row) {
            if (value < 0 || static_cast<uint64_t>(value) > limit) return Fail(error, "a value does not fit its bits");
            // Least significant bits first, each value running on from where the last one ended.
            for (int32_t b = 0; b < s.bits; ++b, ++at) {
                // Sets one bits only and relies on the zeroed block. The 12-bit values 0xABC and
                // 0xDEF become the bytes BC FA DE.
                if (static_cast<uint64_t>(value) >> b & 1) (*block)[kPackedHeader + at / 8] |= 1 << (at % 8);
            }
        }
    }
    return true;
}

Fields FeScreenSetFields(FeScreenSetSource* s) {
    Fields f;
    f.List("matrices", &s->matrices);
    f.Scalar("room", &s->room);
    return f;
}

Fields FePackedMatrixFields(FePackedMatrixSource* s) {
    Fields f;
    // Parity and the upper limit are left to the writer; this only makes the casts lossless.
    f.Custom("size", [s](const Values& v, std::string* error) {
        if (!Count(v, 2, error) || !Fits<int32_t>(v[0], error) || !Fits<int32_t>(v[1], error)) return false;
        s->width = static_cast<int32_t>(v[0]), s->height = static_cast<int32_t>(v[1]);
        return true;
    });
    f.Scalar("bits", &s->bits);
    f.Scalar("offset", &s->offset);
    f.Scalar("along-x", &s->alongX);
    // Kept at any length, because the size may be stated after the rows.
    f.Custom("row", [s](const Values& v, std::string*) {
        s->rows.push_back(v);
        return true;
    });
    return f;
}
