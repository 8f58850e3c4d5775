#include "plan.h"

#include <algorithm>
#include <vector>

#include "store.h"

namespace usv {
namespace {

constexpr int kFinishedRow = 6;

int FeedDepth(const UsvEngine& e, int b, int a, int depth) {
    if (depth > 6) throw Failure{kNoRule};
    const Row& row = e.state.rows[b];
    const Phase& phase = e.phases[row.phase];
    switch (row.feedCode) {
        case -12:
        case -9: return 0;
        case -11:
            for (int n = b + 1; n < 6; ++n) {
                if (RowPasses(e, n) > 0) return FeedDepth(e, n, a, depth + 1);
            }
            throw Failure{kNoRule};
        case -8: return phase.c[0];
        case -7:
            for (int n = b - 1; n >= 0; --n) {
                if (RowPasses(e, n) > 0) return FeedDepth(e, n, a, depth + 1);
            }
            throw Failure{kNoRule};
        case -6: {
            const int v = std::max(phase.passesPerLine, 1);
            return (a + (b == 1 ? 1 : 0)) % v == 0 ? 1 : 0;
        }
        case -5: {
            if (row.feeds.empty()) throw Failure{kNoRule};
            const int n = static_cast<int>(row.feeds.size());
            const int value = row.feeds[static_cast<size_t>(((a + e.state.rotation[b]) % n + n) % n)];
            if (value < 0) throw Failure{kNoRule};
            return value;
        }
        case -4:
            if (b == 2 || b == 4) return phase.c[0];
            return FeedDepth(e, 2, a, depth + 1);
        case -3: return 5;
        case -2: return 3;
        case -1: return 1;
        default: throw Failure{kNoRule};
    }
}

// Passes of row 1 that used its feed sequence, and the body's, for the bottom rules' sequence position.
int SequencePosition(const UsvEngine& e) {
    const auto& rows = e.state.rows;
    int position = rows[1].feedCode == -5 ? std::max(RowPasses(e, 1) - 1, 0) : 0;
    if (rows[2].feedCode == -5) position += e.state.bodyPasses;
    return position;
}

void SetEnds(UsvEngine& e) {
    auto& rows = e.state.rows;
    const Row& bottom = rows[3];
    const int passes = RowPasses(e, 3);
    const bool toPageEnd = bottom.feedCode == -9 || bottom.feedCode == -7 || bottom.feedCode == -4 ||
                           passes >= kUnbounded || !bottom.used;
    const int bottomStart = toPageEnd ? e.state.pageLength : bottom.start + SumFeeds(e, 3, std::max(passes - 1, 0));
    e.state.bottomStart = bottomStart;
    for (int b = 0; b < 4; ++b) rows[b].end = bottomStart;
    for (int b = 4; b < 6; ++b) {
        rows[b].end = std::max(bottomStart, e.state.pageLength) - e.Pitch() * e.phases[rows[b].phase].c[2];
    }
}

// The planning steps a weave may take for one search; a forged weave that needs more is refused.
class WorkBudget {
public:
    void Spend(int64_t steps) {
        left_ -= steps;
        if (left_ < 0) throw Failure{kCannotPlace};
    }

private:
    int64_t left_ = int64_t{1} << 24;
};

// Passes of a row that print a line: nozzles from c2 to the end of the raster block count.
int Hits(const std::vector<int>& tops, const Phase& phase, int pitch, int line) {
    int hits = 0;
    for (int top : tops) {
        const int d = line - top;
        if (d >= 0 && d % pitch == 0 && d / pitch >= phase.c[2] && d / pitch < phase.Block()) ++hits;
    }
    return hits;
}

// The tops of count passes of row b, the first of them pass `first` at `top`.
std::vector<int> RowTops(const UsvEngine& e, int b, int top, int first, int count) {
    std::vector<int> tops;
    for (int j = 0; j < count; ++j) {
        if (j > 0) top += Feed(e, b, first + j);
        tops.push_back(top);
    }
    return tops;
}

// The seam between two rows holds when the first P x V lines from the first line that the earlier
// row's last passes leave short get the passes they still need from the later row's first passes.
bool SeamCovered(const UsvEngine& e, const std::vector<int>& earlier, const Phase& earlierPhase,
                 const std::vector<int>& later, const Phase& laterPhase, WorkBudget& budget) {
    const int p = e.Pitch();
    const int v = e.phases[2].passesPerLine;
    budget.Spend(int64_t{p} * v * static_cast<int64_t>(earlier.size() + later.size()) + earlierPhase.Block());
    int from = earlier.back() + p * earlierPhase.c[2];
    const int lowest = earlier.back() + p * (earlierPhase.Block() - 1);
    while (from <= lowest && Hits(earlier, earlierPhase, p, from) >= v) ++from;
    for (int line = from; line < from + p * v; ++line) {
        const int needs = v - Hits(earlier, earlierPhase, p, line);
        if (needs > 0 && Hits(later, laterPhase, p, line) < needs) return false;
    }
    return true;
}

// The first bottom top at or below the printable end (and below the body's last pass) whose first
// passes complete the lines the body leaves; the page grows by the lines the bottom moved down.
int SearchBottomTop(UsvEngine& e) {
    auto& s = e.state;
    const int p = e.Pitch();
    const Phase& body = e.phases[2];
    const int vp = body.passesPerLine * p;
    // The body's last passes, back from the one just printed at the current top.
    std::vector<int> earlier{s.top};
    for (int a = s.passInRow - 1; a > 0 && static_cast<int>(earlier.size()) < vp; --a) {
        earlier.insert(earlier.begin(), earlier.front() - Feed(e, 2, a));
    }
    const int passes = std::min(RowPasses(e, 3), vp);
    const int placed = std::max(e.vertical.printableLength - p * body.Span(), s.top + 1);
    const int limit = placed + p * body.Block() + vp;
    WorkBudget budget;
    for (int top = placed; top <= limit; ++top) {
        if (SeamCovered(e, earlier, body, RowTops(e, 3, top, 0, passes), e.phases[3], budget)) {
            s.pageLength += top - placed;
            return top;
        }
    }
    throw Failure{kCannotPlace};
}

// The entry feed and pass count of the bottom transition, from the body at top t.
void EnterBottom(UsvEngine& e) {
    auto& s = e.state;
    Row& bottom = s.rows[3];
    const Phase& body = e.phases[2];
    const int p = e.Pitch();
    const int vp = body.passesPerLine * p;
    const int printable = e.vertical.printableLength;
    const int h = printable - s.top - 1 - p * (body.Span() - 1);
    s.remaining = h;
    const int option = bottom.option;
    const int position = SequencePosition(e);
    int entry = 0;
    int passes = RowPasses(e, 3);
    auto bottomFeed = [&](int a) { return Feed(e, 3, a); };
    if (e.mode.weave106) {
        switch (option) {
            case -400: entry = s.rows[3].start - s.top; break;
            case -304:
            case -303:
                s.rotation[3] = passes > 0 ? s.passCounter % passes : 0;
                entry = bottomFeed(0);
                break;
            case -302:
            case -301:
                s.rotation[3] = s.passCounter;
                entry = bottomFeed(0);
                break;
            case -300: entry = bottomFeed(0) - e.vertical.topOffset; break;
            case -200: entry = bottomFeed(0); break;
            default:
                if (option <= 0) throw Failure{kNoRule};
                entry = option;
        }
    } else if (option == 100) {
        if (e.vertical.bottomEntry == 0) {
            entry = SearchBottomTop(e) - s.top;
        } else if (e.vertical.bottomEntry == 1) {
            const int first = bottomFeed(0);
            entry = first + 1 < h ? h - 1 : first;
            passes = vp;
        } else {
            throw Failure{kCannotPlace};
        }
    } else if (option >= 101 && option <= 115) {
        const int f = bottomFeed(position);
        const int j = h < p ? 0 : h - p + 1;
        switch (option) {
            case 101: entry = f; passes = (f > 0 ? j / f : 0) + vp - 1; break;
            case 102: entry = f; passes = (f > 0 ? j / f : 0) + vp; break;
            case 103: entry = bottomFeed(s.passCounter % vp); passes = vp; break;
            case 104: entry = bottomFeed(0); break;
            case 105: entry = Feed(e, 2, s.bodyPasses) - p; break;
            case 106: entry = bottomFeed(0) + 1; break;
            case 107:
                entry = printable + p - e.print.topShift - SumFeeds(e, 3, passes) - s.top - 1;
                if (entry <= 0) throw Failure{kCannotPlace};
                break;
            case 108:
            case 109:
                entry = h <= 1 ? 1 : h - 1;
                if (option == 108 && h % 2 == 0 && s.lastBodyFeed % 2 == 1) entry = h;
                passes = vp;
                break;
            case 110:
                entry = h == 82 ? 79 : h == 83 ? 82 : h <= 2 ? 1 : h - 2;
                passes = vp;
                break;
            case 111: entry = h; break;
            case 112: entry = h < 4 ? 3 : h - 1; break;
            case 113: entry = h <= 2 ? 3 : h - 1; break;
            default: entry = bottomFeed(0); break;
        }
    } else {
        const int f = bottomFeed(position);
        const int g = h;
        switch (body.modeNumber) {
            case 3: case 74: entry = Feed(e, 2, position) - 6; break;
            case 4: case 28: case 72: case 75: entry = f; passes = g > 6 ? g + 24 : 31; break;
            case 8: case 76: entry = 11; passes = 16; break;
            case 10: entry = f; passes = (f > 0 ? (std::max(g, 1) - 1) / f : 0) + 16; break;
            case 29: case 52: case 53: case 70: entry = f; passes = (f > 0 ? (std::max(g, 1) - 1) / f : 0) + 11; break;
            case 30: entry = f; passes = g > 5 ? g + 18 : 23; break;
            case 47: entry = 13; passes = 16; break;
            case 55: case 56: entry = f; passes = (f > 0 ? (std::max(g, 6) - 1) / f : 0) + 5; break;
            case 27: case 58: case 59: case 63: case 68: case 86: entry = Feed(e, 2, position); break;
            case 62: case 69: entry = 45; break;
            case 81: case 83: entry = Feed(e, 2, position) - p; break;
            default: throw Failure{kNoRule};
        }
    }
    s.top += entry;
    s.entryFeed = entry;
    bottom.start = s.top;
    bottom.passCount = passes;
    SetEnds(e);
    s.row = 3;
    s.passInRow = 0;
}

// The pad's first top: e lines past the current top plus the pad's c0.
int PadTop(UsvEngine& e) {
    const auto& s = e.state;
    const Row& pad = s.rows[4];
    const int g = s.remaining;
    int extra = 0;
    if (pad.option == -200) {
        switch (e.phases[4].modeNumber) {
            case 1: extra = std::min(g + 1, 6); break;
            case 18: extra = g; break;
            case 24: case 25: case 44: case 48: extra = ((g - 1) % 5 + 5) % 5 + 6; break;
            case 26: case 46: extra = g > 5 ? (g - 1) % 5 + 6 : g; break;
            case 29: case 30: case 39: extra = g + 2; break;
            case 41: extra = g + 4 + (s.firstBottomBodyFeed == 13 ? 8 : 0); break;
            default: throw Failure{kNoRule};
        }
    } else if (pad.option < 0) {
        extra = std::min(-pad.option, g);
    } else {
        extra = pad.option;
    }
    return s.top + extra + e.phases[4].c[0];
}

// With a bottom distance the bottom transition is placed early; once the data have ended, the body goes
// on to the page length instead when the last line lies beyond the bottom transition's reach, or when
// further body passes that keep clear of the bottom distance still reach it.
bool BodyGoesOn(UsvEngine& e, int feed) {
    auto& s = e.state;
    if (e.vertical.bottomDistance <= 0 || !s.endOfData || s.top + feed >= s.pageLength) return false;
    const int headSpan = e.Pitch() * e.phases[2].Span();
    bool goesOn = s.lastLine >= s.bottomStart + headSpan;
    const int limit = s.pageLength - e.vertical.bottomDistance - headSpan;
    // Feeds of 0 between advances (code -6) are bounded by V passes per line.
    const int64_t guard = (int64_t{std::max(limit - s.top, 0)} + 2) * std::max(e.phases[2].passesPerLine, 1) + 16;
    int top = s.top + feed;
    for (int a = s.passInRow + 1, n = 0; !goesOn && top <= limit && n < guard; ++a, ++n) {
        if (top + headSpan - e.Pitch() >= s.lastLine) goesOn = true;
        top += Feed(e, 2, a);
    }
    if (goesOn) {
        s.bottomStart = s.pageLength;
        s.rows[2].end = s.pageLength;
    }
    return goesOn;
}

void EnterRow(UsvEngine& e, int b) {
    auto& s = e.state;
    s.row = b;
    s.passInRow = 0;
    if (b < kFinishedRow) s.top = b == 4 ? PadTop(e) : s.rows[b].start;
}

// A print mode with a bottom length prints only the lines that the first used row's first V x P passes
// cover whole: none above the first line they all reach. Below, the window stays open to the page end;
// closed at the lowest nozzle of that row's first pass, it would leave every line further down to the
// bottom transition alone, which cannot reach them on a page longer than a few head spans.
void SetBottomLength(UsvEngine& e) {
    auto& s = e.state;
    s.windowFrom = INT32_MIN;
    if (e.print.bottomLengthCode != -13) return;
    for (int b = 0; b < 6; ++b) {
        if (RowPasses(e, b) <= 0) continue;
        const Row& row = s.rows[b];
        const Phase& phase = e.phases[row.phase];
        const int p = e.Pitch();
        const int length = (phase.c[2] - 1) * p + SumFeeds(e, b, phase.passesPerLine * p - 1) + 1;
        s.windowFrom = row.start + length;
        return;
    }
}

// For rows 0 and 1: the lines from the row's start down to the lowest line its passes reach that the
// passes of the following rows print as often as a line needs.
void SetFollowCoverage(UsvEngine& e) {
    auto& s = e.state;
    const int p = e.Pitch();
    const int v = e.phases[2].passesPerLine;
    for (int b = 0; b < 2; ++b) {
        s.followCovered[b].clear();
        const int passes = RowPasses(e, b);
        if (passes <= 0 || passes >= kUnbounded) continue;
        const Row& row = s.rows[b];
        const int from = row.start;
        const int to = row.start + SumFeeds(e, b, passes - 1) + p * e.phases[row.phase].Block();
        WorkBudget budget;
        budget.Spend(to - from);
        std::vector<int> hits(static_cast<size_t>(to - from + 1), 0);
        for (int n = b + 1; n < 6; ++n) {
            const int count = RowPasses(e, n);
            const Phase& phase = e.phases[s.rows[n].phase];
            int top = s.rows[n].start;
            for (int a = 0; a < count && top <= to; ++a) {
                budget.Spend(phase.Block() + 1);
                if (a > 0) top += Feed(e, n, a);
                for (int i = phase.c[2]; i < phase.Block(); ++i) {
                    const int line = top + p * i;
                    if (line >= from && line <= to) ++hits[static_cast<size_t>(line - from)];
                }
            }
            if (top <= to && count < kUnbounded) continue;
            break;
        }
        s.followFrom[b] = from;
        for (int h : hits) s.followCovered[b].push_back(h >= v ? 1 : 0);
    }
}

// Moves on past rows whose passes are used up or whose end the top has reached.
void Settle(UsvEngine& e) {
    auto& s = e.state;
    while (s.row < kFinishedRow && (s.passInRow >= RowPasses(e, s.row) || s.top >= s.rows[s.row].end)) {
        EnterRow(e, s.row + 1);
    }
    if (s.row >= kFinishedRow) s.finished = true;
}

}  // namespace

int Feed(const UsvEngine& e, int row, int pass) {
    return FeedDepth(e, row, pass, 0);
}

int SumFeeds(const UsvEngine& e, int row, int count) {
    constexpr int64_t kLongest = int64_t{1} << 24;
    if (count >= kUnbounded) throw Failure{kCannotPlace};
    int64_t sum = 0;
    for (int a = 1; a <= count; ++a) {
        sum += Feed(e, row, a);
        if (sum > kLongest) throw Failure{kCannotPlace};
    }
    return static_cast<int>(sum);
}

int RowPasses(const UsvEngine& e, int b) {
    const Row& row = e.state.rows[b];
    if (!row.used) return 0;
    if (row.passCount != kComputed) return row.passCount;
    if (b == 2 || b == 4) return kUnbounded;
    const Phase& phase = e.phases[row.phase];
    return phase.passesPerLine * e.Pitch();
}

void SetupPhases(UsvEngine& e) {
    auto& s = e.state;
    auto& rows = s.rows;
    s.pageLength = e.pageLength;
    const int p = e.Pitch();
    const bool continuous = e.mode.paperKind != 0;
    const int topStart = e.print.topStart;
    const bool hasTopStart = topStart != INT32_MIN;
    if (e.mode.modeClass != 1) {
        for (int b = 0; b < 6; ++b) rows[b].used = b == 2;
        rows[2].start = 0;
        rows[2].passCount = kUnbounded;
        SetEnds(e);
        SetBottomLength(e);
        SetFollowCoverage(e);
        return;
    }
    if (!e.mode.weave106) rows[0].used = rows[5].used = false;

    auto placeTop = [&](int b) {
        Row& row = rows[b];
        const Phase& phase = e.phases[row.phase];
        if (row.feedCode == -9 || row.feedCode == -12) {
            row.passCount = 0;
            row.start = hasTopStart ? topStart : 0;
            return;
        }
        const int passes = RowPasses(e, b);
        row.start = hasTopStart ? topStart : -(p * (phase.c[2] - 1) + SumFeeds(e, b, passes - 1) + 1);
        row.start += e.vertical.topSkip - e.maxOffset;
        if (continuous) {
            row.start = -e.maxOffset - e.print.topShift;
            e.vertical.topOffset = e.maxOffset;
            row.feedCode = phase.passesPerLine < 2 ? -1 : -6;
        }
    };
    if (e.mode.weave106) {
        placeTop(0);
        placeTop(1);
        if (RowPasses(e, 0) > 0) rows[1].start = rows[0].start + SumFeeds(e, 0, RowPasses(e, 0));
    } else {
        placeTop(1);
    }

    Row& body = rows[2];
    const int topPasses = RowPasses(e, 1);
    if (topPasses > 0) {
        const int t = rows[1].start + SumFeeds(e, 1, topPasses - 1);
        if (body.startOffset != -1 && body.startOffset != -400) {
            body.start = t + body.startOffset;
        } else {
            body.start = t + Feed(e, 2, 0);
            const int vp = p * e.phases[2].passesPerLine;
            if (topPasses >= vp && body.start > t) {
                // Up one line at a time, not above t + 1, to where the body completes the top's lines. A
                // body whose top nozzle lies below the top transition's reach cannot, so the search
                // starts no lower than that.
                body.start = std::min(body.start, t + p * e.phases[1].Block());
                const std::vector<int> earlier =
                    RowTops(e, 1, rows[1].start + SumFeeds(e, 1, topPasses - vp), topPasses - vp, vp);
                WorkBudget budget;
                while (!SeamCovered(e, earlier, e.phases[1], RowTops(e, 2, body.start, 0, vp), e.phases[2],
                                    budget)) {
                    if (--body.start <= t) throw Failure{kCannotPlace};
                }
            }
        }
    } else {
        body.start = e.print.bodyStart != INT32_MIN ? e.print.bodyStart - e.maxOffset : rows[1].start;
    }

    Row& bottom = rows[3];
    const Phase& bodyPhase = e.phases[2];
    const int bottomPasses = RowPasses(e, 3);
    const int printable = e.vertical.printableLength;
    if (e.vertical.bottomDistance > 0) {
        bottom.start = printable - p * bodyPhase.Block() - e.vertical.bottomDistance -
                       SumFeeds(e, 3, std::max(bottomPasses - 1, 0));
    } else if (bottom.option == 100) {
        bottom.start = printable - p * bodyPhase.Span();
    } else {
        bottom.start = printable - p * (bodyPhase.Span() - 1);
    }
    if (continuous && bottom.used) {
        bottom.option = 100;
        bottom.feedCode = bodyPhase.passesPerLine < 2 ? -1 : -6;
    }
    if (rows[4].used) {
        rows[4].feedCode = -4;
        rows[4].start = printable - p * e.phases[4].Span();
    }
    SetEnds(e);
    SetBottomLength(e);
    SetFollowCoverage(e);
}

int TopReduction(const UsvEngine& e, const Phase& phase) {
    const auto& s = e.state;
    if (s.row > 1) return 0;
    const auto& covered = s.followCovered[s.row];
    int reduction = 0;
    for (int i = phase.Span() - 1; i >= phase.c[2]; --i, ++reduction) {
        const int64_t at = int64_t{s.top} + int64_t{e.Pitch()} * i - s.followFrom[s.row];
        if (at < 0 || at >= static_cast<int64_t>(covered.size()) || covered[static_cast<size_t>(at)] == 0)
            break;
    }
    return reduction;
}

bool OutsideBottomLength(const UsvEngine& e, int line) {
    const auto& s = e.state;
    if (s.row == 3 && !e.mode.weave106) return false;
    return line < s.windowFrom;
}

void ResetPlanner(UsvEngine& e) {
    auto& s = e.state;
    s.passCounter = -1;
    s.row = 0;
    s.passInRow = -1;
    s.verticalPosition = 0;
    s.endOfData = false;
    s.finished = false;
    s.passPrinted = false;
    s.jobStarted = false;
    s.pendingFeed = 0;
    s.bodyPasses = 0;
    s.rotation.fill(0);
    Advance(e);
    const int firstTop = s.top;
    s.lastLine = firstTop < 0 ? firstTop - e.maxOffset - 1 : -1;
    e.parityReference = firstTop < 0 ? (firstTop & 1) : firstTop;
}

void Advance(UsvEngine& e) {
    auto& s = e.state;
    if (s.finished) return;
    // Feeds of 0 that never end (a forged weave) would plan passes for ever.
    const int64_t limit = 64 * (int64_t{s.pageLength} + static_cast<int64_t>(e.slots.size())) + 4096;
    if (s.passCounter >= limit) throw Failure{kCannotPlace};
    ++s.passCounter;
    ++s.passInRow;
    if (s.passCounter == 0) {
        EnterRow(e, 0);
        Settle(e);
        return;
    }
    switch (s.row) {
        case 2: {
            const int f = Feed(e, 2, s.passInRow);
            ++s.bodyPasses;
            if (s.top + f < s.rows[2].end || BodyGoesOn(e, f)) {
                s.lastBodyFeed = f;
                s.top += f;
                Settle(e);
            } else {
                s.firstBottomBodyFeed = f;
                EnterBottom(e);
                Settle(e);
            }
            return;
        }
        case 4: {
            const int f = Feed(e, 4, s.passInRow);
            if (s.top + f < s.rows[4].end) {
                s.top += f;
            } else {
                s.finished = true;
            }
            return;
        }
        default:
            s.top += Feed(e, s.row, s.passInRow);
            Settle(e);
            return;
    }
}

void SkipToData(UsvEngine& e) {
    auto& s = e.state;
    if (!e.print.skipLeadingBlank || s.finished || s.row == 3 || s.passCounter % e.Pitch() != 0) return;
    int firstData = INT32_MIN;
    bool partlyPrinted = false;
    for (int line = s.top; line <= s.lastLine; ++line) {
        const Slot* slot = FindSlot(e, line);
        if (slot == nullptr) continue;
        const bool hasData = std::any_of(slot->blank.begin(), slot->blank.begin() + e.channels,
                                         [](uint8_t blank) { return blank == 0; });
        if (hasData && firstData == INT32_MIN) firstData = line;
        if (slot->mask != 0 && slot->mask != 0xFFFF) partlyPrinted = true;
    }
    if (firstData == INT32_MIN) {
        if (!s.endOfData) throw Failure{kNotReady};
        s.finished = true;
        throw Failure{kFinished};
    }
    // The head moves to where its whole span lies just above the line with dots, so that line comes in
    // under the lowest nozzle and still gets every pass of the weave; with the head's top on it, the
    // passes of the nozzles below would be lost. A line some passes have already printed keeps the
    // weave it started with, and the top stays within its row.
    const int target = firstData - e.Pitch() * e.phases[s.rows[s.row].phase].Span();
    if (target > s.top && !partlyPrinted && target < s.rows[s.row].end) s.top = target;
}

void ExtendPage(UsvEngine& e) {
    auto& s = e.state;
    const int grow = e.pageLength;
    if (grow <= 0) throw Failure{kBadJob};
    s.pageLength += grow;
    e.vertical.printableLength += grow;
    s.rows[3].start += grow;
    if (s.rows[4].used) s.rows[4].start += grow;
    SetEnds(e);
}

}  // namespace usv
