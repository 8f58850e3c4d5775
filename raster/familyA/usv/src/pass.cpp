#include "pass.h"

#include <algorithm>
#include <cstring>

#include "commands.h"
#include "plan.h"
#include "store.h"

namespace usv {
namespace {

constexpr int kLiteralLimit = 127;
constexpr int kRepeatLimit = 128;

size_t RunAt(const uint8_t* in, size_t n, size_t at) {
    size_t run = 1;
    while (at + run < n && run < kRepeatLimit && in[at + run] == in[at]) ++run;
    return run;
}

// The first code of a split: AAAA / CCCC for 2-way, 8888 / C0C0 for 4-way, 8080 / C000 for 8-way.
uint16_t FirstCode(int ways, int b) {
    switch (ways) {
        case 2: return b == 1 ? 0xAAAA : 0xCCCC;
        case 4: return b == 1 ? 0x8888 : 0xC0C0;
        case 8: return b == 1 ? 0x8080 : 0xC000;
        default: return 0xFFFF;
    }
}

uint16_t BaseMask(const UsvEngine& e, const Row& row, const Phase& phase) {
    const auto& s = e.state;
    const auto pick = [&](const std::vector<uint16_t>& masks) {
        return masks[static_cast<size_t>(s.passInRow) % masks.size()];
    };
    if (!row.masks.empty()) return pick(row.masks);
    if (!s.rows[2].masks.empty()) return pick(s.rows[2].masks);
    if (phase.passesPerLine <= 2) {
        const bool even = s.passCounter % 2 == 0;
        if (e.Bits() == 1) return even ? 0x5555 : 0xAAAA;
        return even ? 0x3333 : 0xCCCC;
    }
    throw Failure{kCannotPlace};
}

// What a line lacks, reduced to the first single pass code of the split that it lacks whole.
uint16_t SinglePassCode(uint16_t lacks, int ways, int b) {
    const uint16_t first = FirstCode(ways, b);
    for (int f = 0; f < ways; ++f) {
        const auto code = static_cast<uint16_t>(first >> (f * b));
        if ((code & lacks) == code) return code;
    }
    throw Failure{kCannotPlace};
}

// The ways of the split a phase's masks come from.
int SplitWays(const Phase& phase, int b) {
    return phase.passesPerLine == 1 ? 2 : std::min(phase.passesPerLine, b == 2 ? 4 : 8);
}

// The first and last forms of a middle mask: the low and the high half of each group of its columns
// (2222 and 8888 of AAAA). Eight-way codes have no other forms.
struct EdgeMasks {
    uint16_t first;
    uint16_t last;
};
EdgeMasks EdgeForms(uint16_t middle, int ways, int b) {
    const int group = ways * b * 2;  // bits of one group of columns
    uint16_t low = 0;
    switch (group) {
        case 4: low = 0x3333; break;
        case 8: low = 0x0F0F; break;
        case 16: low = 0x00FF; break;
        default: throw Failure{kCannotPlace};
    }
    return {static_cast<uint16_t>(middle & low), static_cast<uint16_t>(middle & ~low)};
}

// Which of a middle mask's forms nozzle i of a phase prints: 0 the middle, 1 the last, 2 the first.
int FormOf(const Phase& phase, int edge, int row, int i) {
    if (i >= phase.c[2] && i < phase.c[2] + edge && row != 1) return 2;
    if (i >= phase.Span() - edge && row != 3) return 1;
    return 0;
}

// The middle mask under which a nozzle printing the given form lays down what its line lacks: the
// split code whose form is exactly what is lacking, else one whose form the line lacks whole. Without
// edge forms what a line lacks is a code itself.
uint16_t LackedMiddle(uint16_t lacks, int ways, int b, int form) {
    if (form < 0) return lacks;
    const uint16_t firstCode = FirstCode(ways, b);
    for (const bool exact : {true, false}) {
        for (int f = 0; f < ways; ++f) {
            const auto code = static_cast<uint16_t>(firstCode >> (f * b));
            const EdgeMasks edges = EdgeForms(code, ways, b);
            const uint16_t printed = form == 2 ? edges.first : form == 1 ? edges.last : code;
            if (exact ? printed == lacks : (printed & lacks) == printed) return code;
        }
    }
    throw Failure{kCannotPlace};
}

bool ExtendedBottomException(int mode, bool extended) {
    if (!extended) return mode == 211;
    static constexpr int kModes[] = {205, 209, 210, 211, 216, 218, 223, 227, 244, 254, 255, 256, 270, 271};
    return std::find(std::begin(kModes), std::end(kModes), mode) != std::end(kModes);
}

// Places the nozzles: line, slot, mask, on or off. Throws kNotReady when a needed line is missing.
uint16_t PlaceNozzles(UsvEngine& e, const Row& row, const Phase& phase) {
    auto& s = e.state;
    const int p = e.Pitch();
    const int block = phase.Block();
    const int span = phase.Span();
    e.nozzles.assign(static_cast<size_t>(block), Nozzle{});
    const int reduction = TopReduction(e, phase);
    bool anyOn = false;
    for (int i = 0; i < block; ++i) {
        Nozzle& nz = e.nozzles[static_cast<size_t>(i)];
        nz.line = s.top + p * i;
        if (i < phase.c[2] || i >= span - reduction || !Printable(e, nz.line) ||
            OutsideBottomLength(e, nz.line))
            continue;
        for (int c = 0; c < e.channels; ++c) {
            const int data = nz.line + e.offsets[c];
            if (data > s.lastLine && !s.endOfData && data < s.pageLength) throw Failure{kNotReady};
        }
        nz.slot = FindSlot(e, nz.line);
        if (nz.slot == nullptr || nz.slot->mask == 0xFFFF) continue;
        nz.off = false;
        anyOn = true;
    }
    if (!anyOn) return 0xFFFF;

    const bool masked = phase.c[1] != 0 || phase.c[4] != 0;
    // Nozzles at each end of the head that print a middle mask's other forms.
    const int edge =
        phase.c[4] > 0 ? (phase.c[1] > 0 && phase.c[1] < phase.c[0] ? phase.c[1] : 0) + phase.c[4] : 0;
    uint16_t middle = 0xFFFF;
    const bool allZero = std::all_of(phase.c.begin(), phase.c.end(), [](int c) { return c == 0; });
    if (masked && !allZero && !(phase.c[1] < phase.c[0])) {
        const Nozzle* first = nullptr;
        int firstIndex = 0;
        for (const Nozzle& nz : e.nozzles) {
            if (!nz.off) {
                first = &nz;
                break;
            }
            ++firstIndex;
        }
        const uint16_t has = first->slot->mask;
        const auto lacks = static_cast<uint16_t>(~has);
        const int v = phase.passesPerLine;
        if (v <= 2) {
            middle = has == 0 ? BaseMask(e, row, phase)
                              : LackedMiddle(lacks, 2, e.Bits(),
                                             edge > 0 ? FormOf(phase, edge, s.row, firstIndex) : -1);
        } else if ((s.row == 3 || s.row == 5) &&
                   (row.masks.empty() || ExtendedBottomException(phase.modeNumber, e.mode.extended))) {
            middle = SinglePassCode(lacks, v, e.Bits());
        } else {
            if (row.masks.empty()) throw Failure{kCannotPlace};
            middle = BaseMask(e, row, phase);
        }
    }
    // With c4 the nozzles at both ends of the head print the middle mask's other forms, so the lines
    // they share with the next passes are laid down in halves; the top transition keeps the middle
    // mask at its first nozzles, the bottom transition at its last ones.
    const bool withEdges = edge > 0 && middle != 0xFFFF;
    const EdgeMasks edges =
        withEdges ? EdgeForms(middle, SplitWays(phase, e.Bits()), e.Bits()) : EdgeMasks{middle, middle};
    for (int i = 0; i < block; ++i) {
        Nozzle& nz = e.nozzles[static_cast<size_t>(i)];
        if (nz.off) continue;
        nz.tableSet = withEdges ? FormOf(phase, edge, s.row, i) : 0;
        nz.mask = nz.tableSet == 2 ? edges.first : nz.tableSet == 1 ? edges.last : middle;
        if ((nz.mask & nz.slot->mask) == 0) continue;
        if (s.row != 3) throw Failure{kCannotPlace};
        // The bottom transition takes the first mask where it fits and leaves the line otherwise.
        if (withEdges && (edges.first & nz.slot->mask) == 0) {
            nz.mask = edges.first;
            nz.tableSet = 2;
        } else {
            nz.off = true;
        }
    }
    return middle;
}

struct Extent {
    int first = 0;  // first byte printed
    int bytes = 0;
    int64_t position = 0;
};

// The columns a channel prints in this pass; bytes 0 when it has none.
Extent ChannelExtent(const UsvEngine& e, int channel, int interleave) {
    int leading = INT32_MAX;
    int trailing = INT32_MAX;
    for (const Nozzle& nz : e.nozzles) {
        if (nz.off) continue;
        Slot* data = FindSlot(const_cast<UsvEngine&>(e), nz.line + e.offsets[channel]);
        if (data == nullptr || data->blank[channel] != 0) continue;
        leading = std::min(leading, data->firstColumn[channel]);
        trailing = std::min(trailing, data->trailing[channel]);
    }
    Extent x;
    if (leading == INT32_MAX) return x;
    // A stored pixel is one dot of the horizontal resolution, the unit of the head position: the pass
    // starts at the pixel of its first byte, moved left until it lies on the pass alignment step.
    const int b = e.Bits();
    const int u = 2 * e.k2;
    const int64_t step = std::max(interleave * b * 8, 1);
    int l = leading - leading % u;
    int64_t t = int64_t{l} * 8 / b;
    for (int guard = 0; t % step != 0 && guard < 64; ++guard) {
        const int64_t back = (t % step) * b / 8;
        l = u * static_cast<int>((l - back) / u);
        if (l < 0) l = 0;
        t = int64_t{l} * 8 / b;
    }
    const int tail = u * (trailing / u);
    x.first = l;
    x.bytes = e.stored - l - tail;
    x.position = t;
    return x;
}

// Lines the nozzles of the next P passes reach hold data only in the first channel.
int Monochrome(UsvEngine& e, const Phase& phase) {
    const auto& s = e.state;
    const int p = e.Pitch();
    int reach = s.top + p * (phase.Block() - 1);
    for (int j = 1; j < p; ++j) reach += Feed(e, s.row, s.passInRow + j);
    int end = std::min(reach, s.pageLength - 1);
    if (s.endOfData) end = std::min(end, s.lastLine);
    for (int line = s.top; line <= end; ++line) {
        if (!Printable(e, line)) continue;
        if (line > s.lastLine) throw Failure{kNotReady};
        const Slot* slot = FindSlot(e, line);
        if (slot == nullptr) continue;
        for (int c = 1; c < e.channels; ++c) {
            if (slot->blank[c] == 0) return 0;
        }
    }
    return 1;
}

void SendChannel(UsvEngine& e, const Phase& phase, int index, int channel, const Extent& x, uint16_t middle,
                 bool& positioned) {
    const int k = phase.interleave;
    const int b = e.Bits();
    const int squeezed = (x.bytes + k - 1) / k;
    int f = 0;
    if (middle != 0xFFFF) {
        f = MaskIndex(middle, SplitWays(phase, b), b);
        if (f < 0) throw Failure{kNoRule};
    }
    // The nozzle lines, squeezed; the coded size decides the compression.
    std::vector<std::vector<uint8_t>> lines;
    lines.reserve(e.nozzles.size());
    size_t coded = 0;
    for (const Nozzle& nz : e.nozzles) {
        std::vector<uint8_t> line(static_cast<size_t>(squeezed), 0);
        Slot* data = nz.off ? nullptr : FindSlot(e, nz.line + e.offsets[channel]);
        if (data != nullptr && data->blank[channel] == 0) {
            const uint8_t* stored = data->data + static_cast<size_t>(channel) * e.stored + x.first;
            if (nz.mask == 0xFFFF && k == 1) {
                std::memcpy(line.data(), stored, line.size());
            } else if (nz.mask == 0xFFFF) {
                throw Failure{kNoRule};
            } else if (nz.tableSet != 0 && k == 1) {
                throw Failure{kNoRule};  // the halves split a squeezed line: without a squeeze there are none
            } else {
                Squeeze(phase, nz.tableSet, f, stored, x.bytes, line.data());
            }
        }
        coded += RunLengthCode(line.data(), line.size(), e.vertical.threshold, nullptr);
        lines.push_back(std::move(line));
    }
    const bool compress = k > 1 || coded < lines.size() * static_cast<size_t>(squeezed);

    int64_t position = x.position;
    if (position % (int64_t{k} * b * 8) != 0) throw Failure{0};
    if (e.print.rotationKind != 0) {
        const int n = e.state.passCounter;
        const int m = std::max(e.Pitch() * e.phases[2].passesPerLine / 2, 1);
        int value = 0;
        switch (e.print.rotationKind) {
            case 1: value = 2 * f + (n / m) % 2; break;
            case 2: value = 2 * f + n % 2; break;
            case 3: value = (n & 2) != 0 ? f + 2 : f; break;
            case 4: value = (n / m) % 2 == 1 ? f + 1 : 3 * f; break;
            case 5: value = 2 * f + ((n >> 1) & 1); break;
            default: break;
        }
        position = 2 * position + value;
    } else if (k > 1) {
        position += f % k;
    }
    if (e.Flag(kPositionByDotSize) != 0) {
        if (!positioned) HorizontalPosition(e, position, k, false);
        positioned = true;
        ColourSelect(e, index);
    } else {
        ColourSelect(e, index);
        HorizontalPosition(e, position, k, false);
    }
    // A split pass sends the even-numbered nozzles, then the odd-numbered ones under the second-half
    // colour index at the same column.
    const bool split = e.Flag(kColourSet) == 2 || e.print.splitPass;
    auto sendBlock = [&](int colourIndex, size_t first, size_t step) {
        const size_t count = (lines.size() - first + step - 1) / step;
        RasterHeader(e, colourIndex, compress, x.bytes, static_cast<int>(count), k);
        for (size_t n = first; n < lines.size(); n += step) {
            const auto& line = lines[n];
            if (compress) {
                e.codeBuffer.resize(line.size() + line.size() / 64 + 8);
                const size_t coded = RunLengthCode(line.data(), line.size(), e.vertical.threshold, e.codeBuffer.data());
                RawData(e, e.codeBuffer.data(), coded);
            } else {
                RawData(e, line.data(), line.size());
            }
        }
    };
    if (split) {
        sendBlock(index, 0, 2);
        HorizontalPosition(e, position, k, true);
        sendBlock(index + 4, 1, 2);
    } else {
        sendBlock(index, 0, 1);
    }
    CarriageReturn(e);
}

void Release(UsvEngine& e) {
    for (const Nozzle& nz : e.nozzles) {
        if (nz.off || nz.slot == nullptr) continue;
        nz.slot->mask = static_cast<uint16_t>(nz.slot->mask | nz.mask);
        if (nz.slot->mask != 0xFFFF) continue;
        for (int c = 0; c < e.channels; ++c) {
            Slot* data = FindSlot(e, nz.line + e.offsets[c]);
            if (data != nullptr) data->done[c] = 1;
        }
    }
    for (Slot& slot : e.slots) {
        if (!slot.free && slot.Complete()) slot.free = true;
    }
}

}  // namespace

size_t RunLengthCode(const uint8_t* in, size_t n, int threshold, uint8_t* out) {
    const auto signedThreshold = static_cast<int8_t>(threshold & 0xFF);
    const size_t r = std::max<size_t>(static_cast<size_t>(std::abs(int{signedThreshold})), 2);
    size_t written = 0;
    auto put = [&](uint8_t value) {
        if (out != nullptr) out[written] = value;
        ++written;
    };
    size_t at = 0;
    while (at < n) {
        const size_t run = RunAt(in, n, at);
        if (run >= r) {
            put(static_cast<uint8_t>(257 - run));
            put(in[at]);
            at += run;
            continue;
        }
        size_t length = signedThreshold < 0 ? run : std::min(r, n - at);
        while (at + length < n && length < kLiteralLimit) {
            const size_t next = RunAt(in, n, at + length);
            if (next >= r) break;
            length = std::min<size_t>(length + next, kLiteralLimit);
        }
        put(static_cast<uint8_t>(length - 1));
        for (size_t i = 0; i < length; ++i) put(in[at + i]);
        at += length;
    }
    return written;
}

int MaskIndex(uint16_t mask, int ways, int b) {
    const uint16_t first = FirstCode(ways, b);
    for (int f = 0; f < ways; ++f) {
        if (static_cast<uint16_t>(first >> (f * b)) == mask) return f;
    }
    return -1;
}

void Squeeze(const Phase& phase, int set, int maskIndex, const uint8_t* in, int bytes, uint8_t* out) {
    const auto& tables = phase.tables[static_cast<size_t>(set)];
    const int k = phase.interleave;
    const size_t base = static_cast<size_t>(maskIndex) * static_cast<size_t>(k);
    if (maskIndex < 0 || base + static_cast<size_t>(k) > tables.size()) throw Failure{kNoRule};
    for (int j = 0, o = 0; j < bytes; j += k, ++o) {
        uint8_t value = 0;
        for (int pos = 0; pos < k && j + pos < bytes; ++pos) value |= tables[base + pos][in[j + pos]];
        out[o] = value;
    }
}

void PrintPass(UsvEngine& e) {
    auto& s = e.state;
    const Row& row = s.rows[s.row];
    const Phase& phase = e.phases[row.phase];
    const uint16_t middle = PlaceNozzles(e, row, phase);

    std::vector<Extent> extents(static_cast<size_t>(e.channels));
    bool anyData = false;
    for (int c = 0; c < e.channels; ++c) {
        extents[c] = ChannelExtent(e, c, phase.interleave);
        if (extents[c].bytes > 0) anyData = true;
    }
    if (anyData) {
        const bool cycleStart = s.passCounter % e.Pitch() == 0;
        const int monochrome =
            e.print.switchValue >= 0 && e.channels >= 2 && cycleStart ? Monochrome(e, phase) : -1;
        if (!s.jobStarted) {
            JobStart(e);
            s.jobStarted = true;
        }
        if (monochrome >= 0) ColourMonoSwitch(e, monochrome);
        const int base = e.print.feedBase > 0 ? e.print.feedBase : e.vertical.topOffset;
        const int feed = base + s.top - s.verticalPosition;
        if (feed < 0) throw Failure{0};
        if (feed > 0) {
            VerticalFeed(e, feed);
        } else if (e.Flag(kEndOfPass) == 2 && s.passPrinted) {
            EndOfPass(e);
        }
        Direction(e, s.passCounter);
        bool positioned = false;
        for (int i = 0; i < e.channels; ++i) {
            const int channel = e.order[i];
            if (extents[channel].bytes > 0) SendChannel(e, phase, channel, channel, extents[channel], middle, positioned);
        }
        if (e.Flag(kEndOfPass) == 1) EndOfPass(e);
        s.passPrinted = true;
    }
    Release(e);
}

}  // namespace usv
