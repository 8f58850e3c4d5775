#pragma once
// A client of the raster-conversion library for tests: callbacks over malloc that count live blocks and
// can fail on request, resources served from memory in blocks of their exact size, and a record of
// every Write.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "rasterconv/qoma.h"

class TestClient {
public:
    TestClient();
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    QomaCallbacks callbacks{};
    std::map<uint32_t, std::vector<uint8_t>> resources;
    std::vector<std::vector<uint8_t>> writes;  // one entry per Write call
    int failAllocAt = -1;                      // the Alloc call (counted from 0) that returns null
    int failWriteAt = -1;                      // the Write call that fails
    uint32_t largestAlloc = UINT32_MAX;        // a larger Alloc returns null, as a host short of memory does
    int allocCalls = 0;
    int writeCalls = 0;

    size_t LiveBlocks() const { return live_.size(); }
    int LiveResources() const { return liveResources_; }
    std::vector<uint8_t> Written() const;

private:
    static void* Alloc(uint32_t size);
    static void* Realloc(void* block, uint32_t size);
    static void Free(void* block);
    static void MemCopy(void* destination, const void* source, uint32_t count);
    static void MemMove(void* destination, const void* source, uint32_t count);
    static void MemSet(void* destination, int32_t value, uint32_t count);
    static int32_t CountLeadingZeros(const uint8_t* data, int32_t count);
    static int32_t CountTrailingZeros(const uint8_t* data, int32_t count);
    static bool Write(void* context, const void* data, int32_t count, int32_t endFlag);
    static const uint8_t* LoadResource(void* context, uint32_t number, uint32_t* size);
    static void FreeResource(void* context, const uint8_t* block);

    std::set<void*> live_;
    int liveResources_ = 0;
};
