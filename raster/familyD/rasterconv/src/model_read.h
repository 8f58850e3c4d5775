#pragma once
// What the model loaders of both generations share: the bounded resource block, the counted array
// reads and the weave resource's common tail (plane list, row offsets and the kept entries).

#include <cstddef>
#include <cstdint>

#include "rasterconv/alloc.h"
#include "rasterconv/model.h"
#include "sv_cursor.h"

namespace qoma_model {

// Allocation of the model's arrays with the running byte count that Model_MemorySize reports.
class ModelAllocator {
public:
    ModelAllocator(QomaModel* model, uint32_t* total) : callbacks_(model->callbacks), total_(total) {}

    template <typename T>
    T* Array(size_t count) {
        T* block = QomaAllocArray<T>(callbacks_, count);
        if (block != nullptr) *total_ += static_cast<uint32_t>(count * sizeof(T));
        return block;
    }

private:
    const QomaCallbacks* callbacks_;
    uint32_t* total_;
};

// A resource obtained through LoadResource and released on every path.
class LoadedResource {
public:
    LoadedResource(const QomaCallbacks* callbacks, uint32_t number) : callbacks_(callbacks) {
        block_ = callbacks->LoadResource(callbacks->ResourceContext, number, &size_);
        if (block_ == nullptr) size_ = 0;
    }
    ~LoadedResource() {
        if (block_ != nullptr) callbacks_->FreeResource(callbacks_->ResourceContext, block_);
    }
    LoadedResource(const LoadedResource&) = delete;
    LoadedResource& operator=(const LoadedResource&) = delete;

    bool Loaded() const { return block_ != nullptr; }
    // A cursor at the first byte after the common header, or a failed one when the header does not
    // carry the generation's format and one of its versions.
    SvCursor Body(QomaGeneration generation, uint16_t* version) const;

private:
    const QomaCallbacks* callbacks_;
    const uint8_t* block_ = nullptr;
    uint32_t size_ = 0;
};

// Reads `count` u16 values into a new array; `bad` when the block is short, `noMemory` when Alloc fails.
template <typename T>
int32_t ReadU16Array(SvCursor& in, ModelAllocator& alloc, size_t count, T** out, int32_t bad,
                     int32_t noMemory) {
    if (count == 0) return kQomaOk;
    if (!in.Has(2ull * count)) return bad;
    *out = alloc.Array<T>(count);
    if (*out == nullptr) return noMemory;
    for (size_t i = 0; i < count; ++i) (*out)[i] = static_cast<T>(in.U16());
    return kQomaOk;
}

template <typename T>
int32_t ReadU8Array(SvCursor& in, ModelAllocator& alloc, size_t count, T** out, int32_t bad,
                    int32_t noMemory) {
    if (count == 0) return kQomaOk;
    if (!in.Has(count)) return bad;
    *out = alloc.Array<T>(count);
    if (*out == nullptr) return noMemory;
    for (size_t i = 0; i < count; ++i) (*out)[i] = static_cast<T>(in.U8());
    return kQomaOk;
}

int32_t ReadU32Array(SvCursor& in, ModelAllocator& alloc, size_t count, uint32_t** out, int32_t bad,
                     int32_t noMemory);

#define QOMA_TRY(expression)                        \
    do {                                            \
        const int32_t qomaCode_ = (expression);     \
        if (qomaCode_ != kQomaOk) return qomaCode_; \
    } while (0)

// How a weave resource lays out its section heads.
struct SectionLayout {
    QomaGeneration generation;
    uint16_t version;
};

// From the weave plane list to the last kept entry: the part both generations share. `entryCount`
// is the resource's entry count; the slots are renumbered to the kept entries.
int32_t LoadWeaveTail(SvCursor& in, ModelAllocator& alloc, QomaModel* model, uint16_t entryCount,
                      SectionLayout layout);

// The weave head's fields that both generations keep in place: resolutions to the skip window (up
// to offset 136), and from the dot-size byte to the first head rows.
struct WeaveCounts {
    bool remapPresent = false;
    uint16_t entryCount = 0;
};
void ReadWeaveStart(SvCursor& in, QomaModel* model, int variant);
void ReadWeaveCommandPart(SvCursor& in, QomaModel* model, int variant, WeaveCounts* counts);

// Optional blocks both generations read alike (each reads nothing when its flag is clear, except the
// switching codes, which the caller reads only when switching is enabled).
int32_t ReadStagger(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head);
int32_t ReadSwitchingCodes(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head);
int32_t ReadPlaneCodesAndFeedScaling(SvCursor& in, ModelAllocator& alloc, QomaModel* model);
int32_t ReadRemap(SvCursor& in, ModelAllocator& alloc, QomaModel* model, bool present);

// The checks of the fixed part both generations make once it is read.
int32_t CheckWeaveHead(QomaModel* model, uint16_t entryCount);

// Generation E's weave resource after its common header.
int32_t ReadWeaveE(SvCursor& in, ModelAllocator& alloc, QomaModel* model, int variant, uint16_t version);

}  // namespace qoma_model
