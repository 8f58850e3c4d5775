#pragma once
// Small colour resources for the lookup-table engine's tests: header tables, tagged colour tables,
// level tables and source profiles.

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/cm_lut.h"
#include "engine/cm_lut_profile.h"
#include "engine/mem.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace cm_test {

using Bytes = std::vector<uint8_t>;

// Creates the engine and hands it each numbered resource it asks for until it names -1.
inline int32_t FeedLutEngine(CmParam* cm, HalftoneParam* param, const std::map<int, Bytes>& resources,
                             CmLutEngine** engine) {
    int32_t next = -1;
    int32_t status = CmLutNew(cm, param, 0, &next, engine);
    while (status == kHtOk && next != -1) {
        const Bytes& block = resources.at(next);
        status = CmLutSetResource(*engine, block.data(), block.size(), &next);
    }
    return status;
}

// One row: colour table 100, level table 610, the given HT-ID, mode and stage column; with a profile
// number the table has version 520 and a srcProf-ID column.
inline std::string HeaderTable(int htId = 200, const char* mode = "Diffusion", int profile = -1,
                               int stage = -1) {
    const bool withProfile = profile >= 0;
    return std::string("Test colour resources\n//") + (withProfile ? "520" : "510") + "\ntitle\n" +
           "ROW LUT1 LUT2 MTX " + (withProfile ? "srcProf-ID " : "") +
           "STAGE cKVD-ID mKVD-ID HT-ID MODE MEDIA HRES VRES KIND SUB OUT_BIT "
           "c0 c1 c2 c3 c4 c5 c6 c7 Micro COLOR GRAY\n"
           "100 -1 -1 -1 " +
           (withProfile ? std::to_string(profile) + " " : "") + std::to_string(stage) + " 610 610 " +
           std::to_string(htId) + " " + mode +
           " Plain 720 720 Standard 0 2 - - - - - - - - M1 0 0\n"
           "/\nOff Diffusion Reserved Screening\n0 Plain\nStandard Vivid\nStandard\n0\n";
}

// A tagged colour table over the levels 0, 128, 255: channels C = 255 - R, M = 255 - G, Y = 255 - B and
// black 255 - max(R, G, B) (or the given inks' order of the same values).
struct TableShape {
    Bytes inks = {1, 2, 3, 0};
    int type = 1;
    int start = 100;
    int end = 100;
    bool clut = true;
    Bytes levels = {0, 128, 255};
    Bytes encoding;  // the four bytes of an "encd" tag; empty: no such tag
};

inline uint8_t CellValue(int channel, int r, int g, int b) {
    switch (channel) {
        case 0:
            return static_cast<uint8_t>(255 - r);
        case 1:
            return static_cast<uint8_t>(255 - g);
        case 2:
            return static_cast<uint8_t>(255 - b);
        default:
            return static_cast<uint8_t>(255 - std::max({r, g, b}));
    }
}

inline void PutTag(Bytes* block, size_t entry, const char* tag, const Bytes& payload) {
    std::memcpy(block->data() + entry, tag, 4);
    HtWriteLe32(block->data() + entry + 4, static_cast<uint32_t>(block->size()));
    block->insert(block->end(), tag, tag + 4);
    block->insert(block->end(), payload.begin(), payload.end());
}

inline Bytes TaggedTable(const TableShape& shape) {
    const int n = static_cast<int>(shape.levels.size());
    const int channels = static_cast<int>(shape.inks.size());
    Bytes clut = {3,
                  static_cast<uint8_t>(channels),
                  static_cast<uint8_t>(shape.type),
                  static_cast<uint8_t>(n),
                  static_cast<uint8_t>(n),
                  static_cast<uint8_t>(n)};
    clut.insert(clut.end(), shape.inks.begin(), shape.inks.end());
    for (int axis = 0; axis < 3; ++axis) clut.insert(clut.end(), shape.levels.begin(), shape.levels.end());
    Bytes black = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                for (int c = 0; c < channels; ++c) {
                    clut.push_back(CellValue(c, shape.levels[i], shape.levels[j], shape.levels[k]));
                }
                if (i == j && j == k)
                    black.push_back(CellValue(3, shape.levels[i], shape.levels[i], shape.levels[i]));
            }
        }
    }
    Bytes pair(4);
    HtWriteLe16(pair.data(), static_cast<uint16_t>(shape.start));
    HtWriteLe16(pair.data() + 2, static_cast<uint16_t>(shape.end));
    const uint32_t tags = shape.encoding.empty() ? 3 : 4;
    Bytes block(24 + 8 * tags, 0);
    std::memcpy(block.data(), "OX", 2);
    block[15] = '5';
    HtWriteLe32(block.data() + 20, tags);
    PutTag(&block, 24, shape.clut ? "clut" : "xxxx", clut);
    PutTag(&block, 32, "cdbg", pair);
    PutTag(&block, 40, "mlut", black);
    if (tags == 4) PutTag(&block, 48, "encd", shape.encoding);
    return block;
}

// A calibration file: channels {1, 2, 3, 0}, each table entry j = value(j).
template <typename Value>
Bytes CalibrationFile(Value value, int channels = 4) {
    const size_t tables = 510;
    Bytes file(tables + 512 * channels, 0);
    HtWriteLe32(file.data(), static_cast<uint32_t>(file.size()));
    HtWriteLe32(file.data() + 8, 400);
    HtWriteLe32(file.data() + 16, 256);
    HtWriteLe32(file.data() + 20, 12);
    HtWriteLe32(file.data() + 24, static_cast<uint32_t>(channels));
    const int inks[4] = {1, 2, 3, 0};
    for (int c = 0; c < channels; ++c) {
        HtWriteLe32(file.data() + 32 + 8 * c, static_cast<uint32_t>(tables + 512 * c));
        HtWriteLe32(file.data() + 36 + 8 * c, static_cast<uint32_t>(inks[c % 4]));
        for (int j = 0; j < 256; ++j) HtWriteLe16(file.data() + tables + 512 * c + 2 * j, value(j));
    }
    return file;
}

// Appends a little-endian 16-bit value.
inline void Put16(Bytes* b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

// Curve resource, form 1: one straight line per channel, y = factor - 0.5 in 1/256.
inline Bytes Curves(double factor) {
    Bytes b = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
    for (uint16_t v : {1, 0, 0, 1, 2}) Put16(&b, v);
    b.insert(b.end(), {4, 1, 1});
    b.resize(32, 0);
    const uint16_t line = 32 + 4 * 4;
    for (uint16_t ink : {1, 2, 3, 0}) {
        Put16(&b, ink);
        Put16(&b, line);
    }
    const auto y = static_cast<uint16_t>((factor - 0.5) * 256);
    for (uint16_t v : {uint16_t{0}, y, uint16_t{255}, y}) Put16(&b, v);
    return b;
}

// Level table of kind 0: three amounts, level j = (j, 0, 0), totals 100 200 400.
inline Bytes KindZeroLevels() {
    Bytes block(32, 0);
    const uint8_t signature[4] = {0xFB, 0x69, 0xF7, 0xDC};
    std::copy(signature, signature + 4, block.begin() + 4);
    block[16] = 3;
    HtWriteLe16(block.data() + 18, 256);
    for (int j = 0; j < 256; ++j) block.insert(block.end(), {static_cast<uint8_t>(j), 0, 0});
    block.insert(block.end(), 4, 0);
    for (int total : {100, 200, 400}) Put16(&block, static_cast<uint16_t>(total));
    return block;
}

// Headerless level table: one table of three amounts, level j = (0, 0, j).
inline Bytes LevelTable() {
    Bytes block(768, 0);
    for (int j = 0; j < 256; ++j) block[3 * j + 2] = static_cast<uint8_t>(j);
    return block;
}

inline void PutBe32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void PutBe16(Bytes* b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<uint8_t>(v >> 8);
    (*b)[at + 1] = static_cast<uint8_t>(v);
}

struct Tag {
    const char* signature;
    Bytes data;
};

// A profile of the given tags: RGB data, connection space and rendering intent as given.
inline Bytes Profile(const std::vector<Tag>& tags, const char* connection = "RGB ", uint32_t intent = 0) {
    Bytes p(132 + 12 * tags.size(), 0);
    std::memcpy(p.data() + 16, "RGB ", 4);
    std::memcpy(p.data() + 20, connection, 4);
    std::memcpy(p.data() + 36, "acsp", 4);
    PutBe32(&p, 64, intent);
    PutBe32(&p, 128, static_cast<uint32_t>(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        std::memcpy(p.data() + 132 + 12 * i, tags[i].signature, 4);
        PutBe32(&p, 132 + 12 * i + 4, static_cast<uint32_t>(p.size()));
        PutBe32(&p, 132 + 12 * i + 8, static_cast<uint32_t>(tags[i].data.size()));
        p.insert(p.end(), tags[i].data.begin(), tags[i].data.end());
    }
    PutBe32(&p, 0, static_cast<uint32_t>(p.size()));
    return p;
}

// An 8-bit lookup-table tag of g points per axis: the cell at levels (a, b, c) holds map(a, b, c).
template <typename Map>
Bytes Mft1(Map map, int g = 2) {
    Bytes t(816, 0);
    std::memcpy(t.data(), "mft1", 4);
    t[8] = t[9] = 3;
    t[10] = static_cast<uint8_t>(g);
    auto level = [g](int i) { return i * 255 / (g - 1); };
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            for (int k = 0; k < g; ++k) {
                const std::array<int, 3> v = map(level(i), level(j), level(k));
                for (int c : v) t.push_back(static_cast<uint8_t>(c));
            }
    return t;
}

inline Bytes Grdi(int mode, int scale, const std::vector<int>& points) {
    Bytes t(14, 0);
    std::memcpy(t.data(), "grdi", 4);
    PutBe16(&t, 8, mode);
    PutBe16(&t, 10, scale);
    PutBe16(&t, 12, static_cast<uint32_t>(points.size()));
    for (int v : points) t.insert(t.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    return t;
}

inline std::array<int, 3> Identity(int i, int j, int k) {
    return {i, j, k};
}

// Format-2 index: Micro "M1" has the value 7, whose record names twelve cells (three levels of the
// four inks of ink kind 1, black first), each taking one value.
inline Bytes Format2Index() {
    Bytes b(64, 0);
    std::copy_n("HL<c", 4, b.begin());
    HtWriteLe16(b.data() + 8, 2);
    HtWriteLe32(b.data() + 16, 32);
    HtWriteLe16(b.data() + 20, 40);
    HtWriteLe16(b.data() + 24, 48);
    const Bytes micro = {1, 2, 'M', '1', 7};
    std::copy(micro.begin(), micro.end(), b.begin() + 32);
    const Bytes selection = {1, 1, 2, 7, 255, 64, 0, 0, 0};
    std::copy(selection.begin(), selection.end(), b.begin() + 48);
    b.insert(b.end(), {12, 1, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});
    return b;
}

// The engine under a family's profile, fed from numbered resources: a header table of one row with a
// calibration-stage column, colour table 100 and level table 610. Tests derive from it beside their
// test fixture and call Start and Finish around each test.
struct LutEngineRig {
    static constexpr int kStageColumn = 60;

    // Keeps the installed profile, starts the memory manager and fills the records and resources.
    void Start() {
        saved_ = gCmLutProfile;
        MemInit();
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        header_ = HeaderTable(200, "Diffusion", -1, kStageColumn);
        resources_[100] = TaggedTable(TableShape{});
        resources_[610] = LevelTable();
    }
    // Deletes the engine, stops the memory manager and puts the profile back: the delete's status.
    int32_t Finish() {
        const int32_t status = engine_ ? CmLutDelete(engine_) : kHtOk;
        engine_ = nullptr;
        MemTerm();
        gCmLutProfile = saved_;
        return status;
    }
    int32_t Build() {
        if (engine_) CmLutDelete(engine_);
        engine_ = nullptr;
        resources_[0] = Bytes(header_.begin(), header_.end());
        return FeedLutEngine(&cm_, &param_, resources_, &engine_);
    }
    // Printer values of the calibration option: count + 1 in byte 1, the values from byte 3.
    void SetValues(int count) {
        printer_ = {0, static_cast<uint8_t>(count + 1), 0};
        printer_.insert(printer_.end(), static_cast<size_t>(count), 9);
        options_ = {{kCmOptionPrinterCalib, printer_.data(), printer_.size()}};
        list_ = {1, options_.data()};
        cm_.optionList = &list_;
    }

    CmLutProfile saved_{};
    std::string header_;
    std::map<int, Bytes> resources_;
    Bytes printer_;
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmParam cm_{};
    HalftoneParam param_{};
    CmLutEngine* engine_ = nullptr;
};

}  // namespace cm_test
