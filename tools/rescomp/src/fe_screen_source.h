#pragma once
// The screen-set and packed-matrix resources of the family-E engine, from readable sources (after
// "kind screen-set" or "kind packed-matrix"):
//   screen-set:    matrices N0 N1 ...          one matrix resource number per list entry (with four or
//                                              more inks entry 0 is the fourth ink, entries 1-3 the first
//                                              three)
//                  room R                      the ink count the set is made for (default: the entries)
//   packed-matrix: size W H                    even width and height
//                  bits B                      bits per value, 1-32
//                  offset O                    the matrix's own offset (even), along y unless
//                  along-x 1                   says x
//                  row V0 V1 ...               one statement a row, W values

#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct FeScreenSetSource {
    std::vector<int32_t> matrices;
    int32_t room = -1;
};

struct FePackedMatrixSource {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 12;
    int32_t offset = 0;
    int32_t alongX = 0;
    std::vector<std::vector<int64_t>> rows;
};

bool WriteFeScreenSet(const FeScreenSetSource& source, std::vector<uint8_t>* block, std::string* error);
bool WriteFePackedMatrix(const FePackedMatrixSource& source, std::vector<uint8_t>* block, std::string* error);

Fields FeScreenSetFields(FeScreenSetSource* source);
Fields FePackedMatrixFields(FePackedMatrixSource* source);
