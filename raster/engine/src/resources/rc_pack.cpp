// LZ77 over the 16 KB window with the adaptive code of the unpacker. The encoder keeps the same
// model as the decoder: the same counts, the same rebuild points, the same last distance and length.

#include <cstring>
#include <memory>

#include "engine/le_fields.h"
#include "engine/rc_pack.h"
#include "engine/rc_unpack.h"
#include "engine/status.h"

namespace {

// Packs bytes into a resource block that RcUnpackBlock can read back. RcPackBlock copies the
// input, reorders its table samples by channel if asked, writes a 16-byte header and appends the
// bit stream. EncodeStream finds earlier matches through hash chains and hands literals and
// matches to Encoder, which codes them with the adaptive model and sends the bits to BitWriter.
// Encoder's model and last values must change in step with RcDecode, or all later symbols are
// misread.
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 257;
constexpr uint32_t kMaxDistance = kRcWindowSize - 1;
constexpr int32_t kHashBits = 14;
constexpr int32_t kMaxChain = 128;

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
    void Write(uint32_t value, int32_t count) {
        // Highest bit first, the order in which BitReader takes them.
        for (int32_t i = count - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1u));
            if (++used_ == 8) Flush();
        }
    }
    void Finish() {
        if (used_ > 0) {
            // Moves the last bits to the top of the byte and fills up with zeros.
            current_ = static_cast<uint8_t>(current_ << (8 - used_));
            Flush();
        }
    }

private:
    void Flush() {
        out_->push_back(current_);
        current_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t>* out_;
    uint8_t current_ = 0;
    int32_t used_ = 0;
};

int32_t BitLength(uint32_t value) {
    int32_t bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

class Encoder {
public:
    explicit Encoder(std::vector<uint8_t>* out) : bits_(out) {
        model_ = std::make_unique<RcCodeModel>();
        RcResetModel(model_.get());
    }

    void Literal(uint8_t value) { Symbol(value); }

    void Match(uint32_t distance, uint32_t length) {
        const uint32_t lengthValue = length - 2;
        // Class 0 repeats the last value; otherwise the class is the bit length, and the bits
        // below the leading 1 follow. Distance 100 is class 7 with 100 - 64 = 36 in 6 bits; length
        // 10 is stored as 8, class 4 with 0 in 3 bits.
        const int32_t distanceClass = distance == lastDistance_ ? 0 : BitLength(distance);
        const int32_t lengthClass = lengthValue == lastLength_ ? 0 : BitLength(lengthValue);
        Symbol(kRcFirstMatch + distanceClass * 9 + lengthClass);
        if (distanceClass > 0) {
            bits_.Write(distance - (1u << (distanceClass - 1)), distanceClass - 1);
            lastDistance_ = distance;
        }
        if (lengthClass > 0) {
            bits_.Write(lengthValue - (1u << (lengthClass - 1)), lengthClass - 1);
            lastLength_ = lengthValue;
        }
    }

    void Finish() { bits_.Finish(); }

private:
    void Symbol(int32_t symbol) {
        // The code must be written before the symbol is counted, as counting can rebuild the code
        // table. RcDecode also counts after the lookup.
        bits_.Write(model_->codes[symbol], model_->lengths[symbol]);
        RcCountSymbol(model_.get(), symbol);
    }

    BitWriter bits_;
    std::unique_ptr<RcCodeModel> model_;
    uint32_t lastDistance_ = 1;
    uint32_t lastLength_ = 1;
};

uint32_t Hash3(const uint8_t* p) {
    // Equal triples share a bucket, but different ones can too, so the search compares the bytes.
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1u);
}

void EncodeStream(const uint8_t* data, size_t length, std::vector<uint8_t>* out) {
    Encoder encoder(out);
    std::vector<int64_t> head(size_t{1} << kHashBits, -1);
    std::vector<int64_t> previous(length, -1);
    auto insert = [&](size_t pos) {
        // A position with fewer than 3 bytes left cannot be hashed.
        if (pos + kMinMatch > length) return;
        const uint32_t h = Hash3(data + pos);
        previous[pos] = head[h];
        head[h] = static_cast<int64_t>(pos);
    };
    size_t pos = 0;
    while (pos < length) {
        uint32_t bestLength = 0;
        uint32_t bestDistance = 0;
        if (pos + kMinMatch <= length) {
            const size_t limit = length - pos < kMaxMatch ? length - pos : kMaxMatch;
            int64_t candidate = head[Hash3(data + pos)];
            for (int32_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const size_t distance = pos - static_cast<size_t>(candidate);
                // Chains run from the newest position to older ones, so the remaining candidates
                // are farther still.
                if (distance > kMaxDistance) break;
                uint32_t matched = 0;
                while (matched < limit && data[candidate + matched] == data[pos + matched]) ++matched;
                // Strictly longer, so of equal matches the nearest wins. A match may run past pos
                // into its own output: in "aaaaa" the second byte matches 4 bytes at distance 1.
                if (matched > bestLength) {
                    bestLength = matched;
                    bestDistance = static_cast<uint32_t>(distance);
                }
                candidate = previous[candidate];
            }
        }
        if (bestLength >= kMinMatch) {
            encoder.Match(bestDistance, bestLength);
            // Enters the positions inside the match too, so later matches can start there.
            for (uint32_t i = 0; i < bestLength; ++i) insert(pos + i);
            pos += bestLength;
        } else {
            encoder.Literal(data[pos]);
            insert(pos);
            ++pos;
        }
    }
    encoder.Finish();
}

}  // namespace

int32_t RcPackBlock(const uint8_t* data, size_t length, bool planar, std::vector<uint8_t>* block) {
    std::vector<uint8_t> source(data, data + length);
    if (planar) {
        RcTableSamples samples;
        if (!RcFindTableSamples(source.data(), source.size(), &samples)) return kRcBadPlanarTable;
        const size_t plane = samples.count / samples.channels;
        uint8_t* table = source.data() + samples.offset;
        const std::vector<uint8_t> interleaved(table, table + samples.count);
        for (size_t node = 0; node < plane; ++node) {
            for (size_t c = 0; c < samples.channels; ++c) {
                // With 3 channels and 4 nodes, channel 2 of node 1 moves from index 5 to 2 x 4 + 1
                // = 9.
                table[c * plane + node] = interleaved[node * samples.channels + c];
            }
        }
    }
    block->assign(16, 0);
    memcpy(block->data(), kRcSignature, sizeof kRcSignature);
    if (planar) (*block)[7] = kRcPlanarLastByte;
    HtWriteLe32(block->data() + 12, static_cast<uint32_t>(length));
    if (length > 0) EncodeStream(source.data(), source.size(), block);
    // Known only after encoding, and counted from byte 12, so it includes the unpacked length:
    // empty input gives 4. data() is fetched anew because appending may have moved the buffer.
    HtWriteLe32(block->data() + 8, static_cast<uint32_t>(block->size() - 12));
    return kHtOk;
}
