/*
 * Turns a sheet of ink coverages into one block of bytes and back, and measures the mean coverage
 * within a rectangle. SerializeSheet and ParseSheet mirror each other: a fixed header, three texts
 * with their lengths, then for each plane its code, gain and cells. A change to the layout
 * therefore has to be made in both, along with kSheetVersion. ParseSheet checks sizes before it
 * reads through Reader, and fills the caller's sheet only once the whole input has been accepted.
 */
#include "devices/printer_sim/sheet.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/atomic_file.h"

namespace devices::printer_sim {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'S', 'H', 'E', 'E', 'T', '\0'};
// The 8 bytes of magic and 16 fields of 4 bytes: version, job number, ten geometry values, cell
// size, columns, rows and plane count.
constexpr size_t kFixedHeader = 72;
constexpr uint32_t kMaxCellMicrons = 100000;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length takes two bytes, so a longer text is cut to 65535 bytes to keep the length and the
// bytes that follow in step.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    const size_t length = std::min<size_t>(text.size(), 0xFFFF);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Coverages are stored little-endian, two bytes a cell; on a little-endian host that is their memory.
void PutCells(const std::vector<uint16_t>& cells, uint8_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!cells.empty()) std::memcpy(out, cells.data(), 2 * cells.size());
    } else {
        for (uint16_t c : cells) {
            *out++ = static_cast<uint8_t>(c);
            *out++ = static_cast<uint8_t>(c >> 8);
        }
    }
}

// The caller sizes cells beforehand; that size decides how many bytes are read from in.
void TakeCells(const uint8_t* in, std::vector<uint16_t>& cells) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!cells.empty()) std::memcpy(cells.data(), in, 2 * cells.size());
    } else {
        for (uint16_t& c : cells) {
            c = static_cast<uint16_t>(in[0] | (in[1] << 8));
            in += 2;
        }
    }
}

// Bounded reads over the file's bytes.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Compares with what is left instead of adding n to the position, as that sum could wrap for a
    // huge n. The subtraction cannot wrap while reads stay within checked bounds.
    bool Has(size_t n) const { return size_ - at_ >= n; }
    // Like U16 and Take, this does not check the bounds itself: the caller must have made sure of
    // the bytes with Has or left.
    uint32_t U32() {
        uint32_t v = 0;
        // The cast comes before the shift because a byte would otherwise be promoted to int, where
        // a high bit shifted by 24 lands in the sign.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    uint16_t U16() {
        const uint16_t v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    bool Text(std::string& text) {
        if (!Has(2)) return false;
        const size_t length = U16();
        if (!Has(length)) return false;
        text.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return true;
    }
    size_t left() const { return size_ - at_; }
    // The next n bytes, which the caller has checked are there.
    const uint8_t* Take(size_t n) {
        const uint8_t* bytes = data_ + at_;
        at_ += n;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

// Returns null if no plane has the code. The pointer refers into planes and does not outlive a
// change to that vector.
const SheetPlane* Sheet::PlaneOf(uint32_t colourCode) const {
    for (const SheetPlane& plane : planes)
        if (plane.colourCode == colourCode) return &plane;
    return nullptr;
}

// A cell counts if its centre lies in the rectangle, whose left and top edges are inside and right
// and bottom edges outside, so adjoining rectangles never share a cell. With cells of 500 microns
// the centres are at 0.25, 0.75 and 1.25 mm, and a range from 0 to 1 takes the first two. A
// rectangle holding no centre gives 0.
double Sheet::MeanCoverage(uint32_t colourCode, double left, double top, double right, double bottom) const {
    const SheetPlane* plane = PlaneOf(colourCode);
    const double cell = cellMicrons / 1000.0;
    double sum = 0;
    size_t cells = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const double y = (row + 0.5) * cell;
        if (y < top || y >= bottom) continue;
        for (uint32_t column = 0; column < columns; ++column) {
            const double x = (column + 0.5) * cell;
            if (x < left || x >= right) continue;
            ++cells;
            // A missing plane counts as no ink: its cells add nothing to the sum and the mean is
            // 0.
            if (plane != nullptr)
                sum += plane->coverage[static_cast<size_t>(row) * columns + column] / 65535.0;
        }
    }
    return cells == 0 ? 0 : sum / static_cast<double>(cells);
}

std::vector<uint8_t> SerializeSheet(const Sheet& sheet) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    Put32(out, kSheetVersion);
    Put32(out, sheet.jobNumber);
    const PageGeometry& g = sheet.geometry;
    for (int32_t v : {g.hRes, g.vRes, g.rasterHRes, g.rasterVRes, g.pageWidth, g.pageLength, g.topMargin,
                      g.bottomMargin, g.startX, g.firstLine})
        Put32(out, static_cast<uint32_t>(v));
    Put32(out, sheet.cellMicrons);
    Put32(out, sheet.columns);
    Put32(out, sheet.rows);
    Put32(out, static_cast<uint32_t>(sheet.planes.size()));
    PutText(out, sheet.queueName);
    PutText(out, sheet.port);
    PutText(out, sheet.documentName);
    // A sheet of a metre square holds millions of cells a plane: size the buffer once and fill it.
    size_t total = out.size();
    // Each plane takes 8 bytes for its code and gain and two for each cell. The number of cells is
    // not stored, so every plane must hold columns times rows of them for ParseSheet to accept the
    // result.
    for (const SheetPlane& plane : sheet.planes) total += 8 + 2 * plane.coverage.size();
    out.reserve(total);
    for (const SheetPlane& plane : sheet.planes) {
        Put32(out, plane.colourCode);
        Put32(out, plane.dotGain);
        const size_t at = out.size();
        out.resize(at + 2 * plane.coverage.size());
        PutCells(plane.coverage, out.data() + at);
    }
    return out;
}

SheetResult ParseSheet(const uint8_t* data, size_t size, Sheet& sheet) {
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return SheetResult::kBadMagic;
    Reader in(data + sizeof kMagic, size - sizeof kMagic);
    // This one check covers all the U32 reads up to and including the plane count.
    if (!in.Has(kFixedHeader - sizeof kMagic)) return SheetResult::kTruncated;
    if (in.U32() != kSheetVersion) return SheetResult::kBadVersion;
    Sheet read;
    read.jobNumber = in.U32();
    PageGeometry& g = read.geometry;
    for (int32_t* v : {&g.hRes, &g.vRes, &g.rasterHRes, &g.rasterVRes, &g.pageWidth, &g.pageLength,
                       &g.topMargin, &g.bottomMargin, &g.startX, &g.firstLine})
        *v = static_cast<int32_t>(in.U32());
    read.cellMicrons = in.U32();
    read.columns = in.U32();
    read.rows = in.U32();
    const uint32_t planes = in.U32();
    // These limits come before any size is worked out from the header. The product is taken in 64
    // bits because 65536 by 65536 would wrap to 0 in 32.
    if (read.cellMicrons == 0 || read.cellMicrons > kMaxCellMicrons || planes > kMaxSheetPlanes ||
        read.columns > kMaxSheetCells || read.rows > kMaxSheetCells ||
        uint64_t{read.columns} * read.rows > kMaxSheetCells)
        return SheetResult::kMalformed;
    if (!in.Text(read.queueName) || !in.Text(read.port) || !in.Text(read.documentName))
        return SheetResult::kTruncated;
    const size_t cells = size_t{read.columns} * read.rows;
    // The rest must match exactly: 2 planes of 100 cells need 2 * (8 + 200) = 416 bytes. Fewer
    // means a truncated file, more a malformed one. The unchecked reads in the loop below rely on
    // this.
    if (in.left() != planes * (8 + 2 * cells))
        return in.left() < planes * (8 + 2 * cells) ? SheetResult::kTruncated : SheetResult::kMalformed;
    for (uint32_t p = 0; p < planes; ++p) {
        SheetPlane plane;
        plane.colourCode = in.U32();
        plane.dotGain = in.U32();
        // PlaneOf returns the first match, so a second plane with the same code could never be
        // reached and is refused.
        if (read.PlaneOf(plane.colourCode) != nullptr || plane.dotGain > kMaxDotGain)
            return SheetResult::kMalformed;
        plane.coverage.resize(cells);
        TakeCells(in.Take(2 * cells), plane.coverage);
        read.planes.push_back(std::move(plane));
    }
    sheet = std::move(read);
    return SheetResult::kOk;
}

// Any failure to read the file becomes kUnreadable, and the error number behind it is dropped.
SheetResult ReadSheet(const std::filesystem::path& path, Sheet& sheet) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(path, bytes) != 0) return SheetResult::kUnreadable;
    return ParseSheet(bytes.data(), bytes.size(), sheet);
}

}  // namespace devices::printer_sim
