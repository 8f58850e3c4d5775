// Unpacking of packed resource blocks and reordering of channel-planar tables.

#include <cstring>

#include "engine/le_fields.h"
#include "engine/rc_unpack.h"
#include "engine/status.h"

namespace {

// Unpacks resource blocks into a buffer owned by an RcUnpacker and passes blocks without the
// signature through unchanged. RcUnpackBlock checks the header lengths, grows the buffer if
// needed, runs RcDecode and, for a planar block, puts the channels back side by side. RcDecode
// reads symbols through BitReader and rebuilds matches from a ring window, updating the model
// after each symbol just as the packer does. Output pointers lead into the buffer or the caller's
// block, so the next unpacking or RcUnpackerDelete can make them stale.
constexpr size_t kStreamStart = 12;
constexpr size_t kPackedHeader = 16;
// One stream bit decodes to at most one match of 257 bytes: a larger unpacked length is forged.
constexpr uint64_t kMaxBytesPerBit = 257;

// Bits most significant first; bytes past the stream read as 0.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length, size_t start)
        : data_(data), length_(length), next_(start) {}

    uint32_t Peek(int32_t count) {
        Fill(count);
        // Leaves the bits in place, so RcDecode can look at 12 bits and then skip only the length
        // of the code found.
        return static_cast<uint32_t>(held_ >> (heldBits_ - count)) & ((1u << count) - 1u);
    }
    // count must not exceed the bits already held, which a Peek of at least that many ensures.
    void Skip(int32_t count) { heldBits_ -= count; }
    // More bits were taken than the stream holds: the stream was cut short.
    bool Overrun() const { return 8 * next_ - static_cast<size_t>(heldBits_) > 8 * length_; }
    uint32_t Read(int32_t count) {
        if (count == 0) return 0;
        const uint32_t value = Peek(count);
        Skip(count);
        return value;
    }

private:
    void Fill(int32_t count) {
        while (heldBits_ < count) {
            // Zeros past the end let a short last code still be peeked at full width; Overrun
            // tells whether such bits were really taken.
            const uint8_t byte = next_ < length_ ? data_[next_] : 0;
            ++next_;
            held_ = (held_ << 8 | byte) & 0xFFFFFFFFull;
            heldBits_ += 8;
        }
    }

    const uint8_t* data_;
    size_t length_;
    size_t next_;
    uint64_t held_ = 0;
    int32_t heldBits_ = 0;
};

// A distance or length class: 0 reuses the last value, c >= 1 gives 2^(c-1) plus c-1 further bits.
uint32_t ReadClassValue(BitReader& bits, int32_t valueClass, uint32_t& last) {
    if (valueClass == 0) return last;
    // Class 7 with further bits 36 gives 64 + 36 = 100. last is the caller's variable, so the
    // value is there for the next class 0.
    last = (1u << (valueClass - 1)) + bits.Read(valueClass - 1);
    return last;
}

void ReleaseBuffer(RcUnpacker* unpacker, int32_t* status) {
    if (unpacker->bufferHandle == MemHandle{}) return;
    // The first error is kept, and memory that cannot be unlocked is not freed. The fields are
    // cleared in either case, so capacity 0 makes the next non-empty unpacking allocate anew.
    if (MemUnLock(unpacker->bufferHandle) != kHtOk) {
        if (*status == kHtOk) *status = kHtUnlockFailed;
    } else if (MemFree(unpacker->bufferHandle) != kHtOk) {
        if (*status == kHtOk) *status = kHtFreeFailed;
    }
    unpacker->bufferHandle = MemHandle{};
    unpacker->buffer = nullptr;
    unpacker->capacity = 0;
}

}  // namespace

int32_t RcUnpackerNew(RcUnpacker** out) {
    if (!out) return kHtAllocFailed;
    *out = nullptr;
    const MemHandle handle = MemAlloc(static_cast<int32_t>(sizeof(RcUnpacker)), 1);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* unpacker = static_cast<RcUnpacker*>(MemLock(handle));
    if (!unpacker) {
        MemFree(handle);
        return kHtLockFailed;
    }
    // The object stays locked for its whole life and carries its own handle, which
    // RcUnpackerDelete needs to release it.
    unpacker->self = handle;
    *out = unpacker;
    return kHtOk;
}

int32_t RcUnpackerDelete(RcUnpacker* unpacker) {
    if (!unpacker) return kHtFreeFailed;
    int32_t status = kHtOk;
    ReleaseBuffer(unpacker, &status);
    // Copied out first, because the object lies in the memory that is about to be unlocked and
    // freed.
    const MemHandle self = unpacker->self;
    if (MemUnLock(self) != kHtOk) return status != kHtOk ? status : kHtUnlockFailed;
    const int32_t freed = MemFree(self);
    return status != kHtOk ? status : freed;
}

bool RcPutByte(RcUnpacker* unpacker, uint8_t value) {
    if (unpacker->outputPos >= unpacker->outputEnd) return false;
    *unpacker->outputPos++ = value;
    return true;
}

bool RcDecode(const uint8_t* stream, size_t streamLength, uint8_t* output, uint32_t capacity,
              RcUnpacker* unpacker, uint32_t* written) {
    *written = 0;
    // A distance reaching back before the first output byte then reads 0 rather than bytes of an
    // earlier block.
    memset(unpacker->window, 0, sizeof unpacker->window);
    unpacker->outputPos = output;
    unpacker->outputEnd = output + capacity;
    if (streamLength < 4) return false;
    // The first 4 stream bytes are the unpacked length, the same field RcPackedLengths reads at
    // block + 12. The bits follow at byte 4.
    uint32_t remaining = HtReadLe32(stream);
    if (remaining == 0) return true;

    RcCodeModel& model = unpacker->model;
    RcResetModel(&model);
    BitReader bits(stream, streamLength, 4);
    uint32_t lastDistance = 1;
    uint32_t lastLength = 1;
    uint32_t h = 0;
    bool failed = false;
    while (remaining > 0 && !failed) {
        const int32_t symbol = model.lookup[bits.Peek(kRcCodeBits)];
        bits.Skip(model.lengths[symbol]);
        // Checked before the symbol is used, so padding zeros are not taken for data.
        if (bits.Overrun()) return false;
        RcCountSymbol(&model, symbol);
        // The length alone ends the stream, so an end code while bytes are still due is an error.
        if (symbol == kRcEndCode) return false;
        if (symbol < kRcEndCode) {
            if (!RcPutByte(unpacker, static_cast<uint8_t>(symbol))) return false;
            unpacker->window[h] = static_cast<uint8_t>(symbol);
            h = (h + 1) % kRcWindowSize;
            --remaining;
            continue;
        }
        // The distance bits come before the length bits in the stream, so these two reads must
        // keep their order.
        const uint32_t distance = ReadClassValue(bits, (symbol - kRcFirstMatch) / 9, lastDistance);
        const uint32_t length = ReadClassValue(bits, (symbol - kRcFirstMatch) % 9, lastLength) + 2;
        if (bits.Overrun()) return false;
        // A match reaching past the announced length is cut off there.
        const uint32_t copy = length < remaining ? length : remaining;
        // Adding the window size keeps the unsigned sum from wrapping: with a 16384-byte window, h
        // = 2 and distance 5 give 16381.
        uint32_t from = (h + kRcWindowSize - distance % kRcWindowSize) % kRcWindowSize;
        uint32_t copied = 0;
        for (; copied < copy; ++copied) {
            // Copied byte by byte because source and target may overlap: distance 1 repeats the
            // last byte, each step reading what the one before wrote.
            const uint8_t value = unpacker->window[from];
            if (!RcPutByte(unpacker, value)) {
                failed = true;
                break;
            }
            unpacker->window[h] = value;
            h = (h + 1) % kRcWindowSize;
            from = (from + 1) % kRcWindowSize;
        }
        remaining -= copied;
    }
    *written = static_cast<uint32_t>(unpacker->outputPos - output);
    return !failed;
}

bool RcPackedLengths(const uint8_t* block, size_t length, size_t* streamLength, uint32_t* unpackedLength) {
    if (length < kPackedHeader) return false;
    const uint32_t packedLength = HtReadLe32(block + 8);
    *unpackedLength = HtReadLe32(block + 12);
    // The stream is what the packed length names and the block holds.
    *streamLength = packedLength < length - kStreamStart ? packedLength : length - kStreamStart;
    // The 4 length bytes carry no codes. A stream of 104 bytes has 800 bits and so allows at most
    // 205600 unpacked bytes.
    const uint64_t streamBits = *streamLength >= 4 ? 8ull * (*streamLength - 4) : 0;
    // The INT32_MAX limit keeps the length valid for the int32_t size given to MemAlloc.
    return *unpackedLength <= static_cast<uint32_t>(INT32_MAX) && *unpackedLength <= kMaxBytesPerBit * streamBits;
}

int32_t RcUnpackBlock(RcUnpacker* unpacker, const uint8_t* block, size_t length, const uint8_t** out,
                      size_t* outLength) {
    if (!unpacker || !block || !out || !outLength) return kRcUndecodable;
    // The eighth byte differs between plain and planar blocks, so only 7 bytes are compared at
    // once.
    const bool signature = length >= sizeof kRcSignature && memcmp(block, kRcSignature, 7) == 0 &&
                           (block[7] == kRcSignature[7] || block[7] == kRcPlanarLastByte);
    if (!signature) {
        unpacker->packed = 0;
        *out = block;
        *outLength = length;
        return kHtOk;
    }
    size_t streamLength = 0;
    uint32_t unpackedLength = 0;
    if (!RcPackedLengths(block, length, &streamLength, &unpackedLength)) return kRcUndecodable;

    // A buffer that is large enough is used again. Otherwise the old one is released before the
    // new one is requested, and its contents are not kept.
    if (unpackedLength > unpacker->capacity) {
        int32_t status = kHtOk;
        ReleaseBuffer(unpacker, &status);
        if (status != kHtOk) return status;
        uint8_t* buffer = nullptr;
        const MemHandle handle = MemAlloc(static_cast<int32_t>(unpackedLength), 0);
        if (handle == MemHandle{}) return kHtAllocFailed;
        buffer = static_cast<uint8_t*>(MemLock(handle));
        if (!buffer) {
            MemFree(handle);
            return kHtLockFailed;
        }
        unpacker->bufferHandle = handle;
        unpacker->buffer = buffer;
        unpacker->capacity = unpackedLength;
    }

    uint32_t written = 0;
    // The capacity may exceed this block's length after a larger block, so the written count is
    // compared as well.
    if (!RcDecode(block + kStreamStart, streamLength, unpacker->buffer, unpacker->capacity, unpacker,
                  &written) ||
        written != unpackedLength) {
        return kRcUndecodable;
    }
    if (block[7] == kRcPlanarLastByte) {
        const int32_t status = RcInterleaveChannels(unpacker->buffer, unpackedLength);
        if (status != kHtOk) return status;
    }
    // Set only on success. An empty block may have no buffer yet, in which case the output points
    // to the block itself with length 0.
    unpacker->packed = 1;
    unpacker->unpackedLength = unpackedLength;
    *out = unpacker->buffer ? unpacker->buffer : block;
    *outLength = unpackedLength;
    return kHtOk;
}

// Finds the sample array of a table in either of two layouts; *samples is written only on success.
// Unused axes stay 1 and do not change the product.
bool RcFindTableSamples(const uint8_t* block, size_t length, RcTableSamples* samples, bool fourAxes) {
    const HtBytes bytes{block, length};
    if (!bytes.Has(0, 16) || block[0] != 'O' || block[1] != 'X') return false;
    size_t axes[4] = {1, 1, 1, 1};
    size_t channels = 0;
    size_t offset = 0;
    const bool gridForm = (block[14] == ' ' || block[14] == '2') && block[15] >= '1' && block[15] <= '3';
    if (gridForm) {
        if (!bytes.Has(72, 4)) return false;
        for (int i = 0; i < 3; ++i) axes[i] = block[72 + i];
        channels = block[75];
        offset = 76;
    } else {
        if (!bytes.Has(15, 2) || block[15] != '5' || block[16] != '5') return false;
        size_t lut = 0;
        bool found = false;
        // Looks in 4-byte steps for the name "clut", which is followed by the 32-bit offset of the
        // table.
        for (size_t p = 16; bytes.Has(p, 8); p += 4) {
            if (memcmp(block + p, "clut", 4) == 0) {
                lut = bytes.U32(p + 4);
                found = true;
                break;
            }
        }
        if (!found || !bytes.Has(lut, 10) || memcmp(block + lut, "clut", 4) != 0) return false;
        const int axisCount = fourAxes ? block[lut + 4] : 3;
        if (axisCount != 3 && axisCount != 4) return false;
        // The check of 10 bytes above covers three axis sizes; a fourth needs byte 10 as well.
        if (!bytes.Has(lut, 7 + axisCount)) return false;
        channels = block[lut + 5];
        for (int i = 0; i < axisCount; ++i) axes[i] = block[lut + 7 + i];
        offset = lut + 7 + axisCount + channels;
        if (axisCount == 4) offset += axes[3];
    }
    // One byte per step of each axis precedes the samples. In the grid form, axes of 17 with 4
    // channels give offset 76 + 51 = 127 and 4913 x 4 = 19652 samples.
    offset += axes[0] + axes[1] + axes[2];
    const size_t count = axes[0] * axes[1] * axes[2] * axes[3] * channels;
    // Zero channels are refused because callers divide by the channel count.
    if (channels == 0 || count % channels != 0 || !bytes.Has(offset, count)) return false;
    *samples = RcTableSamples{offset, count, channels};
    return true;
}

int32_t RcInterleaveChannels(uint8_t* block, size_t length) {
    RcTableSamples samples;
    if (!block || !RcFindTableSamples(block, length, &samples)) return kRcBadPlanarTable;
    if (samples.count == 0) return kHtOk;
    const MemHandle handle = MemAlloc(static_cast<int32_t>(samples.count), 0);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* planar = static_cast<uint8_t*>(MemLock(handle));
    if (!planar) {
        MemFree(handle);
        return kHtLockFailed;
    }
    uint8_t* table = block + samples.offset;
    // The samples are rewritten in place, so they are read from a copy; otherwise early writes
    // would destroy planes not yet read. This undoes the reordering in RcPackBlock.
    memcpy(planar, table, samples.count);
    const size_t plane = samples.count / samples.channels;
    for (size_t node = 0; node < plane; ++node) {
        for (size_t c = 0; c < samples.channels; ++c)
            table[node * samples.channels + c] = planar[c * plane + node];
    }
    // The samples are already in order here, but a failed unlock or free is still reported as an
    // error.
    if (MemUnLock(handle) != kHtOk) return kHtUnlockFailed;
    return MemFree(handle) != kHtOk ? kHtFreeFailed : kHtOk;
}
