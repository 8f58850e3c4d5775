/*
 * Turns a calibration file into output levels with a fraction and uses them to map chart lines in
 * place. MakeCalibrationModifier loads a table, which goes through the header check, the curve
 * reader and the level builder, and hands it to a modifier as shared read-only data. The modifier
 * keeps the line counter itself, and the dither depends on that counter, so lines have to arrive
 * once each and in chart order.
 */
#include "familyD/front/calib_table.h"

#include <new>

#include "engine/cm_calib.h"
#include "plugin/result_codes.h"

namespace familyD {

namespace {

// Ink id of each sample position in a pixel. Curves are looked up by this id, so the file may
// store them in another order.
constexpr uint8_t kLineInkIds[8] = {1, 2, 3, 0, 4, 5, 7, 11};
constexpr int kDitherPhases = 16;
// Fewer than kMaxChannels: a file may load with more curves than this, but one at index 8 or above
// cannot be applied.
constexpr int kDitherColumns = 8;

// Thresholds 1 to 16 by phase and file channel; each column is a permutation of 1 to 16.
constexpr uint8_t kDither[kDitherPhases][kDitherColumns] = {
    {1, 5, 2, 7, 3, 16, 2, 11},    {3, 9, 11, 14, 15, 3, 15, 12},  {10, 10, 15, 10, 10, 8, 5, 13},
    {8, 8, 9, 11, 11, 7, 11, 1},   {5, 11, 14, 8, 1, 5, 8, 3},     {12, 15, 10, 1, 6, 14, 4, 9},
    {13, 4, 1, 9, 7, 2, 6, 15},    {14, 3, 12, 13, 4, 15, 16, 8},  {16, 14, 3, 6, 14, 13, 12, 10},
    {15, 16, 13, 12, 8, 12, 1, 7}, {7, 7, 16, 15, 16, 11, 14, 5},  {9, 12, 6, 5, 5, 9, 10, 14},
    {2, 2, 5, 2, 2, 10, 13, 6},    {6, 6, 8, 3, 9, 4, 3, 4},       {4, 1, 4, 4, 12, 1, 7, 2},
    {11, 13, 7, 16, 13, 6, 9, 16},
};

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int CalibTable::ReadHeader(const uint8_t* data, size_t size, uint32_t* h) const {
    // The header's 127 words must lie inside the file.
    if (data == nullptr || size < kHeaderBytes) return kRasterMissing;
    for (size_t i = 0; i < kHeaderBytes / 4; ++i) h[i] = Le32(data + 4 * i);
    if (h[2] != 0 && h[2] != 400) return kRasterMissing;
    if (h[4] != kEntries) return kRasterMissing;
    // This has to come before the size check below: with at most 16 channels, h[6] * 512 + 128
    // cannot exceed 8320 and so cannot wrap. It also bounds the curve offsets and ink ids read
    // from the header.
    if (h[6] > kMaxChannels) return kRasterMissing;
    if (h[0] < h[6] * 512 + 128) return kRasterMissing;
    if (h[5] != 12) return kRasterMissing;
    return kRasterOk;
}

int CalibTable::ReadCurves(const uint8_t* data, size_t size, const uint32_t* h) {
    const int channels = static_cast<int>(h[6]);
    for (int i = 0; i < kMaxChannels; ++i) inkIds_[i] = static_cast<int32_t>(h[9 + 2 * i]);
    std::vector<uint16_t> values(static_cast<size_t>(channels) * kEntries);
    for (int c = 0; c < channels; ++c) {
        // Every used curve lies whole inside the file.
        const uint64_t offset = h[8 + 2 * c];
        // The offset is widened to 64 bits so that adding 512 cannot wrap. In a file of 4096 bytes
        // an offset of 3584 just fits and 3585 is refused.
        if (offset + 2 * kEntries > size) return kRasterMissing;
        for (int e = 0; e < kEntries; ++e) {
            const uint8_t* p = data + offset + 2 * e;
            values[static_cast<size_t>(c) * kEntries + e] = static_cast<uint16_t>(p[0] | p[1] << 8);
        }
    }
    // Set only after the curves were read, because ApplyLine searches just this many ink ids. Zero
    // curves load without error, but then no ink is found.
    channels_ = channels;
    return BuildLut(values);
}

int CalibTable::BuildLut(const std::vector<uint16_t>& values) {
    levels_.assign(values.size(), 0.0);
    // File values are sixteenths of a level: 2056 becomes 128.5. Values may go up to 4095.9375,
    // which ApplyLine holds to 255.
    for (size_t i = 0; i < values.size(); ++i) levels_[i] = values[i] * 0.0625;
    return kRasterOk;
}

int CalibTable::Load(const uint8_t* data, size_t size) {
    try {
        uint32_t header[kHeaderBytes / 4] = {};
        const int read = ReadHeader(data, size, header);
        if (read != kRasterOk) return read;
        // A file shorter than its size field is cut; bytes after what the size field covers are
        // not part of the file.
        const size_t covered = CmCalFileCoveredBytes(data, size);
        return covered == 0 ? kRasterMissing : ReadCurves(data, covered, header);
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    } catch (...) {
        return kRasterInternal;
    }
}

int CalibTable::ApplyLine(uint8_t* line, int lineNumber, size_t size, int channels) const {
    if (channels <= 0 || channels > static_cast<int>(sizeof kLineInkIds)) return kRasterInternal;
    const size_t pixels = size / static_cast<size_t>(channels);
    // Channels are mapped one after another, so a line that ends in kRasterMissing may already
    // have its earlier channels changed. If two curves carry the same ink id, the first is used.
    for (int c = 0; c < channels; ++c) {
        int j = -1;
        for (int k = 0; k < channels_ && j < 0; ++k)
            if (inkIds_[k] == kLineInkIds[c]) j = k;
        // Without a curve for the ink, or without a dither column for the curve, the line cannot be
        // calibrated.
        if (j < 0 || j >= kDitherColumns) return kRasterMissing;
        // From the fifth channel on, samples are stored inverted, with 255 meaning no ink; they
        // are turned round for the lookup and back again when stored.
        const bool complemented = c >= 4;
        int phase = static_cast<int>((j + 3 * static_cast<int64_t>(lineNumber)) % kDitherPhases);
        for (size_t k = 0; k < pixels; ++k) {
            uint8_t& sample = line[k * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            const int v = complemented ? 255 - sample : sample;
            // Blank samples stay blank and do not advance the phase, so the thresholds run over
            // inked samples only.
            if (v == 0) continue;
            const double x = Level(j, v);
            int lo = static_cast<int>(x);
            // The fraction in sixteenths, 0 to 15. A level of 100.25 gives 4, so thresholds 1 to 4
            // print 101 and the other twelve 100, which averages 100.25 over 16 inked samples.
            const int t = static_cast<int>((x - lo) * 16 + 0.5);
            int hi = lo + 1;
            // Levels above a full sample are held to it.
            if (lo > 255) lo = 255;
            if (hi > 255) hi = 255;
            const int level = kDither[phase][j] <= t ? hi : lo;
            sample = static_cast<uint8_t>(complemented ? 255 - level : level);
            phase = (phase + 1) % kDitherPhases;
        }
    }
    return kRasterOk;
}

CDataModifyApplyClb::CDataModifyApplyClb(int width, int inBytesPerPixel, int outBytesPerPixel,
                                         std::shared_ptr<const CalibTable> table)
    : CDataModify(width, inBytesPerPixel, outBytesPerPixel, 1), table_(std::move(table)) {}

int CDataModifyApplyClb::Apply(uint8_t* line) {
    const int result = table_->ApplyLine(line, lineCounter_, GetOutLineSize(), GetInBytesPerPixel());
    // Counted even when the line failed, so the counter follows the lines passed in.
    ++lineCounter_;
    return result;
}

std::unique_ptr<joblayer::CDataModify> MakeCalibrationModifier(const std::vector<uint8_t>& file, int width) {
    auto table = std::make_shared<CalibTable>();
    const int loaded = table->Load(file.data(), file.size());
    // The code is thrown as a plain int, so a caller has to catch int.
    if (loaded != kRasterOk) throw loaded;
    return std::make_unique<CDataModifyApplyClb>(width, 8, 8, std::move(table));
}

}  // namespace familyD
