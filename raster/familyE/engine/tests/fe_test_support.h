#pragma once
// A fresh engine memory manager, a resource folder of numbered files "Brnt<nnn>.bin" and an engine
// pool with its resource reader for each test; the test ends with nothing left allocated.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_top.h"
#include "engine/mem.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"
#include "temp_folder.h"

namespace familye::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        SetResourcePattern(folder_.path().c_str(), "Brnt%03d.bin");
        int32_t err = 0;
        pool_ = EnginePoolNew(&err);
        ASSERT_NE(pool_, nullptr);
        reader_ = EngineResourceOpen(pool_, &token_, &err);
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        if (pool_) {
            EXPECT_EQ(EngineResourceClose(reader_), 0);
            EXPECT_EQ(EnginePoolDelete(pool_), 0);
        }
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    void WriteResource(int32_t number, std::string_view bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "Brnt%03d.bin", number);
        folder_.Write(name, bytes);
    }
    void WriteResource(int32_t number, const std::vector<uint8_t>& bytes) {
        WriteResource(number, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    const std::filesystem::path& Folder() const { return folder_.path(); }

    platform::test_support::TempFolder folder_{"fe_engine"};
    int token_ = 0;
    EnginePool* pool_ = nullptr;
    EngineResource* reader_ = nullptr;
};

// Little-endian writers for building resource fixtures.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

}  // namespace familye::test
