/*
 * Builds the byte sequences that surround the raster data in a print file, and loads the nozzle
 * pattern. The builders append to a caller's byte vector and do no file output, so the order of
 * calls is the order of bytes in the job. Records of every kind pass through AppendRecord, which
 * writes the letters and the length; AppendRecordTable first fills the parameters from a table.
 * Records belong between AppendRemoteEnter and AppendRemoteExit, as AppendJobEnd shows.
 */
#include "printfile/framing.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/clock.h"
#include "plugin/result_codes.h"

namespace printfile {

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}
void Append(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}
void AppendU16(Bytes& out, uint32_t value) {
    // Low byte first; bits above the sixteenth are dropped, so 0x12345 is written as 45 23.
    Append(out, {uint8_t(value), uint8_t(value >> 8)});
}
void AppendU32(Bytes& out, uint32_t value) {
    Append(out, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

void AppendSyncRun(Bytes& out) {
    out.insert(out.end(), 16384, 0x11);
    Append(out, {0, 0, 0});
}

void AppendJobLanguageStart(Bytes& out) {
    Append(out, {ESC, 0x01});
    Append(out, "@KJL 1284.4\n@KJL     \n");
}

void AppendPreamble(Bytes& out) {
    AppendSyncRun(out);
    AppendJobLanguageStart(out);
    Append(out, {ESC, '@'});
}

void AppendRemoteEnter(Bytes& out) {
    // The count 08 00 covers the 00 after it and the seven letters of the name; a change of the
    // name must change the count.
    Append(out, {ESC, '(', 'R', 0x08, 0x00, 0x00});
    Append(out, "REMOTE1");
}

void AppendRemoteExit(Bytes& out) {
    Append(out, {ESC, 0x00, 0x00, 0x00});
}

// The array of three holds two letters and the literal's terminating zero, which is not written.
void AppendRecord(Bytes& out, const char (&letters)[3], std::span<const uint8_t> parameters) {
    Append(out, {uint8_t(letters[0]), uint8_t(letters[1])});
    AppendU16(out, static_cast<uint32_t>(parameters.size()));
    out.insert(out.end(), parameters.begin(), parameters.end());
}

std::string JobName(int32_t hRes, int32_t vRes) {
    return std::to_string(hRes) + "x" + std::to_string(vRes);
}

Bytes JobStartRecord(const std::string& jobName) {
    Bytes parameters{0, 0, 0};
    Append(parameters, std::string(kProductName) + " " + jobName);
    // The closing zero counts in the length: for "720x720" it is 3 + 15 + 1 + 7 + 1 = 27. The JH
    // record has no such zero.
    parameters.push_back(0);
    Bytes out;
    AppendRecord(out, "JS", parameters);
    return out;
}

Bytes JobHeaderRecord(const std::string& jobName) {
    Bytes parameters{0, 2, 0, 0, 0, 0};
    Append(parameters, std::string(kProductName) + " " + jobName);
    Bytes out;
    AppendRecord(out, "JH", parameters);
    return out;
}

Bytes JobUserRecord() {
    Bytes parameters{0, 0, 0};
    Append(parameters, std::string(kProductName));
    Bytes out;
    AppendRecord(out, "JU", parameters);
    return out;
}

void AppendTimeRecord(Bytes& out) {
    const platform::LocalTime now = platform::CurrentClock().Local();
    const uint8_t time[] = {0,
                            uint8_t(now.year >> 8),
                            uint8_t(now.year),
                            uint8_t(now.month),
                            uint8_t(now.day),
                            uint8_t(now.hour),
                            uint8_t(now.minute),
                            uint8_t(now.second)};
    AppendRecord(out, "TI", time);
}

void AppendRecordTable(Bytes& out, std::span<const RecordSpec> table, std::span<const uint8_t> values) {
    for (const RecordSpec& spec : table) {
        // A table row's length must be at most 8, the size of these arrays; nothing here checks
        // it.
        uint8_t parameters[8];
        for (int i = 0; i < spec.length; ++i) {
            const size_t from = spec.from[i];
            if (from == 0) {
                parameters[i] = spec.bytes[i];
            } else {
                // Index 0 means a literal byte, so values count from 1: with two values, 2 takes
                // the second and 3 throws. Records before the failing one are already in the
                // output by then.
                if (from > values.size()) throw std::out_of_range("record value index");
                parameters[i] = values[from - 1];
            }
        }
        AppendRecord(out, spec.letters, std::span<const uint8_t>(parameters, spec.length));
    }
}

void AppendJobEnd(Bytes& out, std::span<const RecordSpec> records) {
    Append(out, {ESC, '@'});
    AppendRemoteEnter(out);
    // No values are passed, so the table may hold literal bytes only; any other index throws.
    AppendRecordTable(out, records, {});
    AppendRemoteExit(out);
}

void CutNozzlePattern(Bytes& data) {
    // Searches backwards from the last pair, and not at all below two bytes. In 41 0D 0C 0D 0C the
    // match is at index 3, leaving 41 0D 0C 0D: the CR stays, and the FF goes with whatever
    // follows it.
    for (size_t i = data.size() >= 2 ? data.size() - 1 : 0; i-- > 0;) {
        if (data[i] == CR && data[i + 1] == FF) {
            data.resize(i + 1);
            return;
        }
    }
}

int LoadNozzlePattern(const std::filesystem::path& path, Bytes* data) {
    if (data == nullptr) return kRasterInvalid;
    data->clear();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return kRasterMissing;
    try {
        data->assign(static_cast<size_t>(status.st_size), 0);
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        data->clear();
        return kRasterMissing;
    }
    // The size was taken before opening, so a file that shrank since is a read error. An empty
    // file passes with no data.
    if (std::fread(data->data(), 1, data->size(), file.get()) != data->size()) {
        data->clear();
        return kRasterReadError;
    }
    CutNozzlePattern(*data);
    return kRasterOk;
}

}  // namespace printfile
