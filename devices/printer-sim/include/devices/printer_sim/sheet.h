#pragma once
// The printed sheet of one job: the dot coverage of every ink over the page in square cells small enough
// for an instrument's aperture, with the page geometry of the job and where it was printed.
//
// File format, version 2 (all numbers little-endian):
//   0  char[8] "TRSHEET\0"    magic
//   8  u32     1               version
//  12  u32     job number
//  16  i32 × 10 geometry: hRes, vRes, rasterHRes, rasterVRes, pageWidth, pageLength, topMargin,
//              bottomMargin, startX, firstLine (see PageGeometry for the units)
//  56  u32     cell size in micrometres
//  60  u32     columns, 64 u32 rows, 68 u32 plane count (at most 8)
//  72  three texts, each a u16 byte count and UTF-8 bytes: queue name, port, document name
//  then per plane: u32 colour code of the ESC i header, u32 the dot gain the printer printed that ink
//  with (in 1/10000, at most 2.0), then rows × columns u16 coverages, row by row; a coverage is the
//  cell's ink as a share of large dots on all its dot positions (a small dot counts a quarter, a
//  medium dot half), 65535 meaning a large dot everywhere. Dot gain is not in the coverages: it is how
//  far the printed dots spread beyond them (see devices/ink_model).
// The file ends right after the last plane. Version 1, without the dot gains, is no longer read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace devices::printer_sim {

struct PageGeometry {
    int32_t hRes = 0;        // dots per inch across (ESC ( U)
    int32_t vRes = 0;        // lines per inch down (ESC ( U)
    int32_t rasterHRes = 0;  // raster resolution of the last ESC ( D
    int32_t rasterVRes = 0;
    int32_t pageWidth = 0;   // 1/360 inch (ESC ( S)
    int32_t pageLength = 0;  // 1/360 inch (ESC ( S or ESC ( C)
    int32_t topMargin = 0;   // page units of ESC ( c
    int32_t bottomMargin = 0;
    int32_t startX = 0;     // first ESC ( $: the left edge of the raster, units of hRes from the paper's edge
    int32_t firstLine = 0;  // the first printed raster line, lines of vRes from the top of the page
};

// Dot gains are kept in whole ten-thousandths.
inline constexpr uint32_t kDotGainScale = 10000;
inline constexpr uint32_t kMaxDotGain = 2 * kDotGainScale;

struct SheetPlane {
    uint32_t colourCode = 0;
    std::vector<uint16_t> coverage;  // rows × columns
    uint32_t dotGain = 0;            // ten-thousandths
};

inline constexpr uint32_t kSheetVersion = 2;
// A printer prints on at most ten inks (the ten-ink models).
inline constexpr uint32_t kMaxSheetPlanes = 10;
inline constexpr uint32_t kMaxSheetCells = 1u << 24;

struct Sheet {
    uint32_t jobNumber = 0;
    PageGeometry geometry;
    uint32_t cellMicrons = 250;
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::string queueName;
    std::string port;
    std::string documentName;
    std::vector<SheetPlane> planes;

    // The plane of a colour code, or null when that ink printed nothing.
    const SheetPlane* PlaneOf(uint32_t colourCode) const;
    // Mean coverage (0 to 1) of a colour code over a rectangle in millimetres from the paper's left edge and
    // the page top; cells count when their centre lies inside. 0 for an ink that printed nothing.
    double MeanCoverage(uint32_t colourCode, double left, double top, double right, double bottom) const;
};

std::vector<uint8_t> SerializeSheet(const Sheet& sheet);

enum class SheetResult { kOk, kUnreadable, kBadMagic, kBadVersion, kTruncated, kMalformed };

// Reads a sheet file's bytes; anything but a well-formed version-2 sheet is refused and leaves `sheet`
// untouched.
SheetResult ParseSheet(const uint8_t* data, size_t size, Sheet& sheet);
SheetResult ReadSheet(const std::filesystem::path& path, Sheet& sheet);

}  // namespace devices::printer_sim
