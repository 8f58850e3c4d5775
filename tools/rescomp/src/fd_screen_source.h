#pragma once
// The three dot-pattern screen resources of the block-converting method 1, from readable sources
// (after "kind screen", "kind screen-phases" or "kind dot-order"):
//   screen:        version 1|2, subcell G H (4 2), cell W H, total T and shift X Y (version 2 only),
//                  order R0 R1 ...             rank of each sub-cell position (default: position order)
//                  thresholds T0 T1 ...        one statement a sub-cell, rising, N = G x H values below 4096
//   screen-phases: phase A B C D E F           one statement an ink slot: x = A x W / B + C, y = D x H / E + F
//   dot-order:     extra E0 E1 ...             extra steps per rank (N values)
//                  subcells S                  sub-cells of the screen
//                  words W1 W2 ...             the order words of one sub-cell for dot counts 1 to N + E;
//                                              sub-cells without a statement take the position order

#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct FdScreenSource {
    int32_t version = 1;
    int32_t subWidth = 4;
    int32_t subHeight = 2;
    int32_t width = 0;
    int32_t height = 0;
    int32_t total = 4080;
    int32_t xShift = 0;
    int32_t yShift = 0;
    std::vector<int32_t> order;                     // rank of each position
    std::vector<std::vector<int32_t>> thresholds;  // per sub-cell, rank order
};

struct FdPhaseSource {
    std::vector<std::vector<int32_t>> entries;  // six bytes each
};

struct FdDotOrderSource {
    std::vector<int32_t> extra;
    int32_t subcells = 0;
    std::vector<std::vector<uint32_t>> words;
};

bool WriteFdScreen(const FdScreenSource& source, std::vector<uint8_t>* block, std::string* error);
bool WriteFdPhases(const FdPhaseSource& source, std::vector<uint8_t>* block, std::string* error);
bool WriteFdDotOrder(const FdDotOrderSource& source, std::vector<uint8_t>* block, std::string* error);

Fields FdScreenFields(FdScreenSource* source);
Fields FdPhaseFields(FdPhaseSource* source);
Fields FdDotOrderFields(FdDotOrderSource* source);
