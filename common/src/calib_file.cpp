/*
 * Converts calibration data between its structs and the byte layout of a calibration file: header,
 * info block, measured patch values, then one table per channel. The encode and decode functions
 * move fields one by one in file order, so each pair must list the same fields in the same
 * sequence. Around them, PrepareCalibInfoForWriting and ApplyCalibReadingRules translate the info
 * block between the form used in memory (local dates, one state) and the stored form (UTC dates
 * from a certain version on, the state split over two fields).
 */
#include "common/calib_file.h"

#include "common/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

void WriteDate(LeWriter& w, const CalibDateTime& date) {
    for (uint16_t field : {date.year, date.month, date.day, date.hour, date.minute, date.second})
        w.U16(field);
}

CalibDateTime ReadDate(LeReader& r) {
    CalibDateTime date;
    date.year = r.U16();
    date.month = r.U16();
    date.day = r.U16();
    date.hour = r.U16();
    date.minute = r.U16();
    date.second = r.U16();
    return date;
}

}  // namespace

CALIB_LUT_HEADER BuildCalibHeader(int32_t patchCount, int32_t channelCount, const int32_t* inkCodes) {
    // The clamped count also bounds the loop below, which indexes both the header's tables and
    // inkCodes; inkCodes needs at least that many entries unless it is null, in which case the ink
    // ids are 0.
    const int32_t channels = std::clamp(channelCount, 0, kCalibMaxTables);
    CALIB_LUT_HEADER header{};
    header.totalSize = CalibFileSize(patchCount, channels);
    header.kind = 400;
    header.entries = kCalibTableEntries;
    header.bits = 12;
    header.channelCount = static_cast<uint32_t>(channels);
    for (int32_t i = 0; i < channels; ++i) {
        // Table i starts where a file with only i tables would end, so the tables lie back to back
        // after the patch values.
        header.tables[i].offset = CalibFileSize(patchCount, i);
        header.tables[i].inkId = inkCodes != nullptr ? static_cast<uint32_t>(inkCodes[i]) : 0;
    }
    return header;
}

void EncodeCalibHeader(const CALIB_LUT_HEADER& header, uint8_t out[kCalibHeaderSize]) {
    LeWriter w(out);
    for (uint32_t field : {header.totalSize, header.reserved0, header.kind, header.reserved1, header.entries,
                           header.bits, header.channelCount, header.reserved2})
        w.U32(field);
    for (const CALIB_TABLE_REF& table : header.tables) {
        w.U32(table.offset);
        w.U32(table.inkId);
    }
}

CALIB_LUT_HEADER DecodeCalibHeader(const uint8_t in[kCalibHeaderSize]) {
    LeReader r(in);
    CALIB_LUT_HEADER header;
    header.totalSize = r.U32();
    header.reserved0 = r.U32();
    header.kind = r.U32();
    header.reserved1 = r.U32();
    header.entries = r.U32();
    header.bits = r.U32();
    header.channelCount = r.U32();
    header.reserved2 = r.U32();
    for (CALIB_TABLE_REF& table : header.tables) {
        table.offset = r.U32();
        table.inkId = r.U32();
    }
    return header;
}

// ApplyCalibReadingRules clears part of this layout by byte position, so moving a field here also
// changes what it clears for old versions.
void EncodeCalibInfo(const CALIB_INFO& info, uint8_t out[kCalibInfoSize]) {
    LeWriter w(out);
    w.U16(info.version);
    w.Bytes(info.driverName, sizeof info.driverName);
    w.Bytes(info.serial, sizeof info.serial);
    w.I16(info.state);
    w.I32(info.applied);
    w.Bytes(info.deviceName, sizeof info.deviceName);
    WriteDate(w, info.printDate);
    WriteDate(w, info.calibDate);
    w.I32(info.calibIndexId);
    w.I16(info.temperature);
    w.I16(info.humidity);
    w.Bytes(info.comment, sizeof info.comment);
    w.I16(info.reserved);
    w.I32(info.patchCount);
    w.I16(info.filter);
    w.I16(info.extendedState);
    w.U16(info.precisionScore);
    WriteDate(w, info.precisionPrintDate);
    WriteDate(w, info.precisionDate);
    w.Bytes(info.reserved2, sizeof info.reserved2);
}

CALIB_INFO DecodeCalibInfo(const uint8_t in[kCalibInfoSize]) {
    LeReader r(in);
    CALIB_INFO info;
    info.version = r.U16();
    r.Text(info.driverName);
    r.Text(info.serial);
    info.state = r.I16();
    info.applied = r.I32();
    r.Text(info.deviceName);
    info.printDate = ReadDate(r);
    info.calibDate = ReadDate(r);
    info.calibIndexId = r.I32();
    info.temperature = r.I16();
    info.humidity = r.I16();
    r.Text(info.comment);
    info.reserved = r.I16();
    info.patchCount = r.I32();
    info.filter = r.I16();
    info.extendedState = r.I16();
    info.precisionScore = r.U16();
    info.precisionPrintDate = ReadDate(r);
    info.precisionDate = ReadDate(r);
    r.Bytes(info.reserved2, sizeof info.reserved2);
    return info;
}

std::vector<uint8_t> EncodeCalibFile(const CALIB_LUT_HEADER* header, const CALIB_INFO& info,
                                     const double* measured, const uint16_t* tables) {
    // Without a header there are no patch values and no tables: the header bytes stay zero, and
    // measured and tables are not read and may be null. With one, measured must hold three values
    // per patch and tables kCalibTableEntries values per channel, one channel after the other.
    const size_t patches =
        header != nullptr && info.patchCount > 0 ? static_cast<size_t>(info.patchCount) : 0;
    const size_t channels =
        header != nullptr ? std::min<size_t>(header->channelCount, static_cast<size_t>(kCalibMaxTables)) : 0;
    std::vector<uint8_t> bytes(kCalibHeadSize + patches * kCalibPatchBytes + channels * kCalibTableBytes);
    if (header != nullptr) EncodeCalibHeader(*header, bytes.data());
    EncodeCalibInfo(info, bytes.data() + kCalibHeaderSize);
    LeWriter w(bytes.data() + kCalibHeadSize);
    for (size_t i = 0; i < patches * 3; ++i) w.F64(measured[i]);
    for (size_t i = 0; i < channels * kCalibTableEntries; ++i) w.U16(tables[i]);
    return bytes;
}

// The writer's thresholds serve both directions, so a block reads back as it was
// written.
void ConvertCalibDates(CALIB_INFO& info, void (*convert)(CalibDateTime&)) {
    // Each later date is converted only once the state has reached its step, so info.state must
    // hold the full state here, not the split one of the file. The print date is converted in
    // every state; both converters leave a date with out-of-range fields, such as an all-zero one,
    // as it is.
    const int16_t state = info.state;
    CalibDateTime date = info.printDate;
    convert(date);
    info.printDate = date;
    if (state >= kCalibStateCalibrated) {
        date = info.calibDate;
        convert(date);
        info.calibDate = date;
    }
    if (state >= kCalibStatePrecisionPrinted) {
        date = info.precisionPrintDate;
        convert(date);
        info.precisionPrintDate = date;
    }
    if (state >= kCalibStatePrecisionDry) {
        date = info.precisionDate;
        convert(date);
        info.precisionDate = date;
    }
}

void ApplyCalibReadingRules(CALIB_INFO& info) {
    if (info.version < kCalibVersion) {
        // Older blocks are valid only up to kCalibOldInfoSize. Going through the encoded form
        // clears everything beyond that byte position without naming the fields, and it must
        // happen before the extended state below is used, so that leftover bytes are not taken for
        // a state.
        uint8_t bytes[kCalibInfoSize];
        EncodeCalibInfo(info, bytes);
        std::memset(bytes + kCalibOldInfoSize, 0, kCalibInfoSize - kCalibOldInfoSize);
        info = DecodeCalibInfo(bytes);
    }
    // Must come before the date conversion, which picks the dates by state; with the stored state
    // alone, the precision dates would stay in UTC.
    if (info.extendedState > kCalibStateCalibrated) info.state = info.extendedState;
    if (info.version >= kCalibVersionUtc) ConvertCalibDates(info, UtcToLocalDateTime);
}

void PrepareCalibInfoForWriting(CALIB_INFO& info) {
    // The reverse order of reading: the dates are converted while info.state still holds the full
    // state, before it is lowered below.
    if (info.version >= kCalibVersionUtc) ConvertCalibDates(info, LocalToUtcDateTime);
    // The extended state only ever holds a state of 3 or more: a stale one left from
    // an earlier precision check would otherwise come back when the file is read.
    info.extendedState = 0;
    if (info.state >= kCalibStatePrecisionPrinted) {
        // The plain state field stops at calibrated, and the real state goes into the extended
        // field, from which ApplyCalibReadingRules restores it.
        info.extendedState = info.state;
        info.state = kCalibStateCalibrated;
    }
}
