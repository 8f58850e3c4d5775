#pragma once
// The colour resource of the family-E engine's pipeline B, from a readable source (after
// "kind colour-tags"): a tag directory at byte 20 and one chunk per tag.
//   encoding T G        table and grey-table encodings ("encd")
//   gamma V             the table's gamma divisor ("gama"), omitted when 0
//   dot-gain P1 P2      the colour-table construction's dot-gain pair ("cdbg")
//   inks I0 I1 ...      one ink id per output channel of the 3-input table ("clut")
//   axis A0 A1 ...      the node positions of every axis, rising, the last 255
//   node V0 V1 ...      one statement a node (axis 1 outermost, axis 3 fastest), one value an ink

#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct FeColourSource {
    int32_t tableEncoding = 0;
    int32_t greyEncoding = 1;
    int32_t gamma = 0;
    int32_t dotGain[2] = {100, 100};
    std::vector<int32_t> inks;
    std::vector<int32_t> axis;
    std::vector<std::vector<int64_t>> nodes;
};

bool WriteFeColour(const FeColourSource& source, std::vector<uint8_t>* block, std::string* error);
Fields FeColourFields(FeColourSource* source);
