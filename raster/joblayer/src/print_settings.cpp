/*
 * Turns sections of a settings ini file into typed rows, finds the row that fits a print job, and
 * estimates the size of a job's output from its input TIFF. Both loaders run through Load, which
 * gets the raw integers from LoadSection and hands each row to a lambda that checks the ranges
 * before narrowing. The find functions then search the loaded rows in file order. Failures come
 * back as kRaster codes, and a failed load leaves the table empty, so a search never sees half a
 * table.
 */
#include "joblayer/print_settings.h"

#include <cmath>
#include <exception>
#include <new>

#include "joblayer/data_input.h"
#include "joblayer/ini_ctrl.h"
#include "plugin/result_codes.h"

namespace joblayer {

namespace {

// Reads Num and every TableN of a section, each at least minIntegers integers long.
int LoadSection(const std::string& file, const char* section, int minIntegers,
                std::vector<std::vector<int>>* rows) {
    rows->clear();
    if (!IsFileExist(file)) return kRasterMissing;
    CIniCtrl ini;
    std::string value;
    if (ini.GetValue(file, section, "Num", &value) != kRasterOk) return kRasterInvalid;
    // A Num that is not numeric counts as 0 and is refused like an empty table.
    const auto count = static_cast<uint16_t>(std::atoi(IsNumeric(value.c_str()) ? value.c_str() : "0"));
    if (count == 0) return kRasterInvalid;
    rows->reserve(count);
    // Keys are numbered from 1 without gaps: with Num 3, Table1, Table2 and Table3 must all exist,
    // and a Table4 is not read.
    for (int i = 1; i <= count; ++i) {
        if (ini.GetValue(file, section, "Table" + std::to_string(i), &value) != kRasterOk)
            return kRasterInvalid;
        std::vector<int> numbers;
        if (CIniCtrl::SplitIntegers(value, &numbers) != 0) return kRasterInvalid;
        // Only short rows are refused; further numbers are kept so that a fill can take optional
        // columns from them.
        if (static_cast<int>(numbers.size()) < minIntegers) return kRasterInvalid;
        rows->push_back(std::move(numbers));
    }
    return kRasterOk;
}

// Whether numbers [first, last) of a row, where present, lie in 0..max: a value its column cannot hold
// would wrap and print with another setting than the file names.
bool ColumnsHold(const std::vector<int>& numbers, size_t first, size_t last, int max) {
    // An absent column passes: for columns 10 to 13, a row of 13 integers has only 10, 11 and 12
    // tested.
    for (size_t c = first; c < last && c < numbers.size(); ++c) {
        if (numbers[c] < 0 || numbers[c] > max) return false;
    }
    return true;
}

constexpr int kU16Max = 0xFFFF;
constexpr int kU8Max = 0xFF;

// Fill returns false for a row whose numbers do not fit their columns.
template <typename Row, typename Fill>
int Load(const std::string& file, const char* section, int minIntegers, std::vector<Row>* table, Fill fill) {
    // LoadSection clears only its own raw rows, so the caller's old rows are dropped here,
    // whatever the outcome.
    table->clear();
    try {
        std::vector<std::vector<int>> rows;
        const int loaded = LoadSection(file, section, minIntegers, &rows);
        if (loaded != kRasterOk) return loaded;
        for (const std::vector<int>& numbers : rows) {
            // Value-initialised so that a column the fill leaves alone, such as modeNumber in a
            // 13-integer row, still has a defined value.
            Row row{};
            if (!fill(numbers, &row)) {
                // One bad row discards the rows already converted.
                table->clear();
                return kRasterInvalid;
            }
            table->push_back(row);
        }
        return kRasterOk;
    } catch (const std::bad_alloc&) {
        // The exception may come after some rows were added, so the table is emptied before the
        // code is returned.
        table->clear();
        return kRasterNoMemory;
    } catch (...) {
        table->clear();
        return kRasterInternal;
    }
}

}  // namespace

// The lambda reads n[0] to n[12] without a size test, so layout.minIntegers must be at least 13;
// only column 13 is optional.
int LoadPrintModes(const std::string& settingsFile, PrintModeLayout layout, std::vector<PrintModeRow>* rows) {
    return Load(settingsFile, "PrintMode", layout.minIntegers, rows,
                [](const std::vector<int>& n, PrintModeRow* row) {
                    // Columns 0-9 are 16-bit; the dot size goes out as a byte of its own, the rest are bytes.
                    if (!ColumnsHold(n, 0, 10, kU16Max) || !ColumnsHold(n, 10, 14, kU8Max)) return false;
                    // Ten values are written one after another from mediaId on, so the first ten
                    // fields of PrintModeRow must stay 16-bit, adjacent and in the file's column
                    // order.
                    uint16_t* columns = &row->mediaId;
                    for (int c = 0; c < 10; ++c) columns[c] = static_cast<uint16_t>(n[c]);
                    // The file's number was checked to be 0..255, so the stored value is 100..355
                    // and needs 16 bits: 20 becomes 120.
                    row->dotSize = static_cast<uint16_t>(n[10] + 100);
                    row->selector = static_cast<uint8_t>(n[11]);
                    row->interleaveOption = static_cast<uint8_t>(n[12]);
                    if (n.size() > 13) row->modeNumber = static_cast<uint8_t>(n[13]);
                    return true;
                });
}

int LoadPrintHeaders(const std::string& settingsFile, std::vector<PrintHeaderRow>* rows) {
    return Load(settingsFile, "PrintHeader", kPrintHeaderIntegers, rows,
                [](const std::vector<int>& n, PrintHeaderRow* row) {
                    // LoadSection has already ensured that this many integers are there; further
                    // ones are ignored.
                    if (!ColumnsHold(n, 0, kPrintHeaderIntegers, kU16Max)) return false;
                    for (int c = 0; c < kPrintHeaderIntegers; ++c) row->column[c] = static_cast<uint16_t>(n[c]);
                    return true;
                });
}

int FindPrintMode(std::span<const PrintModeRow> rows, const PRNFILE_INFO& info, PrintModeRow* chosen,
                  bool matchBiDirectional, bool matchSelector) {
    const uint8_t selector = (info.flags & kPrnFlagModeRow1) != 0 ? 1 : 0;
    // The field is not narrowed to the column's 16 bits, so 65896 does not match a column of 360.
    auto same = [](uint16_t column, int32_t field) { return static_cast<int64_t>(column) == field; };
    // The first match wins, so a kAnyBlackInk row placed before a row for one ink hides it. A
    // selector of 255 fits either flag state. Without a match, *chosen is left as it was.
    for (const PrintModeRow& row : rows) {
        if (same(row.mediaId, info.mediaId) && (row.blackInk == kAnyBlackInk || same(row.blackInk, info.blackInk)) &&
            same(row.hRes, info.hResolution) && same(row.vRes, info.vResolution) &&
            (!matchSelector || row.selector == 255 || row.selector == selector) &&
            (!matchBiDirectional || same(row.colourValue, info.biDirectional))) {
            *chosen = row;
            return kRasterOk;
        }
    }
    return kRasterInvalid;
}

int FindPrintHeader(std::span<const PrintHeaderRow> rows, const PRNFILE_INFO& info, PrintHeaderRow* chosen) {
    // Column 0 holds the media and column 1 the paper code; as above, the first match wins.
    for (const PrintHeaderRow& row : rows) {
        if (static_cast<int64_t>(row.column[0]) == info.mediaId &&
            static_cast<int64_t>(row.column[1]) == static_cast<int64_t>(info.paperCode)) {
            *chosen = row;
            return kRasterOk;
        }
    }
    return kRasterInvalid;
}

int EstimatePrintFileSize(const PRNFILE_INFO* info, float hRes, float vRes,
                          std::span<const plugin::SizeEstimateRow> rows, uint64_t* size,
                          uint16_t samplesPerPixel) {
    if (info == nullptr || size == nullptr || info->inputPath[0] == '\0') return kRasterInvalid;
    // Written as negated ranges so that NaN is refused too; the upper bound keeps the later casts
    // to uint32_t in range.
    if (!(hRes > 0 && hRes < 65536) || !(vRes > 0 && vRes < 65536)) return kRasterInvalid;
    TiffInfo tiff;
    const int read = ReadTiffInfo(info->inputPath, &tiff, samplesPerPixel);
    if (read != kRasterOk) return read;
    const auto xRes = static_cast<int64_t>(tiff.xResolution);
    const auto yRes = static_cast<int64_t>(tiff.yResolution);
    if (xRes <= 0 || yRes <= 0 || tiff.width == 0 || tiff.height == 0) return kRasterInvalid;
    const double widthInches = static_cast<double>(tiff.width) / static_cast<double>(xRes);
    const double heightInches = static_cast<double>(tiff.height) / static_cast<double>(yRes);
    // A part of a dot is dropped: 7 pixels at 720 per inch printed at 360 give 3.5, so 3 dots
    // across.
    const double across = std::trunc(widthInches * hRes);
    const double down = std::trunc(heightInches * vRes);
    const std::optional<int> percent =
        plugin::EstimatePercent(rows, static_cast<uint32_t>(hRes), static_cast<uint32_t>(vRes));
    // Without a percentage for these resolutions there is no estimate, and *size stays unwritten.
    if (!percent) return kRasterInvalid;
    *size = plugin::EstimateBytes(across * down, *percent);
    return kRasterOk;
}

}  // namespace joblayer
