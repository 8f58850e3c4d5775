/*
 * Turns arbitrary bytes into a set of in-memory table files and runs a short page over them in
 * three print modes. The files are served through the library's table reader hook, and the printed
 * output is thrown away. Neither a refused open nor a refused line counts as a failure here, and
 * the entry returns 0 in either case.
 */
#include "usv_tables_fuzz.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "tables.h"
#include "usv.h"

bool WriteUsvTable(const std::string& text, std::vector<uint8_t>* block, std::string* error);

namespace {

constexpr int kLines = 12;
constexpr int kBytes = 8;

const std::vector<uint8_t>& MaskTables() {
    // Built on the first call and kept, since the entry runs many times in one process.
    static const std::vector<uint8_t> tables = [] {
        std::vector<uint8_t> block;
        std::string error;
        WriteUsvTable("mask-tables 2", &block, &error);
        return block;
    }();
    return tables;
}

}  // namespace

int FuzzUsvTables(const uint8_t* data, size_t size) {
    std::map<int, std::vector<uint8_t>> files;
    // A record starts with E9 03 02 00 for table 1001 with two words, so four bytes follow. Fewer
    // than four bytes left over at the end are ignored, and a repeated number replaces the earlier
    // table.
    for (size_t at = 0; at + 4 <= size;) {
        const int number = data[at] | (data[at + 1] << 8);
        const size_t bytes = 2 * static_cast<size_t>(data[at + 2] | (data[at + 3] << 8));
        at += 4;
        // A count larger than the rest of the input is cut to what is there, which yields a short
        // table, possibly of odd length.
        const size_t taken = std::min(bytes, size - at);
        files[number].assign(data + at, data + at + taken);
        at += taken;
    }
    // Lets an input without mask table 104 get further into the open; one that brings its own
    // keeps it.
    if (files.find(104) == files.end()) files[104] = MaskTables();
    usv::SetTableReaderForTesting([&files](int n) -> std::optional<std::vector<uint8_t>> {
        const auto found = files.find(n);
        if (found == files.end()) return std::nullopt;
        return found->second;
    });

    FILE* sink = std::fopen("/dev/null", "wb");
    UsvTableSource source{};
    std::strcpy(source.folder, "fuzz");
    source.stream = sink;
    source.highTableFolder = 3000;
    UsvPageValues values{kLines, -1, nullptr, nullptr};
    UsvPageLength page{1, &values};
    UsvEngine* engine = nullptr;
    for (uint32_t modeWord : {0x0090u, 0x0490u, 0x2091u}) {
        if (usv_open(&engine, 8, 1440, 720, 17, modeWord, 0, kBytes, kLines, &source, &page) != 1) continue;
        // 0x5A holds the four 2-bit pixels 1, 1, 2, 2.
        std::vector<uint8_t> line(kBytes * 8, 0x5A);
        UsvBand band{};
        band.stride = kBytes;
        band.lineCount = 1;
        bool ok = true;
        for (int y = 0; y < kLines && ok; ++y) {
            for (int c = 0; c < 8; ++c) band.planes[c] = line.data() + c * kBytes;
            band.firstLine = y;
            ok = usv_put_band(engine, &band, 0, 1, 0) == 1;
        }
        for (auto& plane : band.planes) plane = nullptr;
        if (ok) usv_put_band(engine, &band, 1, 1, 1);
        usv_close(engine);
    }
    std::fclose(sink);
    // The reader refers to the local files map, so it must be removed before this function
    // returns.
    usv::SetTableReaderForTesting(nullptr);
    return 0;
}
