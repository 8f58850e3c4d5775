#pragma once
// The calibration index block (resource 991) as all its readers walk it: the signature "HL<c", a
// 16-bit version at byte 8 (1 or 2), and in version 1 a 16-bit record count at bytes 10-11 with the
// records from byte 12, each {16-bit total length, type byte, payload}, the end record (type 255)
// last. Each family reads the records' contents its own way; the framing is checked here once.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/le_fields.h"

// The block's version, 1 or 2; 0 when the block is too short, lacks the signature or has another
// version.
inline int32_t HtCalBlockVersion(const HtBytes& b) {
    if (!b.data || !b.Has(0, 10) || std::memcmp(b.data, "HL<c", 4) != 0) return 0;
    const int32_t version = b.U16(8);
    return version == 1 || version == 2 ? version : 0;
}

// One version-1 record: its type, where it starts (length at `at`, type at `at + 2`), where its
// payload starts and where it ends.
struct HtCalRecord {
    int32_t type;
    size_t at;
    size_t payload;
    size_t end;
};

enum class HtCalVisit { kNext, kStop, kRefuse };

// Walks the version-1 records, handing each record before the end record to visit (which answers
// kNext, kStop to accept the block without reading on, or kRefuse). False when visit refuses, a
// record is shorter than 3 bytes or runs past the block, a record follows the end record, or the
// count ends without one.
template <class Visit>
bool HtCalWalkRecords(const HtBytes& b, Visit&& visit) {
    if (!b.Has(10, 2)) return false;
    const int32_t records = b.U16(10);
    size_t at = 12;
    for (int32_t r = 0; r < records; ++r) {
        if (!b.Has(at, 3)) return false;
        const size_t length = b.U16(at);
        const int32_t type = b.U8(at + 2);
        if (length < 3 || !b.Has(at, length)) return false;
        if (type == 255) return r == records - 1;
        switch (visit(HtCalRecord{type, at, at + 3, at + length})) {
            case HtCalVisit::kNext:
                break;
            case HtCalVisit::kStop:
                return true;
            case HtCalVisit::kRefuse:
                return false;
        }
        at += length;
    }
    return false;
}
