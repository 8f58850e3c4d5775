/*
 * Backs the callback table with the C heap and standard memory routines. The constructor fills the
 * table and publishes the client through one file-wide pointer, which Alloc and Free use because
 * they receive no context; Write and the resource callbacks find the client through their context
 * argument. Only one client should therefore exist at a time, and it must outlive every Alloc and
 * Free call.
 */
#include "test_client.h"

#include <cstdlib>
#include <cstring>

namespace {
TestClient* current = nullptr;
}

TestClient::TestClient() {
    current = this;
    callbacks = {
        Alloc, Realloc, Free,         MemCopy, MemMove,      MemSet, CountLeadingZeros, CountTrailingZeros,
        Write, this,    LoadResource, this,    FreeResource, nullptr};
}

TestClient::~TestClient() {
    for (void* block : live_) std::free(block);
    current = nullptr;
}

std::vector<uint8_t> TestClient::Written() const {
    std::vector<uint8_t> all;
    for (const auto& write : writes) all.insert(all.end(), write.begin(), write.end());
    return all;
}

void* TestClient::Alloc(uint32_t size) {
    // The counter advances on refused calls too, so failAllocAt = 2 refuses just the third call
    // and -1 refuses none by count.
    if (current->allocCalls++ == current->failAllocAt || size > current->largestAlloc) return nullptr;
    // malloc(0) may return null, which the caller would take for a failure, hence one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    current->live_.insert(block);
    return block;
}

void* TestClient::Realloc(void*, uint32_t) {
    return nullptr;  // the library never calls it
}

void TestClient::Free(void* block) {
    if (block == nullptr) return;
    current->live_.erase(block);
    std::free(block);
}

void TestClient::MemCopy(void* destination, const void* source, uint32_t count) {
    std::memcpy(destination, source, count);
}

void TestClient::MemMove(void* destination, const void* source, uint32_t count) {
    std::memmove(destination, source, count);
}

void TestClient::MemSet(void* destination, int32_t value, uint32_t count) {
    std::memset(destination, value & 0xFF, count);
}

int32_t TestClient::CountLeadingZeros(const uint8_t* data, int32_t count) {
    int32_t n = 0;
    while (n < count && data[n] == 0) ++n;
    return n;
}

int32_t TestClient::CountTrailingZeros(const uint8_t* data, int32_t count) {
    // Scans back from the end: 5, 0, 0 gives 2, and an all-zero run gives count.
    int32_t n = 0;
    while (n < count && data[count - 1 - n] == 0) ++n;
    return n;
}

bool TestClient::Write(void* context, const void* data, int32_t count, int32_t) {
    auto* client = static_cast<TestClient*>(context);
    if (client == nullptr) return false;
    // A refused write is counted but leaves no entry in writes.
    if (client->writeCalls++ == client->failWriteAt) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    client->writes.emplace_back(bytes, bytes + count);
    return true;
}

const uint8_t* TestClient::LoadResource(void* context, uint32_t number, uint32_t* size) {
    auto* client = static_cast<TestClient*>(context);
    if (client == nullptr) return nullptr;
    const auto found = client->resources.find(number);
    if (found == client->resources.end()) return nullptr;
    // A block of exactly the resource's size, so that a read past its end is caught.
    *size = static_cast<uint32_t>(found->second.size());
    // An empty resource still gets a block, so it differs from an unknown number, which returns
    // null.
    auto* block = static_cast<uint8_t*>(std::malloc(found->second.empty() ? 1 : found->second.size()));
    if (!found->second.empty()) std::memcpy(block, found->second.data(), found->second.size());
    // Resource blocks stay out of live_, so LiveBlocks does not include them.
    ++client->liveResources_;
    return block;
}

void TestClient::FreeResource(void* context, const uint8_t* block) {
    auto* client = static_cast<TestClient*>(context);
    --client->liveResources_;
    std::free(const_cast<uint8_t*>(block));
}
