#pragma once
// Small dot-table resources for the reader's tests and fuzz corpus.

#include <cstdint>
#include <vector>

namespace familye::test {

// Version 2: table 1 (count1 sizes, one byte each) then table 0 (count0 sizes, u16 each), N levels;
// file level L holds L / 2 in table 1 and 1000 + L / 2 in table 0 at even L, 0xEE / 0xEEEE at odd L.
std::vector<uint8_t> DotV2(int count1, int count0, int levels);
// Version 3 with K sizes of u16 values: size s at level l is 100 s + l; sizes 10 (s + 1).
std::vector<uint8_t> DotV3(int k);
// Version 4 over the channel ids; channels named in shared use the first channel's data.
std::vector<uint8_t> DotV4(const std::vector<int>& ids, bool shared);
// Version 5 for the channel ids: one level table of three sizes (size i at level j: 1000 i + j,
// size codes 2 1 0 reversed), size record values 100 200 300, the first channel with a 12-bit curve
// j x 16. sectionOrder lists the section numbers written (0-5 by default).
std::vector<uint8_t> DotV5(const std::vector<int>& ids, const std::vector<int>& sectionOrder = {0, 1, 2, 3, 4, 5},
                           int columnMode = 0);

}  // namespace familye::test
