#pragma once
// Method-0 resources: the resource list, the threshold matrix in its two forms and the tone record of
// a colour table. The level tables are level-table blocks (level_table_source.h).
//
// Sources (after "kind resource-list", "kind threshold-matrix" or "kind tone-record"):
//   resource-list:     numbers N1 N2 ...          up to fifteen resource numbers; the list ends in -1
//   threshold-matrix:  form 0|1 (0 old, 1 new), size COLUMNS ROWS, range R (new form only),
//                      row T1 T2 ...              one statement a matrix row, top row first
//   tone-record:       next N                     the level-table resource the colour table names

#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct Ht0ResourceListSource {
    std::vector<int16_t> numbers;
};

struct Ht0MatrixSource {
    int32_t newForm = 1;  // 0: the old form (byte counts, range = cell count)
    int32_t columns = 0;
    int32_t rows = 0;
    uint32_t range = 0;
    std::vector<uint16_t> thresholds;  // row by row
};

struct Ht0ToneRecordSource {
    int16_t next = -1;
};

bool WriteHt0ResourceList(const Ht0ResourceListSource& source, std::vector<uint8_t>* block,
                          std::string* error);
// Checks the matrix (power-of-two columns, at least one row, every threshold given) and writes it.
bool WriteHt0Matrix(const Ht0MatrixSource& source, std::vector<uint8_t>* block, std::string* error);
// The block as the description gives it, unchecked (missing thresholds are 0).
std::vector<uint8_t> Ht0MatrixBlock(const Ht0MatrixSource& source);
std::vector<uint8_t> WriteHt0ToneRecord(const Ht0ToneRecordSource& source);

Fields Ht0ResourceListFields(Ht0ResourceListSource* source);
Fields Ht0MatrixFields(Ht0MatrixSource* source);
Fields Ht0ToneRecordFields(Ht0ToneRecordSource* source);
