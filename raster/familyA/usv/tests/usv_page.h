/*
 * Makes a repeatable test picture and prints it through the engine into a temporary file, whose
 * bytes are returned for decoding. Picture gives one buffer per channel, and PrintPage copies them
 * out one line at a time as bands, after any blank padding lines. The line and byte counts given
 * to both must match, since PrintPage indexes the planes without checking their size.
 */
#pragma once
// One page through the usv library over a table folder: a random picture of 2-bit planes put in line
// by line and flushed, the command stream it wrote given back.

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "usv.h"

namespace usv_test {

inline constexpr int kPageChannels = 8;

// Planes of 2-bit pixels: a random picture with blank lines, blank channels and margins.
inline std::vector<std::vector<uint8_t>> Picture(int lines, int bytes, unsigned seed) {
    // The same seed gives the same picture, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<std::vector<uint8_t>> planes(kPageChannels,
                                             std::vector<uint8_t>(static_cast<size_t>(lines) * bytes, 0));
    for (int c = 0; c < kPageChannels; ++c) {
        if (c == 6) continue;  // one channel stays blank
        for (int y = 0; y < lines; ++y) {
            if (y % 17 == 5 || (y > 60 && y < 90)) continue;
            // The left margin grows by a byte per channel, from 3 bytes for channel 0 to 10 for
            // channel 7, and the last two bytes stay blank. Channel 7 has dots only if a line is
            // longer than 12 bytes.
            for (int x = 3 + c; x < bytes - 2; ++x) {
                planes[c][static_cast<size_t>(y) * bytes + x] = static_cast<uint8_t>(random() & 0xFF);
            }
        }
    }
    return planes;
}

// The print test fills this by position, so the order of the fields matters.
struct PageJob {
    std::string folder;
    uint16_t hRes = 1440, vRes = 720;
    uint32_t modeWord = 0x0090;
    int pad = 0;
    int lines = 0;
    int bytes = 0;
};

struct PrintRun {
    std::vector<uint8_t> bytes;
    int lastError = 0;
    bool ok = false;
};

inline PrintRun PrintPage(const PageJob& job, const std::vector<std::vector<uint8_t>>& planes) {
    PrintRun run;
    FILE* stream = std::tmpfile();
    UsvTableSource source{};
    std::strncpy(source.folder, job.folder.c_str(), sizeof source.folder - 1);
    source.stream = stream;
    source.highTableFolder = 3000;
    // The page length includes the padding, as does the number of lines sent below.
    UsvPageValues values{job.lines + job.pad, -1, nullptr, nullptr};
    UsvPageLength page{1, &values};
    UsvEngine* engine = nullptr;
    if (usv::OpenEngine(&engine, kPageChannels, job.hRes, job.vRes, 17, job.modeWord, 0, job.bytes, job.lines,
                        &source, &page, &run.lastError) != 1) {
        std::fclose(stream);
        return run;
    }
    const size_t bytes = static_cast<size_t>(job.bytes);
    std::vector<uint8_t> line(bytes * kPageChannels);
    UsvBand band{};
    band.stride = job.bytes;
    band.lineCount = 1;
    bool ok = true;
    for (int y = 0; y < job.lines + job.pad && ok; ++y) {
        for (int c = 0; c < kPageChannels; ++c) {
            uint8_t* plane = line.data() + static_cast<size_t>(c) * bytes;
            if (y < job.pad) {
                std::memset(plane, 0, bytes);
            } else {
                std::memcpy(plane, planes[c].data() + static_cast<size_t>(y - job.pad) * bytes, bytes);
            }
            band.planes[c] = plane;
        }
        band.firstLine = y;
        ok = usv_put_band(engine, &band, 0, 1, 0) == 1;
    }
    for (auto& plane : band.planes) plane = nullptr;
    // The flush carries no planes and is skipped once a line has been refused.
    ok = ok && usv_put_band(engine, &band, 1, 1, 1) == 1;
    // Read before the close, because the engine cannot be asked afterwards.
    run.lastError = usv_last_error(engine);
    usv_close(engine);
    std::fflush(stream);
    std::rewind(stream);
    for (int c; (c = std::fgetc(stream)) != EOF;) run.bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(stream);
    run.ok = ok;
    return run;
}

}  // namespace usv_test
