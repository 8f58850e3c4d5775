#pragma once
// Reading the numbered table files of the usv library and choosing the print mode from them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine.h"

namespace usv {

// A table file as its 16-bit little-endian words; every read is checked against the words there are.
class Table {
public:
    Table() = default;
    explicit Table(const uint8_t* bytes, size_t size);
    int operator[](size_t i) const;
    bool Has(size_t i) const { return i < words_.size(); }
    size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }

private:
    std::vector<int16_t> words_;
};

// Answers table reads in place of the files while set (nullopt: no such file); empty restores them.
using TableReader = std::function<std::optional<std::vector<uint8_t>>(int n)>;
void SetTableReaderForTesting(TableReader reader);

// Table n of the source, "<folder>/<1001 or high folder>/<n>.bin"; a missing file throws kBadTable.
Table LoadTable(const UsvTableSource& source, int n);
// The same, with no file giving an empty table.
Table LoadOptionalTable(const UsvTableSource& source, int n);

// A length in 1/360 inch as raster lines at vertical resolution v.
int LinesOf(int value, int v);

// Each step of the table reading, in the order usv_open calls them; each throws Failure.
void ReadVerticalParams(UsvEngine& e, const Table& t1001);
void ReadFeatureFlags(UsvEngine& e, const Table& t1014);
// The model-table row, the dot-size lists and the mode-number rule of continuous paper.
void ChoosePrintMode(UsvEngine& e, const UsvTableSource& source);
// The weave rows and phase geometry of the print mode (tables 1, 105, 106, 101, 102).
void ReadWeave(UsvEngine& e, const UsvTableSource& source);
void ReadHeadOffsets(UsvEngine& e, const Table& t107, const Table& t108);
void ReadPayload(UsvEngine& e, const Table& t109);
// The mask translation tables of every phase from table 103 or 104.
void BuildMaskTables(UsvEngine& e, const Table& masks);

// Entry points of the table-level steps on bytes, for the fuzz entry.
int DotSizeIndex(const Table& list, int number, int index, int dotSizeMode, int* value);
std::vector<int> Sequence(const Table& t, int number);

}  // namespace usv
