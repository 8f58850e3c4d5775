#pragma once
// The colour-option list a colour object reads: {code, address of the option's data} entries. The
// list object owns every value and buffer its entries point to.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/cm_table.h"
#include "engine/halftone_library.h"

class CmmMiscSetCL {
public:
    // Adds an entry; entries beyond the list's room are dropped.
    virtual void Add(int32_t code, const void* data, size_t length) = 0;
    virtual ~CmmMiscSetCL() = default;
    // The list for the library, or null when it is empty.
    virtual const CmOptionList* GetList() = 0;
};

class Rc5CmmMiscCL final : public CmmMiscSetCL {
public:
    static constexpr int kMaxEntries = 20;

    void Add(int32_t code, const void* data, size_t length) override;
    const CmOptionList* GetList() override;

    // Options whose data the list keeps: a copy of the value or buffer is added under the code.
    void AddValue(int32_t code, int32_t value);
    void AddByte(int32_t code, uint8_t value);
    void AddBuffer(int32_t code, std::vector<uint8_t> bytes);

private:
    std::vector<CmOption> entries_;
    CmOptionList list_{};
    std::list<int32_t> values_;
    std::list<uint8_t> bytes_;
    std::list<std::vector<uint8_t>> buffers_;
};
