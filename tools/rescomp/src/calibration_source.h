#pragma once
// The two calibration resources of the engine: the calibration header (resource 991: the id grid, the
// ink entries of an ink set and the Micro selectors) and the calibration tables named by a header
// row's INK-ID, from readable sources.
//
// Calibration header (after "kind calibration-header"):
//   grid D0 D1 D2                the three grid sizes
//   axes A0 A1 A2                axis code (0, 1, 2) of each grid position
//   inputs P0 P1 P2              input position of each averaged value in the table lookup
//   inks KIND VALUES [NAME]      opens an ink record for an ink kind and ink-set name (none: any set),
//                                with one or two values an entry
//   entry INK A [B]              an entry of the open ink record: ink id and grid columns
//   micro NAME SELECTOR          a Micro name and the grid row it selects
// Calibration tables (after "kind calibration-tables"):
//   form 0|1                     0: 256-value lists, 1: lines
//   table ID                     opens a table of three components
//   list K X1 Y1 X2 Y2 ...       form 0: component K through the points (first X 0, last 255),
//                                linear between them
//   line K X0 Y0 X1 Y1           form 1: component K as a line

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct CalibrationHeaderSource {
    struct InkRecord {
        uint8_t inkKind = 0;
        std::string inkSet;  // empty: any ink set
        uint8_t valuesPerEntry = 2;
        std::vector<std::array<uint8_t, 3>> entries;  // ink id, a, b
    };
    std::string signature = "HL<c";  // bytes 0-7: 4 to 8 characters, the rest zero
    int16_t version = 1;
    std::array<uint8_t, 3> grid{};
    std::array<uint8_t, 3> axes = {2, 0, 1};
    std::array<uint8_t, 3> inputs = {0, 1, 2};
    std::vector<InkRecord> inks;
    std::vector<std::pair<std::string, uint8_t>> micro;
};

struct CalibrationTablesSource {
    struct Table {
        uint16_t id = 0;
        // Form 0: 256 outputs a component; form 1: x0, y0, x1, y1 a component.
        std::array<std::vector<uint16_t>, 3> components;
    };
    int32_t form = 0;
    std::vector<Table> tables;
};

bool WriteCalibrationHeader(const CalibrationHeaderSource& source, std::vector<uint8_t>* block,
                            std::string* error);
bool WriteCalibrationTables(const CalibrationTablesSource& source, std::vector<uint8_t>* block,
                            std::string* error);
Fields CalibrationHeaderFields(CalibrationHeaderSource* source);
Fields CalibrationTablesFields(CalibrationTablesSource* source);
