#include "cmm_misc.h"

#include <utility>

void Rc5CmmMiscCL::Add(int32_t code, const void* data) {
    if (static_cast<int>(entries_.size()) < kMaxEntries) entries_.push_back({code, data});
}

const CmOptionList* Rc5CmmMiscCL::GetList() {
    if (entries_.empty()) return nullptr;
    list_ = {static_cast<int32_t>(entries_.size()), entries_.data()};
    return &list_;
}

void Rc5CmmMiscCL::AddValue(int32_t code, int32_t value) {
    Add(code, &values_.emplace_back(value));
}

void Rc5CmmMiscCL::AddByte(int32_t code, uint8_t value) {
    Add(code, &bytes_.emplace_back(value));
}

void Rc5CmmMiscCL::AddBuffer(int32_t code, std::vector<uint8_t> bytes) {
    Add(code, buffers_.emplace_back(std::move(bytes)).data());
}

void Rc5CmmMiscCL::AddCalibFile(std::vector<uint8_t> file) {
    const std::vector<uint8_t>& kept = buffers_.emplace_back(std::move(file));
    Add(kCmOptionCalibFile, &calibFiles_.emplace_back(CmCalibFileData{kept.data(), kept.size()}));
}
