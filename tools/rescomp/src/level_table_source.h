#pragma once
// Level-table blocks from a readable text source.
//
// Source: one statement a line, '#' starts a comment.
//   form headerless|0|2|3|4      the block form
//   levels 256|512               level count of the stored tables (forms 0, 2, 3, 4)
//   bits 8|16                    value width (forms 3 and 4; per table for form 2)
//   shift S, maximum-form 0|1    maximum level of forms 3 and 4
//   table                        starts the next table (form 2: table 0 is black, table 1 every other ink)
//   amounts N                    amounts per level of the current table
//   totals T1 ... TN             totals of the current table
//   at L A1 ... AN               the amounts at level L; levels between two "at" lines are interpolated
//   entry INK TABLE              form 4: an ink code and the table it uses
//   weights W1 W2 W3             form 4 as a dot table: the dot-size weights x 10 (tables follow them)
//   columns S M L                form 4: which of the current table's three amounts are present (1)
// The "at" levels of a table must start at 0 and end at the last level.

#include <cstdint>
#include <string>
#include <vector>

struct LevelTableSource {
    struct Table {
        int32_t amounts = 0;
        int32_t bits = 8;
        std::vector<int32_t> totals;
        std::vector<std::vector<int32_t>> points;  // {level, amount 1, ..., amount n}
        std::vector<int32_t> columns;              // form 4: presence flag of each amount
    };
    std::string form;
    int32_t levels = 256;
    int32_t bits = 8;
    int32_t shift = 0;
    int32_t maximumForm = 0;
    std::vector<Table> tables;
    std::vector<std::pair<int32_t, int32_t>> entries;  // {ink code, table}
    std::vector<int32_t> weights;                      // form 4: the dot-size weights, when given
};

// false with a message naming the line when the source is malformed.
bool ParseLevelTableSource(const std::string& text, LevelTableSource* source, std::string* error);
bool WriteLevelTableBlock(const LevelTableSource& source, std::vector<uint8_t>* block, std::string* error);
