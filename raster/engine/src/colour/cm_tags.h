#pragma once
// The tag directory of the tagged blocks: bytes 20-23 the entry count, from byte 24 entries of
// {4-character tag, 32-bit offset}; at the offset a copy of the tag, then the payload.

#include "engine/le_fields.h"

template <typename Visit>
bool CmForEachTag(const uint8_t* block, size_t length, Visit visit) {
    const HtBytes bytes{block, length};
    if (!bytes.Has(20, 4)) return false;
    const uint32_t count = bytes.U32(20);
    if (count == 0 || !bytes.Has(24, static_cast<size_t>(count) * 8)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 24 + static_cast<size_t>(i) * 8;
        visit(reinterpret_cast<const char*>(block + entry), static_cast<size_t>(bytes.U32(entry + 4)));
    }
    return true;
}
