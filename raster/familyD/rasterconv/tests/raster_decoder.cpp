/*
 * Turns a stream of raster commands back into blocks of plain rows that tests can compare. One
 * loop reads a command at a time and carries the paper position, the horizontal position and the
 * sub-pass number from one to the next; each raster block is stamped with their values at that
 * moment. Lengths are checked before bytes are read, and the first thing not understood ends
 * decoding with an error. A second function works on the decoded blocks and pairs neighbouring
 * ones by colour.
 */
#include "raster_decoder.h"

namespace {

// Holds a reference, so the data must outlive the reader. The read methods do no bounds check of
// their own: callers ask Has first.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}
    bool More() const { return at_ < data_.size(); }
    // Subtracting from the size, not adding to the offset, keeps a large n from overflowing the
    // sum.
    bool Has(size_t n) const { return data_.size() - at_ >= n; }
    uint8_t U8() { return data_[at_++]; }
    // Low byte first: 0x34 0x12 gives 0x1234.
    uint16_t U16() {
        const uint16_t v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    // Bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not shift
    // into an int's sign bit. FF FF FF FF comes out as -1, a backward feed.
    int32_t I32() {
        const uint32_t v = static_cast<uint32_t>(data_[at_]) | static_cast<uint32_t>(data_[at_ + 1]) << 8 |
                           static_cast<uint32_t>(data_[at_ + 2]) << 16 | static_cast<uint32_t>(data_[at_ + 3]) << 24;
        at_ += 4;
        return static_cast<int32_t>(v);
    }
    size_t At() const { return at_; }

private:
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
};

// One row of `width` bytes, run-length coded: c < 128 is followed by c + 1 literal bytes, c >= 128 by
// one byte repeated 257 - c times.
bool ReadCodedRow(Reader& in, int32_t width, std::vector<uint8_t>* row) {
    // `row` must arrive empty, as its size counts the bytes done. For width 5, 01 AA BB FE 00
    // gives two literals and then 257 - 254 = 3 zeros.
    while (static_cast<int32_t>(row->size()) < width) {
        if (!in.Has(2)) return false;
        const uint8_t c = in.U8();
        if (c < 128) {
            if (!in.Has(c + 1u)) return false;
            for (int i = 0; i <= c; ++i) row->push_back(in.U8());
        } else {
            const uint8_t v = in.U8();
            row->insert(row->end(), 257u - c, v);
        }
    }
    // A run may go past the width; such a row is rejected here, not cut.
    return static_cast<int32_t>(row->size()) == width;
}

}  // namespace

DecodedRaster DecodeRaster(const std::vector<uint8_t>& data) {
    DecodedRaster out;
    Reader in(data);
    int32_t position = 0, x = 0, subPass = 0;
    // The result keeps the blocks decoded before the error. The offset is that of the next unread
    // byte, so it lies after the one that caused the failure.
    auto fail = [&](const std::string& what) {
        out.error = what + " at byte " + std::to_string(in.At());
        return out;
    };
    while (in.More()) {
        const uint8_t b = in.U8();
        if (b == 0x0D) {
            x = 0;
            continue;
        }
        if (b == 0x0C) continue;
        if (b != 0x1B || !in.Has(1)) return fail("unknown byte");
        const uint8_t command = in.U8();
        if (command == 'i') {
            if (!in.Has(7)) return fail("short ESC i");
            // Braced initialisers are evaluated in order, and the colour is the first of the seven
            // bytes: colour, coding, bits, then two 16-bit sizes.
            DecodedBlock block{position, subPass, x, in.U8(), 0, 0, {}};
            const uint8_t compressed = in.U8();
            block.bitsPerDot = in.U8();
            block.bytesPerRow = in.U16();
            const int32_t rows = in.U16();
            for (int32_t r = 0; r < rows; ++r) {
                std::vector<uint8_t> row;
                if (compressed) {
                    if (!ReadCodedRow(in, block.bytesPerRow, &row)) return fail("bad coded row");
                } else {
                    if (!in.Has(static_cast<size_t>(block.bytesPerRow))) return fail("short raw row");
                    for (int32_t i = 0; i < block.bytesPerRow; ++i) row.push_back(in.U8());
                }
                block.rows.push_back(std::move(row));
            }
            out.blocks.push_back(std::move(block));
            continue;
        }
        if (command != '(' || !in.Has(3)) return fail("unknown command");
        const uint8_t name = in.U8();
        const uint16_t length = in.U16();
        // One check covers the whole parameter block, so the branches below read without further
        // checks.
        if (!in.Has(length)) return fail("short parameters");
        if (name == 'v' && length == 4) {
            const int32_t feed = in.I32();
            position += feed;
            ++out.feeds;
            // Feeds of 5, 0, 0, 5 give sub-passes 0, 1, 2, 0.
            subPass = feed == 0 ? subPass + 1 : 0;
            if (feed == 0) ++out.zeroFeeds;
        } else if (name == '$' && length == 4) {
            x = in.I32();
        } else if (name == 'K' && length == 2) {
            in.U8();
            out.colourModes.push_back(in.U8());
        } else {
            if (name == 'd') ++out.setupEnds;
            // Unused parameters are still read, which leaves the reader at the next command.
            for (uint16_t i = 0; i < length; ++i) in.U8();
        }
    }
    return out;
}

// `error` is written only on failure, so the caller must pass it in empty to tell a raster without
// trigger blocks from a failed one: both return an empty list.
std::vector<std::pair<size_t, size_t>> DotSwitchPairs(const DecodedRaster& raster, uint8_t trigger,
                                                      uint8_t replacement, std::string* error) {
    std::vector<std::pair<size_t, size_t>> pairs;
    const std::vector<DecodedBlock>& blocks = raster.blocks;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].colour != trigger) continue;
        const DecodedBlock& a = blocks[i];
        const bool partnered = i + 1 < blocks.size() && blocks[i + 1].colour == replacement &&
                               blocks[i + 1].feedPosition == a.feedPosition && blocks[i + 1].subPass == a.subPass &&
                               blocks[i + 1].x == a.x && blocks[i + 1].rows.size() == a.rows.size();
        if (!partnered) {
            *error = "trigger block " + std::to_string(i) + " has no replacement block after it";
            return {};
        }
        pairs.emplace_back(i, i + 1);
    }
    return pairs;
}
