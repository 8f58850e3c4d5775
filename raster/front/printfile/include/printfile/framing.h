#pragma once
// The framing of a print file that every rasterizer writes around its raster data: the job-language
// preamble, remote-mode blocks and records, the job-name records, the nozzle pattern and the job end.
// A job set-up is a table of record specifications filled from a few values, so that each writer is a
// table and a few lines.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace printfile {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t ESC = 0x1B;
inline constexpr uint8_t CR = 0x0D;
inline constexpr uint8_t LF = 0x0A;
inline constexpr uint8_t FF = 0x0C;
inline constexpr char kProductName[] = "ORVEX Tresselon";

void Append(Bytes& out, std::initializer_list<uint8_t> bytes);
void Append(Bytes& out, const std::string& text);
void AppendU16(Bytes& out, uint32_t value);
void AppendU32(Bytes& out, uint32_t value);

// 16384 bytes of 0x11 and 00 00 00: the printer's resynchronisation run.
void AppendSyncRun(Bytes& out);
// The 24-byte job-language start: 1B 01 "@KJL 1284.4" LF "@KJL     " LF.
void AppendJobLanguageStart(Bytes& out);
// The preamble of the newer plug-ins: sync run, job-language start, ESC @.
void AppendPreamble(Bytes& out);

// ESC ( R 08 00 00 "REMOTE1" and ESC 00 00 00.
void AppendRemoteEnter(Bytes& out);
void AppendRemoteExit(Bytes& out);
// A remote-mode record: two letters, the 16-bit length of the parameters, the parameters.
void AppendRecord(Bytes& out, const char (&letters)[3], std::span<const uint8_t> parameters);

// TI: 00, the year (16 bits), month, day, hour, minute and second of the process clock's local time.
void AppendTimeRecord(Bytes& out);

// The job name of a job at a resolution pair: "<h>x<v>".
std::string JobName(int32_t hRes, int32_t vRes);
// JS: 00 00 00, the product name and a space, the job name, 00 (length 20 + n).
Bytes JobStartRecord(const std::string& jobName);
// JH: 00 02 00 00 00 00, the product name and a space, the job name (length 22 + n).
Bytes JobHeaderRecord(const std::string& jobName);
// JU: 00 00 00 and the product name (length 18).
Bytes JobUserRecord();

// One record of a record table: its letters and parameter bytes, where each byte either stands as it
// is (from 0) or is value from - 1 of the values the writer computed for the job.
struct RecordSpec {
    char letters[3];
    uint8_t length;
    uint8_t bytes[8];
    uint8_t from[8];
};
// Appends every record of the table; a value index outside the values throws std::out_of_range.
void AppendRecordTable(Bytes& out, std::span<const RecordSpec> table, std::span<const uint8_t> values);

// The job ends: ESC @, a remote-mode block of the given records, and its exit.
void AppendJobEnd(Bytes& out, std::span<const RecordSpec> records);

// Reads a nozzle pattern whole and cuts it after the last CR that precedes an FF (the page end is the
// writer's). 0, kRasterMissing (no file), kRasterNoMemory, kRasterReadError (short read).
int LoadNozzlePattern(const std::filesystem::path& path, Bytes* data);
// The cut alone: a pattern without CR FF stays whole.
void CutNozzlePattern(Bytes& data);

}  // namespace printfile
