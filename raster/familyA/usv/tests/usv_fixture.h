/*
 * Builds a small, consistent set of table files on disk and opens the usv engine over it. A test
 * edits the word lists of a TableSet, gives the set to a TableFolder that writes it out, then
 * constructs an OpenedEngine on that folder. The set is written once, in the folder's constructor,
 * so later edits to it do not reach the files. The folder is deleted with its object and should
 * therefore be declared before the engine that reads from it.
 */
#pragma once
// Table sets written into a scratch folder for the usv library's tests, and an engine opened over
// them. The default set prints 1440 x 720 at 2 bits per pixel with a two-pass body.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "engine.h"
#include "usv.h"

bool WriteUsvTable(const std::string& text, std::vector<uint8_t>* block, std::string* error);

namespace usv_test {

using Words = std::vector<int>;

// Words are held as plain ints and cut to 16 bits when written. The first word of 1001 and 1014
// counts the values after it, that of 1103 counts rows, and that of 1 and 107 is the row width.
struct TableSet {
    std::map<int, Words> tables;
    int bits = 2;

    // Body rows of table 1 for mode number 1: c0 to c3, feeds, masks, bottom and overrides.
    static Words BodyRow(int c0, int c1, int bottomOption = 103, int bottomFeed = -4) {
        return {c0, c1, 0, 0, -1, -1, -1, -1, bottomFeed, -1, bottomOption, -1, -1, -1, -1, 0};
    }

    TableSet() {
        tables[1001] = {8, 253, 60, 0, 0, 1, 60, 0, 2};
        tables[1014] = {12, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 5};
        tables[1103] = {1, -1, 1440, 720, 1, -1, 1, 2, 2, 180, -1, 0, -1, -1, -120};
        // The width word and two rows of 16 make 33 words; mode number 1 uses the second row,
        // words 17 to 32.
        Words t1 = {16};
        for (int m = 0; m < 2; ++m) {
            const Words row = BodyRow(15, 15);
            t1.insert(t1.end(), row.begin(), row.end());
        }
        tables[1] = t1;
        Words t107 = {14};
        // Twenty rows are enough for the default media class 17, while class 54 falls past the
        // end, which one test case relies on.
        for (int m = 0; m < 20; ++m) {
            const Words row = {360, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            t107.insert(t107.end(), row.begin(), row.end());
        }
        tables[107] = t107;
    }
};

// A scratch folder holding a table set as the library names its files.
class TableFolder {
public:
    explicit TableFolder(const TableSet& set) {
        // mkdtemp fills in the X characters in place, so the name must be a writable array.
        char name[] = "/tmp/usv_tablesXXXXXX";
        folder_ = ::mkdtemp(name);
        for (const char* sub : {"1001", "3000"}) std::filesystem::create_directories(folder_ / sub);
        for (const auto& [n, words] : set.tables) Write(n, words);
        // The mask tables come from the table writer and are stored after the set's own tables, so
        // an entry 103 or 104 in a set would be overwritten.
        std::vector<uint8_t> masks;
        std::string error;
        EXPECT_TRUE(WriteUsvTable("mask-tables 1", &masks, &error));
        WriteBytes(103, masks);
        EXPECT_TRUE(WriteUsvTable("mask-tables 2", &masks, &error));
        WriteBytes(104, masks);
    }
    ~TableFolder() { std::filesystem::remove_all(folder_); }

    // The high folder must agree with the highTableFolder given to the engine, or tables such as
    // 1014 are not found.
    std::filesystem::path PathOf(int n) const {
        return folder_ / (n < 1000 ? "1001" : "3000") / (std::to_string(n) + ".bin");
    }
    // Stores the low byte first and negatives in two's complement: -120 is 0xFF88 and becomes 88
    // FF.
    void Write(int n, const Words& words) const {
        std::vector<uint8_t> bytes;
        for (int w : words) {
            bytes.push_back(static_cast<uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
        }
        WriteBytes(n, bytes);
    }
    void WriteBytes(int n, const std::vector<uint8_t>& bytes) const {
        FILE* f = std::fopen(PathOf(n).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// An engine over a table folder writing into a temporary stream.
struct OpenedEngine {
    UsvTableSource source{};
    UsvPageValues values{};
    // Points at the values member of the same object, so a copied OpenedEngine would still refer
    // to the first one's values.
    UsvPageLength page{};
    UsvEngine* engine = nullptr;
    int lastError = 0;
    FILE* stream = nullptr;

    struct Job {
        int inkSet = 8;
        uint16_t hRes = 1440, vRes = 720;
        int mediaClass = 17;
        uint32_t modeWord = 0x0090;
        int xOffset = 0;
        int bytesPerLine = 16;
        int lines = 100;
        int16_t dotIndex = -1;  // the page record's 16-bit value
        int pad = 0;
    };

    OpenedEngine(const TableFolder& folder, const Job& job) {
        stream = std::tmpfile();
        std::strncpy(source.folder, folder.path().c_str(), sizeof source.folder - 1);
        source.stream = stream;
        source.highTableFolder = 3000;
        values = {job.lines + job.pad, job.dotIndex, nullptr, nullptr};
        page = {1, &values};
        // The result is dropped here; a failed open shows as a null engine, with the reason in
        // lastError.
        usv::OpenEngine(&engine, job.inkSet, job.hRes, job.vRes, job.mediaClass, job.modeWord, job.xOffset,
                        job.bytesPerLine, job.lines, &source, &page, &lastError);
    }
    ~OpenedEngine() {
        // The engine was given the stream, so it is closed while the stream is still open.
        if (engine != nullptr) usv_close(engine);
        if (stream != nullptr) std::fclose(stream);
    }
    std::vector<uint8_t> Written() const {
        std::fflush(stream);
        std::vector<uint8_t> bytes;
        std::rewind(stream);
        // An int keeps the byte 0xFF distinct from EOF.
        for (int c; (c = std::fgetc(stream)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        return bytes;
    }
};

}  // namespace usv_test
