#pragma once
// The fixed places and sizes of the SV resource layouts, shared by the loader and the writer. Fields
// between them follow one another without gaps in the order both read and write them.

#include <cstdint>

inline constexpr uint16_t kSvFormat = 2;       // generation D
inline constexpr uint16_t kSvFormatE = 4;      // generation E
inline constexpr uint32_t kSvHeaderSize = 16;  // format, version, 12 bytes not read

// Model definition.
inline constexpr uint32_t kSvModelFixedSize = 55;  // up to the plane-position list
inline constexpr uint32_t kSvModeRecordSize = 5;   // mode number, weave resource number

// Weave resource: five-entry arrays, one entry per variant.
inline constexpr uint32_t kSvWeaveFirstPrintableRows = 24;
inline constexpr uint32_t kSvWeaveBottomRows = 44;
inline constexpr uint32_t kSvWeaveVariantRecords = 64;
inline constexpr uint32_t kSvWeaveVariantRecordSize = 12;
inline constexpr uint32_t kSvWeaveSkipWindow = 124;
inline constexpr uint32_t kSvWeavePlanFlags = 136;  // version 2; the head fields follow it
inline constexpr uint32_t kSvModeTableBytes = 255;
inline constexpr uint32_t kSvSlotsPerVariant = 4;

// Weave entry and section headers.
inline constexpr uint32_t kSvEntryHeaderSize = 18;
inline constexpr uint32_t SvSectionHeaderSize(uint16_t version) {
    return version == 2 ? 24 : 22;
}

// Generation E: the weave head after the plan flags, and the section head.
inline constexpr uint32_t kSvWeaveMaskSetCountE = 150;
inline constexpr uint32_t kSvWeaveDotSwitchFlagE = 165;  // version 1; version 0 has no such byte
inline constexpr uint32_t kSvSectionHeaderSizeE = 26;
