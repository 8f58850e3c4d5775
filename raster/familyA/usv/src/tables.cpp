/*
 * Turns numbered tables of 16-bit words into the engine's print settings. Each step builds on
 * earlier ones: ReadVerticalParams sets the selector by which ChoosePrintMode picks a table, the
 * mode number found there picks the weave that ReadWeave loads, and BuildMaskTables follows the
 * passes and interleave of that weave. ReadHeadOffsets comes after the weave too, because blank
 * skipping, which the weave sets, clears the offsets. Table checks the bounds of each word it
 * returns, so the functions can follow counts and row numbers from the data, and a malformed table
 * ends in a thrown Failure.
 */
#include "tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/atomic_file.h"

namespace usv {
namespace {

constexpr int kLowFolder = 1001;
// The size limit, 16,777,216 bytes, passed to ReadWholeFile for one table.
constexpr size_t kLargestTable = size_t{1} << 24;

// A static inside the function exists from its first use on, whatever the start-up order of other
// statics. While it is empty, tables come from files.
TableReader& TestReader() {
    static TableReader reader;
    return reader;
}

// Tail words after the 13 of a first-model-table row, by selector.
int TailLength(int selector) {
    // Must agree with ReadTail, because the row stride follows from it: selector 9 makes rows of
    // 13 + 6 = 19 words. A tail may hold words ReadTail passes over, such as the second word of
    // selector 6.
    static constexpr int kTails[16] = {0, 0, 1, 1, 3, 3, 2, 4, 4, 6, 2, 3, 4, 6, 2, 6};
    return selector >= 0 && selector < 16 ? kTails[selector] : 0;
}

void Check(bool ok, int code = kBadTable) {
    if (!ok) throw Failure{code};
}

// Codes 4 and 5 ask for variant 0 or 1 outside extended mode, 8 and 9 for the same variants inside
// it. Code 9 thus accepts variant 1 in extended mode and nothing else. An unknown code rejects the
// row instead of failing the table.
bool VariantAccepted(int code, const ModeBits& mode) {
    switch (code) {
        case -1:
            return true;
        case 0:
        case 1:
            return code == mode.variant;
        case 4:
        case 5:
            return !mode.extended && code - 4 == mode.variant;
        case 8:
        case 9:
            return mode.extended && code - 8 == mode.variant;
        case -4:
            return !mode.extended;
        case -8:
            return mode.extended;
        default:
            return false;
    }
}

// Tests just zero against nonzero: a key of 2 accepts a paperKind of 1 as well.
bool PaperAccepted(int key, const ModeBits& mode) {
    if (key == -1) return true;
    return key == 0 ? mode.paperKind == 0 : mode.paperKind != 0;
}

// The tail of selectors 2 to 15 into the print mode; the row's weave flag is returned.
int ReadTail(const UsvEngine& e, const Table& t, size_t at, int selector, PrintMode& m) {
    auto w = [&](int i) { return t[at + 13 + static_cast<size_t>(i)]; };
    int weave = 0;
    // Stays -1 for selectors whose tail has no rotation word, and then the mode keeps its default
    // rotationKind.
    int rotation = -1;
    int bottomCode = 0;
    switch (selector) {
        case 2: m.bodyStart = w(0); break;
        case 3: m.topStart = w(0); break;
        case 4: m.bodyStart = w(0); m.blackSelector = w(1); weave = w(2) > 0 ? 1 : 0; break;
        case 5: m.bodyStart = w(0); weave = w(1); bottomCode = w(2); break;
        case 6: m.topStart = w(0); break;
        case 7: m.topStart = w(0); m.escM = w(1); m.payloadNumber = w(2); rotation = w(3); break;
        case 8: m.bodyStart = w(0); m.blackSelector = w(1); weave = w(2); rotation = w(3); break;
        case 9:
            m.topStart = w(0); weave = w(1); bottomCode = w(2); m.escM = w(3); m.payloadNumber = w(4);
            rotation = w(5);
            break;
        case 10: m.topStart = w(0); rotation = w(1); break;
        case 11: m.topStart = w(0); rotation = w(2); break;
        case 12: m.bodyStart = w(0); weave = w(1); bottomCode = w(2); rotation = w(3); break;
        case 13:
            m.topStart = w(0); m.blackSelector = w(1); m.escM = w(2); bottomCode = w(3); rotation = w(4);
            weave = w(5);
            break;
        case 14: m.topStart = w(0); m.escM = w(1); break;
        case 15:
            m.topStart = w(0); m.splitPass = w(1) == 4; m.escM = w(2); bottomCode = w(3); rotation = w(4);
            m.clearBottomDistance = w(5) == 0;
            break;
        default: break;
    }
    // In these selectors one word carries two values: bit 2 is the split flag and the low two bits
    // the selector. A word of 6 gives splitPass true and blackSelector 2. Selector 15 has a
    // separate word for the flag and compares it with exactly 4.
    if (selector == 4 || selector == 8 || selector == 13) {
        m.splitPass = (m.blackSelector & 4) != 0;
        m.blackSelector &= 3;
    }
    m.bottomLengthCode = bottomCode;
    if (e.mode.rotation && rotation != -1) m.rotationKind = rotation;
    return weave != 0 ? 1 : 0;
}

// The first row that passes all tests wins, so the order of rows in the table is their priority.
// e.print is written on a match and otherwise left alone.
bool FirstTableRow(UsvEngine& e, const Table& t) {
    const int selector = e.vertical.selector;
    const size_t stride = 13 + static_cast<size_t>(TailLength(selector));
    const int rows = t[0];
    for (int r = 0; r < rows; ++r) {
        const size_t at = 1 + stride * static_cast<size_t>(r);
        auto w = [&](int i) { return t[at + static_cast<size_t>(i)]; };
        if (!(w(0) == e.mediaClass || w(0) == -1 || e.mode.anyMedia)) continue;
        if (w(1) != e.hRes || w(2) != e.vRes || w(3) != e.mode.modeClass) continue;
        if (!VariantAccepted(w(4), e.mode)) continue;
        if (w(7) > 0 && w(7) != e.mode.bitsPerPixel) continue;
        if (!PaperAccepted(w(11), e.mode)) continue;
        // Built anew for each row, so the tail of a row rejected below leaves nothing behind for
        // the next one.
        PrintMode m;
        const int weave = selector >= 2 ? ReadTail(e, t, at, selector, m) : 0;
        // The weave flag sits in the tail, so this test has to wait until ReadTail has run.
        // Selectors 0 and 1 have no such flag and skip the test.
        if (selector >= 2 && weave != (e.mode.bit14 ? 1 : 0)) continue;
        m.modeNumber = w(5);
        m.dotSizeByte = w(6) & 0xFF;
        m.nozzleResolution = w(8);
        m.secondNumber = w(9);
        m.interleave = {static_cast<uint8_t>(w(10))};
        m.switchValue = w(12);
        m.weaveFlag = weave;
        e.print = m;
        return true;
    }
    return false;
}

// The 1107 row r as a string: a length word, then the bytes one per word (at most 16).
std::vector<uint8_t> StringRow(const Table& t1107, int r) {
    // Word 0 is the row width. With a width of 17, row 2 starts at word 35: its length is there
    // and its bytes begin at word 36.
    const int m = t1107[0];
    Check(m > 0 && r >= 0);
    const size_t at = 1 + static_cast<size_t>(m) * static_cast<size_t>(r);
    const int length = std::min(t1107[at], 16);
    Check(length >= 0);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(t1107[at + 1 + static_cast<size_t>(i)]));
    return bytes;
}

// Follows a chain of tables: a matching 10-word row names a row of table 1106 in its last word,
// and that row names two rows of table 1107, one for the interleave string and one for the dot
// size.
bool SecondTableRow(UsvEngine& e, const UsvTableSource& source, const Table& t) {
    const int rows = t[0];
    for (int r = 0; r < rows; ++r) {
        const size_t at = 1 + 10 * static_cast<size_t>(r);
        auto w = [&](int i) { return t[at + static_cast<size_t>(i)]; };
        if (!(w(0) == e.mediaClass || w(0) == -1 || e.mode.anyMedia)) continue;
        if (w(1) != e.hRes || w(2) != e.vRes || w(3) != e.mode.modeClass) continue;
        if (w(4) != -1 && w(4) != e.mode.variant) continue;
        if (w(5) > 0 && w(5) != e.mode.bitsPerPixel) continue;
        const Table t1106 = LoadTable(source, 1106);
        const int length = t1106[0];
        Check(length > 0 && w(9) >= 0);
        const size_t d = 1 + static_cast<size_t>(length) * static_cast<size_t>(w(9));
        auto detail = [&](int i) { return t1106[d + static_cast<size_t>(i)]; };
        // A nonzero paperKind takes precedence over extended mode. A negative number means that
        // the row has no mode for this case, and the search goes on with the next row.
        const int number = e.mode.paperKind != 0 ? detail(1) : e.mode.extended ? detail(3) : detail(0);
        if (number < 0) continue;
        const Table t1107 = LoadTable(source, 1107);
        PrintMode m;
        m.modeNumber = number;
        m.secondNumber = detail(2);
        m.nozzleResolution = detail(4);
        m.interleave = StringRow(t1107, detail(8));
        const int dotRow = detail(9);
        Check(t1107[0] > 0 && dotRow >= 0);
        // The extra 1 steps over the length word to the first byte of the string row.
        m.dotSizeByte = t1107[1 + static_cast<size_t>(t1107[0]) * static_cast<size_t>(dotRow) + 1] & 0xFF;
        m.switchValue = detail(10);
        e.print = m;
        return true;
    }
    return false;
}

// A positive override wins. Otherwise c[0] = 60 and c[1] = 180 give 180 / 60 + 1 = 4 passes. The
// zero test also guards the division.
int PassesPerLine(const std::array<int, 5>& c, int override) {
    if (override > 0) return override;
    if (c[0] == 0 || c[1] < c[0]) return 1;
    return c[1] / c[0] + 1;
}

// The phase's c and modeNumber must be filled in before the call. Interleave starts equal to the
// pass count, the rule for mediaClass 1 may lower it to 1, and a positive override replaces either
// result. Callers pass -1 for no override.
void SetGeometry(const UsvEngine& e, Phase& phase, int passesOverride, int interleaveOverride) {
    phase.passesPerLine = PassesPerLine(phase.c, passesOverride);
    phase.interleave = phase.passesPerLine;
    if (phase.modeNumber < 108 && e.mediaClass == 1 && phase.passesPerLine == 2) phase.interleave = 1;
    if (interleaveOverride > 0) phase.interleave = interleaveOverride;
    for (int c : phase.c) Check(c >= 0 && c <= 4096);
    Check(phase.passesPerLine <= 16 && phase.interleave <= 16);
}

// A feed given as a code (negative) or a table-101 sequence number.
void SetFeed(Row& row, int value, const Table& t101) {
    if (value < 0) {
        row.feedCode = value;
        return;
    }
    // Code -5 marks a row whose feeds come from the list, which therefore must not be empty.
    row.feedCode = -5;
    row.feeds = Sequence(t101, value);
    Check(!row.feeds.empty());
}

void SetMasks(Row& row, int number, const Table& t102, int passesPerLine) {
    for (int value : Sequence(t102, number)) {
        auto mask = static_cast<uint16_t>(value);
        // With four passes or fewer the low byte is repeated in the high one, so 0x01 becomes
        // 0x0101 and the table's own high byte is dropped.
        if (passesPerLine <= 4) mask = static_cast<uint16_t>((mask & 0xFF) | ((mask & 0xFF) << 8));
        row.masks.push_back(mask);
    }
}

// Fills the phases and rows for top, body and bottom from one row of table 1, then the pad from
// table 105 when there is one. Tables 101 and 102 are optional here: a missing one fails only when
// a word of this row refers to it.
void ReadBodyWeave(UsvEngine& e, const UsvTableSource& source) {
    const Table t1 = LoadTable(source, 1);
    const Table t101 = LoadOptionalTable(source, 101);
    const Table t102 = LoadOptionalTable(source, 102);
    const int length = t1[0];
    Check(length >= 16 && e.print.modeNumber >= 0);
    const size_t at = 1 + static_cast<size_t>(length) * static_cast<size_t>(e.print.modeNumber);
    auto w = [&](int i) { return t1[at + static_cast<size_t>(i)]; };
    Phase& body = e.phases[2];
    body.c = {w(0), w(1), w(2), w(3), w(12) == -1 ? 0 : w(12)};
    body.modeNumber = e.print.modeNumber;
    SetGeometry(e, body, w(11), w(13));
    // The three phases share one geometry, so the copies must come after SetGeometry has completed
    // the body.
    e.phases[1] = body;
    e.phases[3] = body;
    auto& rows = e.state.rows;
    rows[1].used = rows[2].used = rows[3].used = true;
    SetFeed(rows[1], w(4), t101);
    SetMasks(rows[1], w(5), t102, body.passesPerLine);
    // Here -1 stands for feed code -4; passed to SetFeed it would be stored as code -1.
    if (w(6) == -1) {
        rows[2].feedCode = -4;
    } else {
        SetFeed(rows[2], w(6), t101);
    }
    SetMasks(rows[2], w(7), t102, body.passesPerLine);
    SetFeed(rows[3], w(8), t101);
    // StoreSlots reserves no lines for the bottom when this distance is 0, so it has to be settled
    // before the store is sized.
    if (w(8) == -7) e.vertical.bottomDistance = 0;
    SetMasks(rows[3], w(9), t102, body.passesPerLine);
    rows[3].option = w(10);
    rows[2].startOffset = w(14);
    rows[1].passCount = w(15) == -1 ? kComputed : w(15);
    rows[2].passCount = kUnbounded;
    if (e.print.modeNumber == 307 || e.print.modeNumber == 308) rows[3].passCount = kUnbounded;
    if (length > 16) {
        if (e.mode.paperKind != 0 && w(16) != -1) e.print.paperKindOverride = w(16);
        e.print.skipLeadingBlank = w(17) > 0;
        e.print.feedBase = std::max(w(18), 0);
        e.print.topShift = std::max(w(19), 0);
        // ReadHeadOffsets clears all head offsets under the same condition; keep the two in step.
        if (e.print.skipLeadingBlank && !e.mode.extended) e.vertical.bottomDistance = 0;
    }

    if (!e.hasPad || e.print.secondNumber == -1) return;
    int second = e.print.secondNumber;
    // These two values add no pad phase and set the printable length back to the full page. For
    // -1002 the bottom row also takes feed code -4, provided bottomDistance is 0 after the changes
    // above.
    if (second == -1002 || second == -1001) {
        if (second == -1002 && e.vertical.bottomDistance == 0) rows[3].feedCode = -4;
        e.vertical.printableLength = e.pageLength;
        return;
    }
    // This range packs a pad row number together with a request for feed code -4 in the bottom
    // row: -998 means row 2 and -1000 means row 0.
    if (second >= -1000 && second <= -2) {
        rows[3].feedCode = -4;
        second += 1000;
    }
    const Table t105 = LoadTable(source, 105);
    const int padLength = t105[0];
    Check(padLength >= 8 && second >= 0);
    const size_t p = 1 + static_cast<size_t>(padLength) * static_cast<size_t>(second);
    auto pw = [&](int i) { return t105[p + static_cast<size_t>(i)]; };
    Phase& pad = e.phases[4];
    pad.c = {pw(0), pw(1), pw(2), pw(3), 0};
    pad.modeNumber = second;
    SetGeometry(e, pad, -1, pw(7));
    // The pad row takes the fixed feed code below, so a table that names another feed is refused.
    Check(pw(4) == -1);
    rows[4].used = true;
    rows[4].phase = 4;
    rows[4].feedCode = -4;
    SetMasks(rows[4], pw(5), t102, pad.passesPerLine);
    rows[4].option = pw(6);
    rows[4].passCount = kUnbounded;
}

// Reads six phases and their rows from one record of table 106, phase b feeding row b. Unlike
// ReadBodyWeave, it gives each phase its own geometry.
void ReadExtendedWeave(UsvEngine& e, const UsvTableSource& source) {
    const Table t106 = LoadTable(source, 106);
    const Table t101 = LoadOptionalTable(source, 101);
    const Table t102 = LoadOptionalTable(source, 102);
    size_t at = 0;
    // Records are a key, two dimensions and then their product in words, so one of 15 by 6 is 93
    // words long. There is no end marker to look for: when the mode is missing, the walk runs off
    // the table and the bounds check throws kBadTable.
    for (;;) {
        const int key = t106[at];
        Check(key >= 0);
        const int c = t106[at + 1];
        const int d = t106[at + 2];
        Check(c >= 0 && d >= 0);
        const size_t words = static_cast<size_t>(c) * static_cast<size_t>(d);
        if (key == e.print.modeNumber) {
            // 90 words are the 6 rows of 15 read below. Testing the last word here refuses a
            // truncated record before any phase is changed.
            Check(words >= 90 && t106.Has(at + 3 + words - 1));
            break;
        }
        at += 3 + words;
    }
    at += 3;
    for (int b = 0; b < 6; ++b) {
        const size_t r = at + 15 * static_cast<size_t>(b);
        auto w = [&](int i) { return t106[r + static_cast<size_t>(i)]; };
        Phase& phase = e.phases[b];
        phase.c = {w(0), w(1), w(2), w(3), w(4)};
        phase.modeNumber = e.print.modeNumber;
        SetGeometry(e, phase, w(5), w(8));
        Row& row = e.state.rows[b];
        row.used = true;
        row.phase = b;
        SetFeed(row, w(6), t101);
        SetMasks(row, w(7), t102, phase.passesPerLine);
        row.passCount = w(9) == -1 ? kComputed : w(9) == -2 ? kUnbounded : w(9);
        // Tests for kComputed by name, so other negative counts from the table are refused.
        Check(row.passCount >= 0 || row.passCount == kComputed);
        row.option = w(10);
        row.feedBase = std::max(w(11), 0);
        if (b == 2) {
            e.print.feedBase = row.feedBase;
            e.print.topShift = std::max(w(12), 0);
        }
    }
    // Overrides whatever count the table gave for the body.
    e.state.rows[2].passCount = kUnbounded;
    // The mode-specific rotations of option -500 are not part of any table of ours.
    Check(e.state.rows[3].option != -500 && e.state.rows[5].option != -500, kNoRule);
}

}  // namespace

// Words are little-endian and signed, so the bytes FF FF read as -1, the value many fields use for
// "none" or "any". An odd last byte is dropped.
Table::Table(const uint8_t* bytes, size_t size) {
    words_.resize(size / 2);
    for (size_t i = 0; i < words_.size(); ++i) {
        words_[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
}

// Also guards tables that failed to load: an empty one throws on the first word asked of it.
int Table::operator[](size_t i) const {
    if (i >= words_.size()) throw Failure{kBadTable};
    return words_[i];
}

void SetTableReaderForTesting(TableReader reader) {
    TestReader() = std::move(reader);
}

// A file that cannot be read gives an empty table, not an error, so callers can load it before
// they know whether a row needs it. A test reader, when set, replaces the files entirely. Table
// 107 is read from 1001/107.bin, while numbers from 1000 up use the folder named by the source.
Table LoadOptionalTable(const UsvTableSource& source, int n) {
    if (TestReader()) {
        const auto bytes = TestReader()(n);
        return bytes ? Table(bytes->data(), bytes->size()) : Table{};
    }
    const int folder = n < 1000 ? kLowFolder : source.highTableFolder;
    const std::string path = std::string(source.folder) + "/" + std::to_string(folder) + "/" + std::to_string(n) + ".bin";
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(path, bytes, kLargestTable) != 0) return {};
    return Table(bytes.data(), bytes.size());
}

Table LoadTable(const UsvTableSource& source, int n) {
    Table t = LoadOptionalTable(source, n);
    Check(!t.empty());
    return t;
}

// Converts from a scale of 360 to v lines by a whole ratio: 10 becomes 5 at v = 180 and 20 at v =
// 720. Below 360 the remainder is cut off, so 5 at 180 gives 2.
int LinesOf(int value, int v) {
    if (v <= 0) throw Failure{kBadJob};
    return v < 360 ? value / (360 / v) : value * (v / 360);
}

// Each record is a number, a count and that many values; a record with 3 values at word 1 puts the
// next one at word 6. The number -1 means no sequence and gives an empty list, but any other
// number that is not found is an error.
std::vector<int> Sequence(const Table& t, int number) {
    if (number == -1) return {};
    const int count = t[0];
    size_t at = 1;
    for (int i = 0; i < count; ++i) {
        const int n = t[at + 1];
        Check(n >= 0);
        if (t[at] == number) {
            std::vector<int> values;
            for (int j = 0; j < n; ++j) values.push_back(t[at + 2 + static_cast<size_t>(j)]);
            return values;
        }
        at += 2 + static_cast<size_t>(n);
    }
    throw Failure{kBadTable};
}

// Word 0 tells how many parameters follow. One past that count takes its default, so shorter
// tables still load.
void ReadVerticalParams(UsvEngine& e, const Table& t) {
    const int n = t[0];
    Check(n >= 0);
    auto given = [&](int p) { return p < n; };
    auto value = [&](int p, int otherwise) { return given(p) ? t[1 + static_cast<size_t>(p)] : otherwise; };
    VerticalParams& vp = e.vertical;
    const int v = e.vRes;
    vp.threshold = value(0, 253) & 0xFF;
    vp.topOffset = LinesOf(value(1, 0), v);
    vp.topPosition = LinesOf(e.hasPad ? value(3, 0) : value(2, 0), v);
    vp.dotSizeMode = value(4, 1);
    // Replaces the offset set above, so it must stay after it.
    if (e.mode.extended && given(5)) vp.topOffset = LinesOf(value(5, 0), v);
    vp.topSkip = e.mode.extended ? LinesOf(value(6, 0), v) : 0;
    vp.selector = value(7, 0);
    Check(vp.selector >= 0 && vp.selector <= 15);
    // Remaps a nonzero paperKind. The bottomDistance test further down and ChoosePrintMode later
    // both see the new value.
    if (e.mode.paperKind != 0 && given(9)) e.mode.paperKind = value(9, 0);
    vp.horizontalUnit = value(11, e.hRes);
    vp.maxChannelOffset = value(12, 0);
    vp.bottomEntry = e.mode.extended ? 0 : value(13, 0);
    vp.printableLength = e.pageLength;
    if (e.mode.extended && value(14, 0) > 0) vp.printableLength = e.pageLength - LinesOf(value(14, 0), v);
    if (e.mode.bit14 && !e.mode.extended && value(15, 0) > 0) {
        vp.printableLength = e.pageLength - LinesOf(value(15, 0), v);
    }
    vp.bottomDistance = (e.mode.paperKind != 0 || e.mode.bit14) ? 0 : LinesOf(value(16, 0), v);
    Check(vp.printableLength > 0 && vp.bottomDistance >= 0);
}

void ReadFeatureFlags(UsvEngine& e, const Table& t) {
    const int n = t[0];
    Check(n >= 0 && n <= 12);
    // Flags past the table's count keep the values they had.
    for (int i = 0; i < n; ++i) e.flags[static_cast<size_t>(i)] = t[1 + static_cast<size_t>(i)];
}

int DotSizeIndex(const Table& list, int number, int index, int dotSizeMode, int* value) {
    const int rows = list[0];
    size_t at = 1;
    for (int r = 0; r < rows; ++r) {
        const int key = list[at];
        const int kind = list[at + 1];
        const int n = list[at + 2];
        Check(n >= 0);
        if (key == number) {
            if (dotSizeMode == 1) {
                // The index packs two 2-bit fields, and kind says which one this list uses. Index
                // 5 is binary 0101, so kinds 3 and 12 both give 1, while kind -1 keeps the full 5.
                Check(kind == 3 || kind == -1 || kind == 12);
                index &= kind;
                if (kind == 12) index >>= 2;
            } else if (kind == 3) {
                // In this mode the index counts from 1 through groups of three, and kind 3 takes
                // the place in the group: 3 stays 3 and 4 becomes 1.
                index %= 3;
                if (index == 0) index = 3;
            } else if (kind == 12) {
                index = index / 3 + 1;
            } else {
                Check(kind == -1);
            }
            // An index outside the list falls back to the first entry, so the returned index can
            // differ from the one asked for.
            if (index < 1 || index > n) index = 1;
            Check(n >= 1);
            *value = list[at + 2 + static_cast<size_t>(index)];
            return index;
        }
        at += 3 + static_cast<size_t>(n);
    }
    throw Failure{kBadTable};
}

// Finds the row for the job, resolves list numbers to real mode numbers and derives the pitch.
// Must run after ReadVerticalParams, whose selector decides between the two table layouts.
void ChoosePrintMode(UsvEngine& e, const UsvTableSource& source) {
    static constexpr int kFirst[] = {1101, 1102, 1102, 1103, 0, 0, 0, 1103, 1103};
    static constexpr int kSecond[] = {1105, 1104, 1104, 1104, 0, 0, 0, 1104, 1104};
    const bool found = e.vertical.selector == 1
                           ? SecondTableRow(e, source, LoadTable(source, kSecond[e.inkSet]))
                           : FirstTableRow(e, LoadTable(source, kFirst[e.inkSet]));
    Check(found, kBadJob);
    // Makes ReadWeave set up the full set of rows instead of the body alone.
    if (e.print.modeNumber != 0) e.mode.modeClass = 1;

    const int start = e.dotIndexValue != -1 ? e.dotIndexValue : e.vertical.dotSizeMode == 1 ? 5 : 1;
    // Numbers from 1000 to 1999 are keys into a dot size list, not modes; the entry chosen by the
    // dot index takes their place. The second number is resolved the same way from its own list.
    if (e.print.modeNumber >= 1000 && e.print.modeNumber <= 1999) {
        DotSizeIndex(LoadTable(source, 1015), e.print.modeNumber, start, e.vertical.dotSizeMode, &e.print.modeNumber);
    }
    if (e.print.secondNumber >= 1000 && e.print.secondNumber <= 1999) {
        DotSizeIndex(LoadTable(source, 1016), e.print.secondNumber, start, e.vertical.dotSizeMode,
                     &e.print.secondNumber);
    }
    // Compares the resolved number, so it has to follow the list lookup.
    if (e.mode.paperKind != 0 && (e.print.modeNumber == 8 || e.print.modeNumber == 76)) e.print.modeNumber = 100;

    // Mode 0 takes the vertical resolution itself, which makes its pitch 1. Otherwise vRes 720
    // with a nozzle resolution of 180 gives pitch 4.
    const int nozzleResolution = e.print.modeNumber == 0 ? e.vRes : e.print.nozzleResolution;
    Check(nozzleResolution > 0 && e.vRes % nozzleResolution == 0);
    e.print.pitch = e.vRes / nozzleResolution;
    Check(e.print.pitch >= 1 && e.print.pitch <= 32);
}

void ReadWeave(UsvEngine& e, const UsvTableSource& source) {
    for (auto& row : e.state.rows) row = Row{};
    // ReadBodyWeave sets the phase of the pad row alone and relies on this default for rows 1 to
    // 3.
    for (int b = 0; b < 6; ++b) e.state.rows[b].phase = b;
    if (e.mode.modeClass != 1) {
        // Only the body: unbounded from line 0.
        const Table t1 = LoadTable(source, 1);
        ReadBodyWeave(e, source);
        auto& rows = e.state.rows;
        // Everything is read as for a full weave, then the rows around the body are switched off.
        rows[1].used = rows[3].used = rows[4].used = false;
        (void)t1;
    } else if (e.mode.weave106) {
        ReadExtendedWeave(e, source);
    } else {
        ReadBodyWeave(e, source);
    }
    if (e.print.modeNumber == 0 || e.state.rows[1].feedCode == -9) {
        e.vertical.topOffset = 0;
        e.vertical.topPosition = 0;
    }
}

void ReadHeadOffsets(UsvEngine& e, const Table& t107, const Table& t108) {
    e.offsets.fill(0);
    const int v = e.vRes;
    if (e.mediaClass >= 0) {
        const int length = t107[0];
        Check(length >= 14);
        const size_t at = 1 + static_cast<size_t>(length) * static_cast<size_t>(e.mediaClass);
        const int base = t107[at];
        Check(base > 0);
        for (int c = 0; c < kMaxChannels; ++c) {
            // 1/B inch as lines at v; the same product below B as above it.
            e.offsets[c] = static_cast<int>(static_cast<int64_t>(t107[at + 2 + static_cast<size_t>(c)]) * v / base);
        }
        const int black = e.print.blackSelector;
        // With these selections channel 0 prints with channel 7's offset. The correction below
        // follows the same swap for mediaClass 5.
        if ((e.mediaClass == 5 && black == 1) || (e.mediaClass == 9 && black == 2)) e.offsets[0] = e.offsets[7];
    }
    if (e.extra != 0 && !t108.empty() && e.mediaClass >= 0) {
        const int length = t108[0];
        Check(length >= 13);
        const size_t at = 2 + static_cast<size_t>(length) * static_cast<size_t>(e.mediaClass);
        const int divisor = t108[at];
        if (divisor != 0) {
            for (int c = 0; c < kMaxChannels; ++c) {
                const int factorChannel = (e.mediaClass == 5 && e.print.blackSelector == 1 && c == 0) ? 7 : c;
                const double f = t108[at + 1 + static_cast<size_t>(factorChannel)];
                const double change = f * e.extra * -5.0 * 2.0 / divisor * v / 25400.0 / 10.0;
                e.offsets[c] += static_cast<int>(std::round(change));
            }
            // Corrections can push offsets below zero. Subtracting the smallest one among the
            // channels in use brings it to 0 and keeps the distances between channels.
            const int smallest = *std::min_element(e.offsets.begin(), e.offsets.begin() + e.channels);
            for (int& offset : e.offsets) offset -= smallest;
        }
    }
    if (e.print.skipLeadingBlank && !e.mode.extended) e.offsets.fill(0);
    // Must come before the range check, since the subtraction above may have left unused channels
    // negative.
    for (int c = e.channels; c < kMaxChannels; ++c) e.offsets[c] = 0;
    for (int& offset : e.offsets) Check(offset >= 0 && offset <= 4096);
    for (int c = 0; c < kMaxChannels; ++c) e.order[c] = c;
    // Largest offset first, with equal ones in channel order: offsets 0, 6, 6, 2 give the order 1,
    // 2, 3, 0. The first entry then supplies maxOffset.
    std::stable_sort(e.order.begin(), e.order.begin() + e.channels,
                     [&](int a, int b) { return e.offsets[a] > e.offsets[b]; });
    e.maxOffset = e.offsets[e.order[0]];
}

void ReadPayload(UsvEngine& e, const Table& t109) {
    // Tells a missing payload from an empty one: a sequence without values still counts as given.
    e.payloadGiven = e.print.payloadNumber != -1;
    if (!e.payloadGiven) return;
    for (int value : Sequence(t109, e.print.payloadNumber)) e.payload.push_back(static_cast<uint8_t>(value));
}

void BuildMaskTables(UsvEngine& e, const Table& masks) {
    const int b = e.Bits();
    for (Phase& phase : e.phases) {
        for (auto& set : phase.tables) set.clear();
        int v = phase.passesPerLine;
        int k = phase.interleave;
        // These changes affect just the choice of tables; the phase keeps its own pass count and
        // interleave. Eight passes at 2 bits per pixel share the four-pass tables, and a single
        // pass uses those for two passes with interleave 1.
        if (b == 2 && v == 8 && k == 8) v = k = 4;
        if (v == 1 && k == 1) v = 2;
        std::vector<std::array<uint8_t, 256>> tables;
        auto section = [&](size_t word, int count) {
            for (int i = 0; i < count; ++i) {
                std::array<uint8_t, 256> table{};
                for (int x = 0; x < 256; ++x) {
                    table[x] = static_cast<uint8_t>(masks[word + 256 * static_cast<size_t>(i) + x] & 0xFF);
                }
                tables.push_back(table);
            }
        };
        // The sections lie back to back after word 0, each table taking 256 words: 4 tables from
        // word 1 end at 1025, 16 more at 5121, 2 at 5633 and 4 at 6657, where the 64 begin.
        if (v == k && k == 2) {
            section(1, 4);
        } else if (v == k && k == 4) {
            section(1025, 16);
        } else if (v == k && k == 8) {
            section(6657, 64);
        } else if (k == 1 && v == 2) {
            section(5121, 2);
        } else if (k == 1 && v == 4) {
            section(5633, 4);
        } else {
            continue;  // no tables: a masked pass of this phase fails
        }
        phase.tables[0] = tables;
        if (phase.c[4] > 0) {
            // Splits each table into two sets that cover alternate pixels and together give the
            // full one. At 1 bit per pixel, 0xFF splits into 0xAA and 0x55; at 2 bits the mask
            // 0xCC keeps bit pairs whole.
            const uint8_t high = b == 1 ? 0xAA : 0xCC;
            for (auto& table : tables) {
                std::array<uint8_t, 256> a{}, c{};
                for (int x = 0; x < 256; ++x) {
                    a[x] = table[x] & high;
                    c[x] = table[x] & static_cast<uint8_t>(~high);
                }
                phase.tables[1].push_back(a);
                phase.tables[2].push_back(c);
            }
        }
    }
}

}  // namespace usv
