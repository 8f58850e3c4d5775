/*
 * Collects colour options as entries that hold addresses, not data. Add stores the caller's
 * pointer, so that data must outlive the list.
 */
#include "cmm_misc.h"

#include <utility>

void Rc5CmmMiscCL::Add(int32_t code, const void* data, size_t length) {
    if (static_cast<int>(entries_.size()) < kMaxEntries) entries_.push_back({code, data, length});
}

const CmOptionList* Rc5CmmMiscCL::GetList() {
    if (entries_.empty()) return nullptr;
    // Count and address are taken now; after a further Add, ask again.
    list_ = {static_cast<int32_t>(entries_.size()), entries_.data()};
    return &list_;
}

void Rc5CmmMiscCL::AddValue(int32_t code, int32_t value) {
    // std::list never moves its elements, so addresses already entered stay good.
    Add(code, &values_.emplace_back(value), sizeof(int32_t));
}

void Rc5CmmMiscCL::AddByte(int32_t code, uint8_t value) {
    Add(code, &bytes_.emplace_back(value), 1);
}

void Rc5CmmMiscCL::AddBuffer(int32_t code, std::vector<uint8_t> bytes) {
    const std::vector<uint8_t>& kept = buffers_.emplace_back(std::move(bytes));
    Add(code, kept.data(), kept.size());
}

