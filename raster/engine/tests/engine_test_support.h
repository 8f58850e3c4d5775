#pragma once
// Fixtures and block builders shared by the engine tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mem.h"

// Every test starts a fresh job of the memory manager.
class MemJobTest : public testing::Test {
protected:
    void SetUp() override { MemInit(); }
};

using Bytes = std::vector<uint8_t>;

inline Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
void Put16(Bytes& bytes, size_t at, uint32_t value);
void Put32(Bytes& bytes, size_t at, uint32_t value);

// A level-table block of the given size with the signature and kind in place.
Bytes LevelBlock(int32_t kind, size_t size);
// Kind 0: n amounts per level over `levels` levels, value of (level j, amount k) = (j + k) & 0xFF.
Bytes LevelKind0(int32_t levels, int32_t amounts);
// Kind 5 with one table of two amounts (amount numbers 2 and 0) and one entry for ink code 1 with a
// tone map v -> 3v; byte 18 is blockKind.
Bytes LevelKind5(int32_t blockKind);
// A header table from its version line on; rows and lists as given.
std::string HeaderTableText(const std::string& versionLine, const std::string& columnLine,
                            const std::vector<std::string>& rows, const std::string& lists);
// A channel table in grid form: axis sizes, channel count, samples node-interleaved 0, 1, 2, ...
Bytes GridTable(int32_t axis, int32_t channels);
