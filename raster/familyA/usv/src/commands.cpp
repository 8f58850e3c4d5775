/*
 * Turns engine values into printer commands and appends them to the print-file stream. The
 * operations work out and check the arguments, then go through Must to usv_command, which builds
 * the bytes of one command in a vector and passes them to usv_write. Feature flags choose between
 * the plain and the extended forms, so one operation can send different commands, or none, on
 * different models. VerticalFeed and EndOfPass also update the planner state, and do so only after
 * their writes succeeded.
 */
#include "commands.h"

#include <vector>

namespace usv {
namespace {

constexpr uint8_t ESC = 0x1B;
// The longest move put into one command of kinds 7, 9 and 10; longer moves are split.
constexpr int kPiece = 0x3FFF;
constexpr int64_t kPositionLimit = 134217728;

// Low byte first. Higher bits are dropped without notice, 0x12345 giving 45 23, so callers check
// the range beforehand.
void Put16(std::vector<uint8_t>& out, int32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, int32_t value) {
    Put16(out, value & 0xFFFF);
    // Shifting as unsigned keeps the sign out of the upper half's arithmetic: -2 becomes FE FF FF
    // FF.
    Put16(out, static_cast<int32_t>(static_cast<uint32_t>(value) >> 16));
}

// A command that the feature flags rule out also returns 0, so it too ends as kWriteFailed.
void Must(UsvEngine& e, int kind, const CommandArgs& args) {
    if (usv_command(e, kind, args) != 1) throw Failure{kWriteFailed};
}

// The ESC i colour code of a channel index in the colour set, or -1 when the set has none.
int ColourCode(const UsvEngine& e, int index) {
    const int set = e.Flag(kColourSet);
    const int black = e.print.blackSelector;
    const bool single = e.channels == 1;
    static constexpr int kSet0[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24};
    static constexpr int kSet1[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10};
    static constexpr int kSet2[] = {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44};
    static constexpr int kSet3[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09};
    static constexpr int kSet5[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09, 0x40};
    static constexpr int kSet6[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x30};
    // Black selector 3 prints only the black channels: index 0 as 40, index 4 as 00 with one channel.
    auto selectorThree = [&]() {
        if (index == 0) return 0x40;
        if (index == 4 && single) return 0x00;
        return -1;
    };
    // Sets 3 and 5 (below eight channels): the seven codes with black as 00 or 40 by the selector.
    auto sevenCodes = [&](bool black40) {
        // Selector 3 overrides the table: apart from index 0, and index 4 on a one-channel job, no
        // channel has a code.
        if (black == 3) return selectorThree();
        if (index < 0 || index > 6) return -1;
        return index == 0 && black40 ? 0x40 : kSet3[index];
    };
    switch (set) {
        case 0: return index >= 0 && index <= 6 ? kSet0[index] : -1;
        case 1: return index >= 0 && index <= 6 ? kSet1[index] : -1;
        case 2: return index >= 0 && index <= 7 ? kSet2[index] : -1;
        // Sets 3 and 5 differ in their default black. Here it is 40 unless the selector is 1; in
        // set 5 it is 00 unless the selector is 2.
        case 3: return sevenCodes(black != 1);
        case 4: return index >= 0 && index <= 5 ? kSet3[index] : -1;
        case 5:
            // With eight channels the black selector plays no part.
            if (e.channels == 8) return index >= 0 && index <= 7 ? kSet5[index] : -1;
            return sevenCodes(black == 2);
        case 6:
            if (index < 0 || index > 7) return -1;
            return index == 4 && single ? 0x10 : kSet6[index];
        default: return -1;
    }
}

}  // namespace

int usv_write(const UsvTableSource* source, int kind, const uint8_t* bytes, size_t length) {
    if (kind == 2) return 0;
    if (kind == 11) return 1;
    if (source == nullptr || source->stream == nullptr) return 0;
    // An empty block succeeds without touching bytes, which may then be null.
    if (length == 0) return 1;
    return std::fwrite(bytes, 1, length, source->stream) == length ? 1 : 0;
}

// Kinds 0, 1 and 4 exist only without the extended raster flag, kinds 16 and 17 only with it.
// Arguments laid out through bytes keep just their low eight bits.
int usv_command(UsvEngine& e, int kind, const CommandArgs& args) {
    const bool extended = e.Flag(kExtendedRaster) != 0;
    std::vector<uint8_t> out;
    auto bytes = [&](std::initializer_list<int> values) {
        for (int v : values) out.push_back(static_cast<uint8_t>(v));
    };
    switch (kind) {
        case 0:
            if (extended) return 0;
            bytes({ESC, 'r', args.a});
            break;
        case 1:
            if (extended) return 0;
            bytes({ESC, '(', 'r', 2, 0, args.a, args.b});
            break;
        case 2: return usv_write(e.source, 2, nullptr, 0);
        case 3: return usv_write(e.source, 3, args.data, args.length);
        case 4:
            if (extended) return 0;
            bytes({ESC, '.', args.a, args.b, args.c, args.d});
            // The length here is a number of dots, not the number of data bytes that follow.
            Put16(out, static_cast<int32_t>(args.length));
            break;
        case 5: bytes({ESC, '(', 'i', 1, 0, args.a}); break;
        case 6: bytes({ESC, '(', 'V', 2, 0}); Put16(out, args.a); break;
        case 7: bytes({ESC, '(', 'v', 2, 0}); Put16(out, args.a); break;
        case 8: bytes({ESC, '$'}); Put16(out, args.a); break;
        case 9: bytes({ESC, '\\'}); Put16(out, args.a); break;
        // A0 05 is 1440, low byte first, the resolution at which HorizontalPosition picks this
        // kind.
        case 10: bytes({ESC, '(', '\\', 4, 0, 0xA0, 0x05}); Put16(out, args.a); break;
        case 11: return usv_write(e.source, 11, nullptr, 0);
        case 12: bytes({0x0D}); break;
        case 13: bytes({ESC, 0x06}); break;
        case 14: bytes({ESC, '(', 'd', 4, 0, 0xA0, 0x05}); Put16(out, args.a); break;
        case 15: bytes({ESC, '(', 'e', 2, 0, args.a, args.b}); break;
        case 16:
            if (!extended) return 0;
            bytes({ESC, '(', 'D', 4, 0});
            Put16(out, args.a);
            bytes({args.b, args.c});
            break;
        case 17:
            if (!extended) return 0;
            bytes({ESC, 'i', args.a, args.b, args.c});
            Put16(out, static_cast<int32_t>(args.length));
            Put16(out, args.d);
            break;
        case 18: bytes({ESC, '(', 'V', 4, 0}); Put32(out, args.a); break;
        case 19: bytes({ESC, '(', 'v', 4, 0}); Put32(out, args.a); break;
        case 20: bytes({ESC, '(', '$', 4, 0}); Put32(out, args.a); break;
        case 21: bytes({ESC, '(', 'K', 3, 0, 0, args.a, args.b}); break;
        case 22: bytes({ESC, 'U', args.a}); break;
        case 23:
            bytes({ESC, '(', 'i'});
            Put16(out, static_cast<int32_t>(args.length));
            out.insert(out.end(), args.data, args.data + args.length);
            break;
        case 24: bytes({ESC, '(', 'm', 1, 0, args.a}); break;
        case 25:
            bytes({ESC, '(', 'f'});
            // The count includes the byte 1 that follows it: a payload of 10 bytes gives 0B 00 01.
            // The payload itself is sent separately as kind 3.
            Put16(out, static_cast<int32_t>(args.length + 1));
            bytes({1});
            break;
        default: return 0;
    }
    return usv_write(e.source, kind, out.data(), out.size());
}

void ColourSelect(UsvEngine& e, int channelIndex) {
    // In extended mode the colour code travels in the raster header instead.
    if (e.Flag(kExtendedRaster) != 0) return;
    if (e.Flag(kTwoByteColour) == 12) {
        static constexpr int kPairs[6][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 4}, {1, 2}, {1, 1}};
        if (channelIndex < 0 || channelIndex > 5) throw Failure{kWriteFailed};
        Must(e, 1, {.a = kPairs[channelIndex][0], .b = kPairs[channelIndex][1]});
        return;
    }
    static constexpr int kFour[] = {0, 2, 1, 4};
    static constexpr int kThree[] = {2, 1, 4};
    // Ink set 2 has three channels and no code 0, so its channel 0 is sent as 2.
    const int* codes = e.inkSet == 2 ? kThree : kFour;
    const int count = e.inkSet == 2 ? 3 : 4;
    if (channelIndex < 0 || channelIndex >= count) throw Failure{kWriteFailed};
    Must(e, 0, {.a = codes[channelIndex]});
}

// Announces a block of raster data. bytes is the length before it is divided by the interleave,
// and the sizes are checked because they go into fields of one or two bytes.
void RasterHeader(UsvEngine& e, int channelIndex, bool compressed, int bytes, int lines, int interleave) {
    if (e.Flag(kExtendedRaster) != 0) {
        const int code = ColourCode(e, channelIndex);
        if (code < 0) throw Failure{kWriteFailed};
        const int count = bytes / interleave;
        if (count > 65535) throw Failure{0};
        Must(e, 17, {.a = code, .b = compressed ? 1 : 0, .c = e.print.dotSizeByte, .d = lines,
                     .length = static_cast<size_t>(count)});
        return;
    }
    if (lines >= 256) throw Failure{0};
    // 180 bytes at interleave 2 are 720 dots.
    const int dots = bytes * 8 / interleave;
    if (dots > 65535) throw Failure{0};
    // Both spacings are in units of 1/3600 inch. At 720 dpi a pitch of 6 gives 3600 / 120 = 30,
    // and interleave 2 gives h = 10.
    const int v = 3600 / (e.vRes / e.Pitch());
    const int h = interleave * 3600 / e.hRes;
    Must(e, 4, {.a = compressed ? 1 : 0, .b = v, .c = h, .d = lines, .length = static_cast<size_t>(dots)});
}

void RasterResolution(UsvEngine& e) {
    if (e.Flag(kExtendedRaster) == 0) return;
    int v = 14400 / (e.vRes / e.Pitch());
    // At 720 dpi and pitch 6, v is 14400 / 120 = 120, and 240 once doubled. It is sent as a single
    // byte.
    if (e.Flag(kColourSet) == 2 || e.print.splitPass) v *= 2;
    const int h = e.phases[2].interleave * 14400 / e.hRes;
    Must(e, 16, {.a = 14400, .b = v, .c = h});
}

void DotSize(UsvEngine& e, int value) {
    if (e.hRes != 1440) value *= 1440 / e.vRes;
    Must(e, 15, {.a = value, .b = e.print.dotSizeByte});
}

// Moves the head by one of three methods chosen by the flags: a dot-size command, which leaves out
// the coarse offset, an absolute position, or a series of relative moves.
void HorizontalPosition(UsvEngine& e, int64_t p, int interleave, bool secondHalf) {
    const int64_t x = e.coarseX;
    if (e.Flag(kPositionByDotSize) != 0) {
        Must(e, 15, {.a = static_cast<int32_t>(p), .b = e.print.dotSizeByte});
        return;
    }
    // With 1440 dpi, a coarse offset of 10 in 720 dpi units and p = 5, the value is 5 + 10 * 2 =
    // 25, or 45 when the masks rotate.
    if (e.Flag(kAbsolutePosition) != 0) {
        // p counts dots of the horizontal resolution (half dots when the column masks rotate).
        const int64_t value = p + x * e.DotsPerOffsetUnit() * (e.print.rotationKind != 0 ? 2 : 1);
        // The left edge needs no command, except for the second block of a split pass.
        if (p == 0 && x == 0 && !secondHalf) return;
        if (value < 0 || value >= kPositionLimit) throw Failure{0};
        Must(e, 20, {.a = static_cast<int32_t>(value)});
        return;
    }
    (void)interleave;
    const bool fine = e.hRes == 1440;
    // At 1440 dpi the move is in 1440ths, so the coarse offset counts double.
    int64_t n = fine ? p + 2 * x : p + x;
    if (n == 0 && x == 0) return;
    if (n < 0) throw Failure{0};
    // A move of 20000 goes out as 16383 and 3617.
    while (n > 0) {
        const int piece = static_cast<int>(std::min<int64_t>(n, kPiece));
        Must(e, fine ? 10 : 9, {.a = piece});
        n -= piece;
    }
}

// Feeds the paper and keeps verticalPosition in step. The long form sends a command even for 0
// lines, the short form sends none. A negative feed fails the pass without a code.
void VerticalFeed(UsvEngine& e, int lines) {
    if (lines < 0) throw Failure{0};
    if (e.Flag(kLongFeed) != 0) {
        Must(e, 19, {.a = lines});
    } else {
        for (int rest = lines; rest > 0;) {
            const int piece = std::min(rest, kPiece);
            Must(e, 7, {.a = piece});
            rest -= piece;
        }
    }
    // Reached only when all pieces were written, so a failed feed does not move the recorded
    // position.
    e.state.verticalPosition += lines;
}

// Even passes send 31 and odd ones 33. Without channel shifts nothing is sent.
void Direction(UsvEngine& e, int passCounter) {
    if (e.Flag(kDirection) == 0 || !e.hasChannelShift) return;
    Must(e, 22, {.a = passCounter % 2 == 0 ? 0x31 : 0x33});
}

// A switchValue of -1 means the mode has no switch; that is not tested here, so the caller has to.
void ColourMonoSwitch(UsvEngine& e, int monochrome) {
    Must(e, 21, {.a = monochrome, .b = e.print.switchValue});
}

// Sends the set-up commands of a job in a fixed order: interleave, dot size, resolution, the escM
// value, then the payload.
void JobStart(UsvEngine& e) {
    switch (e.Flag(kInterleaveCommand)) {
        case 1:
            // This form takes only the first byte, and an empty string sends nothing; case 2 sends
            // the whole string with its length.
            if (!e.print.interleave.empty()) Must(e, 5, {.a = e.print.interleave[0]});
            break;
        case 2:
            Must(e, 23, {.data = e.print.interleave.data(), .length = e.print.interleave.size()});
            break;
        default: break;
    }
    if (e.Flag(kDotSizeCommand) != 0) DotSize(e, 0);
    RasterResolution(e);
    if (e.print.escM != -1) {
        // escM holds two values, the high byte for rotating column masks and the low byte
        // otherwise: 0x1210 gives 12 or 10.
        const int value = e.print.rotationKind != 0 ? (e.print.escM >> 8) & 0xFF : e.print.escM & 0xFF;
        Must(e, 24, {.a = value});
    }
    // Kind 25 announces the length of the payload, so the raw bytes have to follow it directly.
    if (e.payloadGiven) {
        Must(e, 25, {.length = e.payload.size()});
        Must(e, 3, {.data = e.payload.data(), .length = e.payload.size()});
    }
}

// Only mode class 1 ends a pass with a command; for other classes passPrinted stays as it is.
void EndOfPass(UsvEngine& e) {
    if (e.mode.modeClass != 1) return;
    Must(e, 13, {});
    e.state.passPrinted = false;
}

void CarriageReturn(UsvEngine& e) {
    if (e.Flag(kCarriageReturn) != 0) Must(e, 12, {});
}

void RawData(UsvEngine& e, const uint8_t* data, size_t length) {
    Must(e, 3, {.data = data, .length = length});
}

}  // namespace usv
