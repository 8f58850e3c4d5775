// Reading the threshold-matrix resource into the state: header check, size, kept values and the
// per-channel start offsets, then the samples in row-pair interleaved order.

#include "engine/ht1_method.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Turns a threshold-matrix block into the 16-bit samples and header words that the state keeps.
// Ht1LoadMatrix checks the header, finds the start list for the ink count, fills matrixHeader,
// then sizes a buffer and has Ht1ReadMatrixSamples fill it. state->inkCount must be set
// beforehand, because it decides both which header types are accepted and where the list lies. The
// samples live in the caller's buffer and the state merely points into it.
constexpr uint8_t kSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};

struct MatrixHeader {
    int32_t type;
    int32_t sampleOffset;
    int32_t columns;
    int32_t rows;
    int32_t sampleWidth;
    int32_t orderByte;  // byte 23
    int32_t straight;   // type 1, byte 25 = 1
};

int32_t CheckHeader(const HtBytes& bytes, int32_t inkCount, MatrixHeader* header) {
    if (!bytes.Has(0, 27)) return kHtBadData;
    for (int32_t i = 0; i < 4; ++i) {
        if (bytes.U8(4 + i) != kSignature[i]) return kHtBadData;
    }
    if (bytes.U8(8) != 3) return kHtBadData;
    header->type = bytes.U8(9);
    // Type 1 has no start list for eight inks, so the pair is refused here as well as by the -1
    // from StartListOffset.
    if (header->type == 1 && inkCount == 8) return kHtBadData;
    if (header->type == 2 && bytes.U8(25) != 0) return kHtBadData;
    if (header->type != 1 && header->type != 2) return kHtBadData;
    header->sampleOffset = bytes.U16(10);
    header->columns = bytes.U16(12);
    header->rows = bytes.U16(14);
    header->sampleWidth = bytes.U8(22);
    header->orderByte = bytes.U8(23);
    header->straight = header->type == 1 && bytes.U8(25) == 1;
    return kHtOk;
}

// Byte offset of the start-offset list for the ink count, -1 when the header type has none.
int32_t StartListOffset(int32_t type, int32_t inkCount) {
    // A list takes four bytes per ink and the lists lie end to end: for type 2, four inks use
    // bytes 32 to 47, six use 48 to 71 and seven use 72 to 99.
    static const int32_t kType2[4] = {32, 48, 72, 100};
    static const int32_t kType1[3] = {31, 47, 71};
    const int32_t index = inkCount == 4 ? 0 : inkCount == 6 ? 1 : inkCount == 7 ? 2 : inkCount == 8 ? 3 : -1;
    if (index < 0) return -1;
    if (type == 2) return kType2[index];
    return index < 3 ? kType1[index] : -1;
}

bool PowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

int32_t Ht1LoadMatrix(Ht1State* state, HtBuffer* samples, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, block ? length : 0};
    MatrixHeader header{};
    if (int32_t status = CheckHeader(bytes, state->inkCount, &header)) return status;

    const int32_t list = StartListOffset(header.type, state->inkCount);
    if (list < 0 || !bytes.Has(static_cast<size_t>(list), 4 * static_cast<size_t>(state->inkCount))) {
        return kHtBadData;
    }
    // The kernels wrap sample offsets with a mask and step through row pairs.
    if (!PowerOfTwo(header.columns) || !PowerOfTwo(header.rows) || header.rows < 2) return kHtBadData;
    int32_t* h = state->matrixHeader;
    h[0] = header.columns;
    h[1] = header.rows;
    h[2] = bytes.U8(26);
    h[3] = 0;
    h[4] = bytes.U8(header.type == 2 ? 24 : 25);
    for (int32_t c = 0; c < 8; ++c) {
        const bool present = c < state->inkCount;
        // Offsets are signed, so a stored 0xFFFF becomes -1; slots past the ink count are 0.
        h[5 + 2 * c] = present ? static_cast<int16_t>(bytes.U16(list + 4 * c)) : 0;
        h[6 + 2 * c] = present ? static_cast<int16_t>(bytes.U16(list + 4 * c + 2)) : 0;
    }

    const size_t count = static_cast<size_t>(header.columns) * header.rows;
    if (header.straight && (header.orderByte != 0 || header.sampleWidth != 2)) return kHtBadData;
    if (!header.straight && header.sampleWidth != 2) return kHtBadData;
    // A straight block carries two samples beyond the matrix itself; an interleaved one does not,
    // and has its first pair repeated there instead.
    const size_t stored = header.straight ? count + 2 : count;
    if (!bytes.Has(static_cast<size_t>(header.sampleOffset), 2 * stored)) return kHtBadData;
    if (int32_t status = HtAllocBuffer(samples, static_cast<int32_t>(2 * (count + 2)), 0)) return status;
    auto* out = static_cast<int16_t*>(samples->address);
    Ht1ReadMatrixSamples(block + header.sampleOffset, header.columns, header.rows, header.straight, out);
    state->matrix = out;
    return kHtOk;
}

// No length is checked here: the input must hold columns * rows samples, two more when straight,
// and out needs room for two extra in both cases. Interleaving needs an even row count, or the
// last row would spread past the end.
void Ht1ReadMatrixSamples(const uint8_t* in, int32_t columns, int32_t rows, bool straight, int16_t* out) {
    const size_t count = static_cast<size_t>(columns) * rows;
    if (straight) {
        for (size_t i = 0; i < count + 2; ++i) out[i] = static_cast<int16_t>(HtReadLe16(in + 2 * i));
        return;
    }
    // Row 2k to the even places and row 2k + 1 to the odd places of the same stretch.
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            // With four columns, row 1 column 2 is read from sample 6 and written to place 5,
            // between columns 2 and 3 of row 0 at places 4 and 6.
            const size_t to = static_cast<size_t>((row & ~1) * columns + 2 * column + (row & 1));
            const size_t from = static_cast<size_t>(row) * columns + column;
            out[to] = static_cast<int16_t>(HtReadLe16(in + 2 * from));
        }
    }
    out[count] = out[0];
    out[count + 1] = out[1];
}
