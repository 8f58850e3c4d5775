// The table files of the usv library from their readable sources. A source is a list of 16-bit words,
// written little-endian in order:
//   <word> ...                 decimal or 0x hexadecimal, -32768 to 65535
//   repeat <count> <word> ...  the listed words count times
//   mask-tables <bits>         the column-mask byte tables for 1 or 2 bits per pixel
// '#' starts a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "source_lines.h"

namespace {

// Word offsets of the sections of a column-mask table file.
constexpr size_t kTwoWay = 1;
constexpr size_t kFourWay = 1025;
constexpr size_t kTwoPassList = 5121;
constexpr size_t kFourPassList = 5633;
constexpr size_t kEightWay = 6657;
constexpr size_t kMaskWords = kEightWay + 8 * 8 * 256;

uint16_t FirstCode(int ways, int bits) {
    switch (ways) {
        case 2: return bits == 1 ? 0xAAAA : 0xCCCC;
        case 4: return bits == 1 ? 0x8888 : 0xC0C0;
        default: return bits == 1 ? 0x8080 : 0xC000;
    }
}

// The columns that pass f of a ways-split prints in byte j of a group.
uint8_t ByteMask(int ways, int bits, int f, int j) {
    const auto code = static_cast<uint16_t>(FirstCode(ways, bits) >> (f * bits));
    return static_cast<uint8_t>(j % 2 == 0 ? code >> 8 : code & 0xFF);
}

int SelectedBits(uint8_t mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += (mask >> i) & 1;
    return n;
}

// Byte x of position j squeezed for pass f: its printed pixels packed after those of the earlier
// positions of the group, first pixel first.
uint8_t Squeezed(int ways, int bits, int f, int j, int x) {
    int at = 0;
    for (int before = 0; before < j; ++before) at += SelectedBits(ByteMask(ways, bits, f, before));
    const uint8_t mask = ByteMask(ways, bits, f, j);
    const int pixelMask = bits == 1 ? 1 : 3;
    uint8_t out = 0;
    for (int pixel = 0; pixel < 8 / bits; ++pixel) {
        const int shift = 8 - bits * (pixel + 1);
        if (((mask >> shift) & pixelMask) == 0) continue;
        const int value = (x >> shift) & pixelMask;
        out = static_cast<uint8_t>(out | (value << (8 - bits - at)));
        at += bits;
    }
    return out;
}

std::vector<uint16_t> MaskTables(int bits) {
    std::vector<uint16_t> words(kMaskWords, 0);
    auto section = [&](size_t start, int ways) {
        for (int f = 0; f < ways; ++f) {
            for (int j = 0; j < ways; ++j) {
                for (int x = 0; x < 256; ++x) {
                    words[start + (static_cast<size_t>(f) * ways + j) * 256 + x] = Squeezed(ways, bits, f, j, x);
                }
            }
        }
    };
    auto passList = [&](size_t start, int passes) {
        for (int f = 0; f < passes; ++f) {
            for (int x = 0; x < 256; ++x) words[start + static_cast<size_t>(f) * 256 + x] = x & ByteMask(passes, bits, f, 0);
        }
    };
    section(kTwoWay, 2);
    section(kFourWay, 4);
    passList(kTwoPassList, 2);
    passList(kFourPassList, 4);
    section(kEightWay, 8);
    return words;
}

bool Word(const std::string& text, uint16_t* word) {
    try {
        size_t used = 0;
        const long value = std::stol(text, &used, 0);
        if (used != text.size() || value < -32768 || value > 65535) return false;
        *word = static_cast<uint16_t>(value);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool WriteUsvTable(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    std::vector<uint16_t> words;
    for (const SourceLine& line : SplitSourceLines(text)) {
        const std::string where = "line " + std::to_string(line.number) + ": ";
        const std::string& first = line.words[0];
        if (first == "mask-tables") {
            if (line.words.size() != 2 || (line.words[1] != "1" && line.words[1] != "2")) {
                *error = where + "expected 'mask-tables 1|2'";
                return false;
            }
            const auto tables = MaskTables(std::stoi(line.words[1]));
            words.insert(words.end(), tables.begin(), tables.end());
            continue;
        }
        size_t from = 0;
        uint16_t count = 1;
        if (first == "repeat") {
            if (line.words.size() < 3 || !Word(line.words[1], &count)) {
                *error = where + "expected 'repeat <count> <word> ...'";
                return false;
            }
            from = 2;
        }
        std::vector<uint16_t> values;
        for (size_t i = from; i < line.words.size(); ++i) {
            uint16_t word = 0;
            if (!Word(line.words[i], &word)) {
                *error = where + "'" + line.words[i] + "' is not a 16-bit word";
                return false;
            }
            values.push_back(word);
        }
        for (uint16_t n = 0; n < count; ++n) words.insert(words.end(), values.begin(), values.end());
    }
    if (words.empty()) {
        *error = "the table has no words";
        return false;
    }
    block->clear();
    for (uint16_t word : words) {
        block->push_back(static_cast<uint8_t>(word & 0xFF));
        block->push_back(static_cast<uint8_t>(word >> 8));
    }
    return true;
}
