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

}  // namespace cm_ic_test
