/*
 * Turns a parsed colour table source into a block with a directory and up to four tagged payloads.
 * The readers fill the source statement by statement, and the writer then checks how the parts fit
 * together before any payload is built. The payload helpers do no checks of their own: they size
 * and index their buffers from the code and row counts, so they must run after those checks. Each
 * helper returns a complete payload including its tag, and the writer joins them and records where
 * each begins. The block is not touched until all checks have passed.
 */
#include "ic_colour_table_source.h"

#include <cstring>
#include <string>

#include "engine/le_fields.h"

namespace {

constexpr size_t kDirectory = 24;  // entry count at 20, then 8-byte entries {tag, offset}
constexpr size_t kMaxColumns = 8;
constexpr size_t kMaxVersionedColumns = 10;
constexpr size_t kMaxRows = 256;
constexpr int16_t kBalanceRange = 75;

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

// Writes into existing bytes, so the vector must already reach at + 2. Negative values keep their
// two's complement form: -75 is stored as 0xFFB5.
void Put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
    HtWriteLe16(b.data() + at, static_cast<uint16_t>(v));
}

// Each payload starts with its tag.
std::vector<uint8_t> Payload(const char* tag, size_t size) {
    // The size includes the four tag bytes, so a payload's own fields start at offset 4. Bytes not
    // set later stay 0.
    std::vector<uint8_t> p(size, 0);
    memcpy(p.data(), tag, 4);
    return p;
}

std::vector<uint8_t> LevelTable(const IcColourTableSource& s) {
    const size_t n = s.codes.size();
    const size_t m = s.rows.size();
    // A 15-byte head, n codes, m input levels, then m x n 16-bit levels. Eight codes and 256 rows
    // give 15 + 8 + 256 + 4096 = 4375 bytes.
    std::vector<uint8_t> p = Payload("abwp", 15 + n + m + 2 * m * n);
    p[5] = static_cast<uint8_t>(n);
    p[6] = 1;
    Put16(p, 7, static_cast<int32_t>(m));
    Put16(p, 9, s.baseGamma);
    p[12] = s.maxIndex;
    memcpy(&p[15], s.codes.data(), n);
    memcpy(&p[15 + n], s.inputLevels.data(), m);
    // Row by row, channels side by side. In that 8 by 256 table, row 1 channel 2 lies at 279 + 2 *
    // (8 + 2) = 299.
    for (size_t i = 0; i < m; ++i)
        for (size_t c = 0; c < n; ++c) Put16(p, 15 + n + m + 2 * (i * n + c), s.rows[i][c]);
    return p;
}

// Codes from byte 8, then the three ranges, four points a channel and six curve values a channel.
std::vector<uint8_t> BalanceRecord(const IcColourTableSource& s) {
    const size_t n = s.codes.size();
    // Each part starts where the one before ends. With eight codes the ranges are at 16, the
    // points at 28, the curves at 92, and the payload is 188 bytes long.
    const size_t ranges = 8 + n;
    const size_t points = ranges + 12;
    const size_t curves = points + 8 * n;
    std::vector<uint8_t> p = Payload("ctcn", curves + 12 * n);
    p[4] = static_cast<uint8_t>(n);
    p[5] = 1;
    p[6] = 4;
    p[7] = static_cast<uint8_t>(s.balanceType);
    memcpy(&p[8], s.codes.data(), n);
    // Each range is a pair, upper bound first.
    for (size_t r = 0; r < 3; ++r) {
        Put16(p, ranges + 4 * r, kBalanceRange);
        Put16(p, ranges + 2 + 4 * r, -kBalanceRange);
    }
    // Balances are matched by channel code, so their order does not matter. A channel with no
    // balance keeps zeros, a balance for an unlisted code is ignored, and of two with the same
    // code the later one wins.
    for (size_t c = 0; c < n; ++c) {
        for (const auto& balance : s.balances) {
            if (balance.code != s.codes[c]) continue;
            for (size_t k = 0; k < 4; ++k) Put16(p, points + 8 * c + 2 * k, balance.points[k]);
            for (size_t k = 0; k < 6; ++k) Put16(p, curves + 12 * c + 2 * k, balance.curve[k]);
        }
    }
    return p;
}

std::vector<uint8_t> InkData(const IcColourTableSource& s) {
    // Version 5100 stores code and value pairs; otherwise the fixed list of 18 values is written,
    // 4 + 36 = 40 bytes with the tag.
    if (s.version != 5100) {
        std::vector<uint8_t> p = Payload("inkd", 4 + 2 * s.inkd.size());
        for (size_t i = 0; i < s.inkd.size(); ++i) Put16(p, 4 + 2 * i, s.inkd[i]);
        return p;
    }
    const size_t n = s.inkdCodes.size();
    std::vector<uint8_t> p = Payload("inkd", 6 + 3 * n);
    p[5] = static_cast<uint8_t>(n);
    // Codes and values form two separate runs. With two pairs the codes are at 6 and 7 and the
    // values at 8 and 10.
    for (size_t i = 0; i < n; ++i) {
        p[6 + i] = s.inkdCodes[i].first;
        Put16(p, 6 + n + 2 * i, s.inkdCodes[i].second);
    }
    return p;
}

}  // namespace

bool WriteIcColourTable(const IcColourTableSource& s, std::vector<uint8_t>* block, std::string* error) {
    if (s.version != 0 && s.version != 5000 && s.version != 5100) return Fail(error, "version 5000 or 5100");
    // Refused because InkData would silently drop the codes for any other version.
    if (s.version != 5100 && !s.inkdCodes.empty()) return Fail(error, "inkd codes need version 5100");
    for (const auto& [code, value] : s.inkdCodes)
        if (code >= 24) return Fail(error, "inkd codes 0 to 23");
    const size_t maxColumns = s.version != 0 ? kMaxVersionedColumns : kMaxColumns;
    if (s.codes.empty() || s.codes.size() > maxColumns) return Fail(error, "1 to 8 channel codes (10 with a version)");
    if (s.rows.empty() || s.rows.size() > kMaxRows) return Fail(error, "1 to 256 rows");
    // LevelTable copies one input level for every row, so a shorter list would be read past its
    // end.
    if (s.inputLevels.size() != s.rows.size()) return Fail(error, "one input level a row");
    // LevelTable reads as many levels from each row as there are codes, so a short row would be
    // read out of bounds.
    for (const auto& row : s.rows)
        if (row.size() != s.codes.size()) return Fail(error, "every row needs one level a channel code");
    if (s.balanceType != -1) {
        if (s.balanceType < 0 || s.balanceType > 2) return Fail(error, "balance type 0, 1 or 2");
        // Eight codes are accepted with or without a version and ten only with one; nine gets no
        // balance record.
        const bool counts = s.codes.size() == kMaxColumns || (s.version != 0 && s.codes.size() == kMaxVersionedColumns);
        if (!counts) return Fail(error, "a balance record needs eight channel codes (or ten with a version)");
    }
    // The order here is the order of both the directory and the payloads.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> entries;
    std::vector<uint8_t> rstp = Payload("rstp", 8);
    HtWriteLe32(rstp.data() + 4, s.sampleBits);
    entries.emplace_back("rstp", rstp);
    entries.emplace_back("inkd", InkData(s));
    entries.emplace_back("abwp", LevelTable(s));
    if (s.balanceType != -1) entries.emplace_back("ctcn", BalanceRecord(s));

    // Three entries make a 48-byte directory. The first payload then starts at 48 and the second
    // at 56; with the fixed 40-byte list the third follows at 96.
    block->assign(kDirectory + 8 * entries.size(), 0);
    // Stored as text. Both accepted versions have exactly four digits, and the terminating zero is
    // not copied.
    if (s.version != 0) memcpy(block->data() + 16, std::to_string(s.version).c_str(), 4);
    HtWriteLe32(block->data() + 20, static_cast<uint32_t>(entries.size()));
    for (size_t e = 0; e < entries.size(); ++e) {
        memcpy(block->data() + kDirectory + 8 * e, entries[e].first, 4);
        // The offset is the block's size before this payload is appended. The data pointer is
        // fetched anew each time, since an append can move the buffer.
        HtWriteLe32(block->data() + kDirectory + 8 * e + 4, static_cast<uint32_t>(block->size()));
        block->insert(block->end(), entries[e].second.begin(), entries[e].second.end());
    }
    return true;
}

Fields IcColourTableFields(IcColourTableSource* s) {
    Fields f;
    f.Scalar("sample-bits", &s->sampleBits);
    f.Custom("inkd", [s](const Values& values, std::string* error) {
        // All 18 values must come in one statement.
        if (!Count(values, s->inkd.size(), error)) return false;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!Fits<int16_t>(values[i], error)) return false;
            s->inkd[i] = static_cast<int16_t>(values[i]);
        }
        return true;
    });
    f.List("codes", &s->codes);
    f.Scalar("base-gamma", &s->baseGamma);
    f.Scalar("max-index", &s->maxIndex);
    f.Custom("row", [s](const Values& values, std::string* error) {
        if (values.size() < 2 || !Fits<uint8_t>(values[0], error)) {
            // Keeps a more exact message if one is already there.
            if (error->empty()) *error = "a row needs its input level and its levels";
            return false;
        }
        // Collected aside and stored after the last value fits, so the input levels and rows stay
        // equal in number. The width is checked by the writer, as the codes may come later.
        std::vector<uint16_t> levels;
        for (size_t i = 1; i < values.size(); ++i) {
            if (!Fits<uint16_t>(values[i], error)) return false;
            levels.push_back(static_cast<uint16_t>(values[i]));
        }
        s->inputLevels.push_back(static_cast<uint8_t>(values[0]));
        s->rows.push_back(std::move(levels));
        return true;
    });
    f.Scalar("balance-type", &s->balanceType);
    f.Scalar("version", &s->version);
    f.Custom("inkd-code", [s](const Values& values, std::string* error) {
        // Checks the storage size only; the slot limit of 23 is applied by the writer.
        if (!Count(values, 2, error) || !Fits<uint8_t>(values[0], error) || !Fits<uint16_t>(values[1], error)) {
            return false;
        }
        s->inkdCodes.emplace_back(static_cast<uint8_t>(values[0]), static_cast<uint16_t>(values[1]));
        return true;
    });
    f.Custom("balance", [s](const Values& values, std::string* error) {
        // One code, four points and six curve values. Value 4 ends the points and value 5 becomes
        // curve[0].
        if (!Count(values, 11, error)) return false;
        IcColourTableSource::Balance balance;
        balance.code = static_cast<int32_t>(values[0]);
        for (size_t k = 0; k < 10; ++k) {
            if (!Fits<int16_t>(values[k + 1], error)) return false;
            (k < 4 ? balance.points[k] : balance.curve[k - 4]) = static_cast<int16_t>(values[k + 1]);
        }
        s->balances.push_back(balance);
        return true;
    });
    return f;
}
