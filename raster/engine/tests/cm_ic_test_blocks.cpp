#include "cm_ic_test_blocks.h"

#include <cstring>

#include "engine/le_fields.h"

namespace cm_ic_test {

namespace {

void Put16(Bytes& b, size_t at, uint32_t v) {
    HtWriteLe16(&b.at(at + 1) - 1, static_cast<uint16_t>(v));
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    HtWriteLe32(&b.at(at + 3) - 3, v);
}

}  // namespace

std::string HeaderTable(const std::vector<std::string>& rows, int32_t version) {
    std::string text = "@ colour engine header\n// " + std::to_string(version) + "\ntitle line\n";
    text += "No CMM-ID INK-ID KVD-ID yosk_dither Halftone media H-RES V-RES DocType subType OUT_BIT ink_set Micro\n";
    int n = 1;
    for (const std::string& row : rows) {
        text += std::to_string(n++) + " " + row + " Diffusion Plain 720 720 Photo 0 2 Pro8 Micro1\n";
    }
    text += "//\nScreen Diffusion\nPlain Glossy\nd0 d1 d2 d3 d4 d5 d6 Photo\n";
    return text;
}

Bytes ColourTable(const TableSpec& spec) {
    const size_t abwpSize = 15 + 8 + spec.rows + 2 * static_cast<size_t>(spec.rows) * 8;
    const size_t directory = 24;
    const int count = spec.balance ? 4 : 3;
    const size_t rstp = directory + 8 * count;
    const size_t inkd = rstp + 8;
    const size_t abwp = inkd + 40;
    const size_t ctcn = abwp + abwpSize + 1;
    Bytes b(ctcn + (spec.balance ? 188 : 0), 0);
    Put32(b, 20, count);
    const char* tags[4] = {"rstp", "inkd", "abwp", "ctcn"};
    const size_t offsets[4] = {rstp, inkd, abwp, ctcn};
    for (int e = 0; e < count; ++e) {
        memcpy(&b[directory + 8 * e], tags[e], 4);
        Put32(b, directory + 8 * e + 4, static_cast<uint32_t>(offsets[e]));
        memcpy(&b[offsets[e]], tags[e], 4);
    }
    Put32(b, rstp + 4, 8);
    Put16(b, inkd + 26, spec.inkLimit);
    b[abwp + 5] = 8;
    b[abwp + 6] = 1;
    Put16(b, abwp + 7, spec.rows);
    Put16(b, abwp + 9, spec.baseGamma);
    b[abwp + 12] = static_cast<uint8_t>(spec.maxIndex);
    for (int c = 0; c < 8; ++c) b[abwp + 15 + c] = static_cast<uint8_t>(spec.codes[c]);
    for (int i = 0; i < spec.rows; ++i) {
        b[abwp + 23 + i] = static_cast<uint8_t>(i);
        for (int c = 0; c < 8; ++c) Put16(b, abwp + 23 + spec.rows + 2 * (i * 8 + c), spec.level(i, c));
    }
    if (spec.balance) {
        b[ctcn + 4] = 8;
        b[ctcn + 5] = 1;
        b[ctcn + 6] = 4;
        b[ctcn + 7] = 1;
        for (int c = 0; c < 8; ++c) b[ctcn + 8 + c] = static_cast<uint8_t>(spec.codes[c]);
        for (int r = 0; r < 3; ++r) {
            Put16(b, ctcn + 16 + 4 * r, 75);
            Put16(b, ctcn + 18 + 4 * r, static_cast<uint16_t>(-75));
        }
        // Balance points -40, -10, 10, 40; curve values rise with the offset (C2 of the third is 0).
        const int16_t points[4] = {-40, 40, -10, 10};
        const int16_t curve[6] = {30, -30, 0, 20, -10, 5};
        for (int c = 0; c < 8; ++c) {
            for (int p = 0; p < 4; ++p) Put16(b, ctcn + 28 + 8 * c + 2 * p, static_cast<uint16_t>(points[p]));
            for (int k = 0; k < 6; ++k) Put16(b, ctcn + 92 + 12 * c + 2 * k, static_cast<uint16_t>(curve[k]));
        }
    }
    return b;
}

HalftoneParam Param() {
    HalftoneParam p{};
    p.mode = 1;
    p.inputKind = 1;
    p.inkSetType = 9;
    p.hRes = p.vRes = 720;
    p.outputBits = 2;
    p.lineCapacity = 720;
    return p;
}

CmAdjustParam DefaultAdjust() {
    return {0, 0, 220, 0, 0, 0, 0, 0, 0};
}

Bytes DotTableForm4(const std::vector<std::pair<int32_t, bool>>& channels) {
    const size_t area = 96 + 3 * 512 * 2;
    Bytes b(224 + area * channels.size(), 0);
    const uint8_t signature[4] = {0xFB, 0x69, 0xF7, 0xDC};
    memcpy(&b[4], signature, 4);
    Put32(b, 8, 4);
    Put16(b, 18, 512);
    Put16(b, 20, 16);
    Put16(b, 22, 4);
    Put16(b, 34, static_cast<uint32_t>(channels.size()));
    Put16(b, 208, 105);
    Put16(b, 212, 200);
    Put16(b, 216, 309);
    for (size_t c = 0; c < channels.size(); ++c) {
        const size_t offset = 224 + area * c;
        b[48 + 8 * c] = static_cast<uint8_t>(channels[c].first);
        Put32(b, 48 + 8 * c + 4, static_cast<uint32_t>(offset));
        Put32(b, offset + 8, 3);
        for (int k = 0; k < 3; ++k) Put16(b, offset + 32 + 4 * k, 100 * (k + 1));
        b[offset + 16] = channels[c].second;
        b[offset + 17] = b[offset + 18] = 1;
        for (int32_t e = 0; e < 512; ++e) {
            for (int32_t k = 0; k < 3; ++k) {
                Put16(b, offset + 96 + 2 * (k * 512 + e), e + 100 * k + 1000 * channels[c].first);
            }
        }
    }
    return b;
}

Bytes DotTableForm4Kind9(bool blackSmall) {
    return DotTableForm4({{0, blackSmall}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {7, true}, {11, true}});
}

Bytes DitherMatrix(int32_t width, int32_t height) {
    const size_t offset = 136;
    Bytes b(offset + 2 * static_cast<size_t>(width) * height, 0);
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    memcpy(&b[4], signature, 4);
    b[8] = 3;
    b[9] = 2;
    Put16(b, 10, offset);
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[22] = 2;
    b[24] = 5;
    for (int k = 0; k < 8; ++k) {
        Put16(b, 100 + 4 * k, k);
        Put16(b, 102 + 4 * k, 2 * k);
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) Put16(b, offset + 2 * (r * width + c), r * width + c);
    }
    return b;
}

Bytes CalibrationHeader(int32_t d0, int32_t d1, int32_t d2, const std::vector<std::array<int32_t, 3>>& entries,
                        const std::string& micro) {
    Bytes b(12, 0);
    memcpy(b.data(), "HL<c", 4);
    Put16(b, 8, 1);
    auto record = [&](Bytes r) {
        Put16(r, 0, static_cast<uint32_t>(r.size()));
        b.insert(b.end(), r.begin(), r.end());
    };
    record({0, 0, 0, 1, static_cast<uint8_t>(d0), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)});
    record({0, 0, 1, 2, 0, 1});
    record({0, 0, 2, 0, 1, 2});
    Bytes inks = {0, 0, 3, 9, 'P', 'r', 'o', '8', 0, static_cast<uint8_t>(entries.size()), 2};
    for (const auto& e : entries) {
        for (int32_t v : e) inks.push_back(static_cast<uint8_t>(v));
    }
    record(inks);
    Bytes names = {0, 0, 4, 2, 0};
    for (const std::string& name : {std::string("Other"), micro}) {
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
        names.push_back(name == "Other" ? 3 : 1);
    }
    record(names);
    record({0, 0, 0xFF});
    Put16(b, 10, 6);
    return b;
}

Bytes CalibrationTables(const std::vector<int32_t>& ids, int32_t value) {
    const size_t directory = 32;
    const size_t lists = directory + 8 * ids.size();
    Bytes b(lists + 512, 0);
    const uint8_t signature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
    memcpy(b.data(), signature, 8);
    Put16(b, 8, 1);
    Put16(b, 12, 255);
    Put16(b, 14, 1);
    Put16(b, 16, 2);
    b[18] = static_cast<uint8_t>(ids.size());
    b[19] = 3;
    for (size_t t = 0; t < ids.size(); ++t) {
        Put16(b, directory + 8 * t, ids[t]);
        for (int k = 0; k < 3; ++k) Put16(b, directory + 8 * t + 2 + 2 * k, static_cast<uint32_t>(lists));
    }
    for (int x = 0; x < 256; ++x) Put16(b, lists + 2 * x, value);
    return b;
}

}  // namespace cm_ic_test
