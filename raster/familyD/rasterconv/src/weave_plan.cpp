// Building the page plan from the selected weave entry: the row-cycle alignment of the sections to the
// page's bottom row, the part lengths, and the closing table that tells which nozzles of each closing
// pass still have rows to print after the run-in passes.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "rasterconv/alloc.h"
#include "rasterconv/pass_plan.h"
#include "weave_math.h"

namespace {

int32_t Sum(const uint16_t* values, int32_t count) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += values[i];
    return sum;
}

// The result points into plan.sections, so it sees the rewritten positions and dies when
// Weave_SelectPattern frees that array. A kind the plan lacks gives nullptr.
const QomaSection* FirstOfKind(const QomaPagePlan& plan, int16_t kind) {
    for (uint32_t s = 0; s < plan.sectionCount; ++s)
        if (plan.sections[s].kind == kind) return &plan.sections[s];
    return nullptr;
}

// Passes i of a section whose head row + shift is at most its last position.
int32_t CountPasses(const QomaSection* section, int32_t shift) {
    const int64_t first = static_cast<int64_t>(section->first) + shift;
    if (first > section->last) return 0;
    const int64_t rounds = (section->last - first) / section->cycleFeed;
    const int64_t limit = INT32_MAX / 2;
    // A huge count is cut to half the int32 range so that the additions below cannot overflow;
    // Weave_BuildPlan then compares the part lengths with kWeaveMaxPartPasses.
    if (rounds * section->feedCount > limit) return static_cast<int32_t>(limit);
    int64_t count = rounds * section->feedCount;
    int64_t row = first + rounds * section->cycleFeed;
    for (int32_t j = 0; j < section->feedCount && row <= section->last; ++j) {
        ++count;
        // The feeds are cyclic and begin at feedStart, so the partial round has to start from that
        // step and not from feed 0.
        row += section->feeds[WeaveMod(static_cast<int64_t>(section->feedStart) + j, section->feedCount)];
    }
    return static_cast<int32_t>(count);
}

// nozzleRanges holds a pair per feed step, first nozzle and end nozzle. The end is exclusive, so
// first >= end means that the pass prints nothing.
int16_t RangeFirst(const QomaSection* section, int32_t i) {
    return section->nozzleRanges[2 * Weave_SectionStep(section, i)];
}
int16_t RangeEnd(const QomaSection* section, int32_t i) {
    return section->nozzleRanges[2 * Weave_SectionStep(section, i) + 1];
}

// True for two passes with equal phase A and different phase B whose heads lie a whole number of
// pitches apart, which means that their nozzles fall on the same set of rows.
bool SameColumnsOtherPhase(const QomaPassPlan* planner, int32_t rowA, int32_t phaseA1, int32_t phaseB1,
                           int32_t rowB, int32_t phaseA2, int32_t phaseB2) {
    return phaseA1 == phaseA2 && phaseB1 != phaseB2 &&
           WeaveMod(static_cast<int64_t>(rowA) - rowB, planner->plan.pitch) == 0;
}

// The first closing pass with the same phase A, another phase B, a head row a whole number of pitches
// from y and nozzles left gets its first printing nozzle lowered to the one printing row y.
void ClampRowRange(QomaPassPlan* planner, const QomaSection* closing, int32_t y, int32_t phaseA,
                   int32_t phaseB) {
    QomaPagePlan& plan = planner->plan;
    for (int32_t c = 0; c < plan.lengths[3]; ++c) {
        QomaPassTableRow& row = plan.closingTable[c];
        const int32_t head = Weave_SectionRow(closing, c) + plan.planeShift;
        if (row.firstNozzle >= row.endNozzle) continue;
        if (!SameColumnsOtherPhase(planner, head, phaseA, phaseB, y, row.phaseA, row.phaseB)) continue;
        // The division is exact because the test above made y - head a multiple of the pitch: head
        // 100, pitch 4 and y 120 give nozzle 5. A row above the head gives a negative number and
        // is raised to nozzle 0.
        int32_t nozzle = (y - head) / plan.pitch;
        if (nozzle < 0) nozzle = 0;
        // The range may grow downwards in nozzle number but is not narrowed here. The search ends
        // at this pass even if its first nozzle was already low enough.
        if (nozzle < row.firstNozzle) row.firstNozzle = static_cast<int16_t>(nozzle);
        return;
    }
}

// The rows the run-in passes print next: for every pass m before the first whose head lies below the
// section, with nozzles left, the row head(m) + firstNozzle * pitch. A pass is found by its row (and
// phase A) in logarithmic time, and among passes on the same row the lowest index comes first, as a
// walk of the table in order would meet them; a forged weave with thousands of run-in and closing
// passes then costs milliseconds, not minutes. Each entry is one packed integer, ordered as the tuple
// it packs, so that a lookup is a single compare per tree level.
class RunInRows {
public:
    // plan.runInTable must be filled before this runs, since Insert reads the ranges and phases
    // from it. The index keeps a reference to the plan and does not notice table changes by
    // itself.
    RunInRows(const QomaPagePlan& plan, const QomaSection* runIn, int32_t base, int32_t shift)
        : plan_(plan), pitch_(plan.pitch) {
        heads_.reserve(static_cast<size_t>(plan.runInCount));
        for (int32_t m = 0; m < plan.runInCount; ++m) {
            const int32_t head = Weave_SectionRow(runIn, base + m) + shift;
            if (head > runIn->last) break;
            // The head has to be stored before Insert, which reads it back through NextRow.
            heads_.push_back(head);
            Insert(m);
        }
    }

    int32_t Head(int32_t m) const { return heads_[static_cast<size_t>(m)]; }

    // The lowest pass whose next row is y (and whose phase A is `phaseA` unless that is 0), or -1.
    int32_t Find(int64_t y, int32_t phaseA) const {
        const std::set<Key>& index = phaseA == 0 ? byRow_ : byRowAndPhase_;
        const Key group = phaseA == 0 ? RowKey(y, 0) : PhaseKey(y, phaseA, 0);
        const auto it = index.lower_bound(group);
        return it != index.end() && (*it >> kPassBits) == (group >> kPassBits) ? PassOf(*it) : -1;
    }

    // The lowest next row in [from, end) a whole number of pitches from `from`, if one is.
    std::optional<int64_t> FirstRowIn(int64_t from, int64_t end) const {
        const auto it = byRow_.lower_bound(RowKey(from, 0));
        // Without a later row of this residue, lower_bound runs on into the next residue group,
        // and the residue field exposes that.
        if (it == byRow_.end() || (*it >> kResidueShift) != static_cast<Key>(Residue(from))) return {};
        const int64_t y = RowOf(*it);
        if (y >= end) return {};
        return y;
    }

    // Called around every change of pass m's nozzle range.
    void Remove(int32_t m) {
        if (!HasNozzles(m)) return;
        byRow_.erase(RowKey(NextRow(m), m));
        byRowAndPhase_.erase(PhaseKey(NextRow(m), plan_.runInTable[m].phaseA, m));
    }
    void Insert(int32_t m) {
        if (!HasNozzles(m)) return;
        byRow_.insert(RowKey(NextRow(m), m));
        byRowAndPhase_.insert(PhaseKey(NextRow(m), plan_.runInTable[m].phaseA, m));
    }

private:
    using Key = unsigned __int128;
    // Passes are at most 2^16, rows lie within +-2^33 (an int32 head plus an int16 nozzle times a
    // 16-bit pitch), and residues are below the pitch.
    static constexpr int kPassBits = 16;
    static constexpr int kRowBits = 42;
    // A residue of up to 16 bits above 42 row bits and 16 pass bits needs 74 bits, which is why
    // the key is wider than 64 bits.
    static constexpr int kResidueShift = kPassBits + kRowBits;
    // The bias makes negative rows non-negative before packing, so unsigned key order equals row
    // order: row -5 becomes 2^41 - 5 and sorts below row 0 at 2^41.
    static constexpr int64_t kRowBias = int64_t{1} << 41;
    static_assert(kWeaveMaxPartPasses <= 1 << kPassBits);

    static Key RowField(int64_t y) { return static_cast<Key>(static_cast<uint64_t>(y + kRowBias)) << kPassBits; }
    Key RowKey(int64_t y, int32_t m) const {
        return static_cast<Key>(Residue(y)) << kResidueShift | RowField(y) | static_cast<Key>(m);
    }
    // Phase A takes the 8 bits directly above the pass, which moves the row field 8 bits higher
    // than in RowKey. RowOf therefore works for RowKey keys and not for these.
    static Key PhaseKey(int64_t y, int32_t phaseA, int32_t m) {
        return RowField(y) << 8 | static_cast<Key>(phaseA) << kPassBits | static_cast<Key>(m);
    }
    static int32_t PassOf(Key key) { return static_cast<int32_t>(key & 0xFFFF); }
    static int64_t RowOf(Key key) {
        return static_cast<int64_t>(static_cast<uint64_t>(key >> kPassBits) & ((uint64_t{1} << kRowBits) - 1)) -
               kRowBias;
    }

    // A pass with an empty range has no next row and stays out of both sets; Insert and Remove
    // share this test so that they agree on it.
    bool HasNozzles(int32_t m) const {
        return plan_.runInTable[m].firstNozzle < plan_.runInTable[m].endNozzle;
    }
    int64_t NextRow(int32_t m) const {
        return static_cast<int64_t>(Head(m)) + static_cast<int64_t>(plan_.runInTable[m].firstNozzle) * pitch_;
    }
    int32_t Residue(int64_t y) const { return WeaveMod(y, pitch_); }

    const QomaPagePlan& plan_;
    const int32_t pitch_;
    std::vector<int32_t> heads_;
    std::set<Key> byRow_;          // residue, row, pass
    std::set<Key> byRowAndPhase_;  // row, phase A, pass
};

// Follows the run-in passes from the one whose first remaining nozzle prints row y; see
// Weave_BuildRowMap. Returns the run-in table index of the pass that takes row y, or -1.
int32_t FindNozzleForRow(QomaPassPlan* planner, RunInRows& rows, int32_t y, int32_t endRow, int32_t wantedPhaseA) {
    QomaPagePlan& plan = planner->plan;
    int32_t found = -1;
    // Every hit that takes a whole range empties a table row, so the chain ends within runInCount hits.
    for (int32_t hits = 0; hits <= plan.runInCount; ++hits) {
        const int32_t m = rows.Find(y, wantedPhaseA);
        if (m < 0) return found;
        const int32_t head = rows.Head(m);
        QomaPassTableRow& row = plan.runInTable[m];
        // This is the nozzle of pass m that would lie on endRow. For the example's second pass
        // with head 100 it is (140 - 100) / 4 = 10, so nozzles from 10 on stay with the run-in
        // pass.
        const int32_t reach = (endRow - head) / plan.pitch;
        if (found < 0) found = m;
        rows.Remove(m);
        if (row.endNozzle < reach) {
            // The whole remaining range is taken; go on with the row after it.
            row.firstNozzle = row.endNozzle;
            y = head + row.endNozzle * plan.pitch;
            // The first lookup may accept any phase A, but the continuation has to keep the phase
            // A of the pass it follows.
            wantedPhaseA = row.phaseA;
            rows.Insert(m);
        } else {
            // If endNozzle equals reach, the range becomes empty here and the following Insert
            // leaves the pass out of the index.
            row.firstNozzle = static_cast<int16_t>(reach);
            rows.Insert(m);
            return found;
        }
    }
    return found;
}

}  // namespace

// The sections are copied because Weave_BuildPlan rewrites their positions and starts in place,
// while the weave entry must stay as it is. A second build on the same copy would treat page rows
// as entry positions, so select the pattern again before it.
int32_t Weave_SelectPattern(QomaPassPlan* planner, int32_t slot) {
    const QomaWeaveTable* weave = planner->weave;
    const int16_t index = weave->slots[slot];
    // This return comes before the old copy is freed, so a slot without an entry leaves the
    // current plan unchanged.
    if (index < 0) return kQomaSlotWithoutEntry;
    const QomaWeaveEntry* entry = &weave->entries[index];
    QomaPagePlan& plan = planner->plan;
    QomaFree(planner->callbacks, plan.sections);
    plan.sections = QomaAllocArray<QomaSection>(planner->callbacks, entry->sectionCount);
    if (plan.sections == nullptr) return kQomaSectionCopyNotAllocated;
    planner->callbacks->MemCopy(plan.sections, entry->sections,
                                static_cast<uint32_t>(entry->sectionCount * sizeof(QomaSection)));
    plan.entry = entry;
    plan.pitch = entry->pitch;
    plan.positionOffset = entry->positionOffset;
    plan.sectionCount = entry->sectionCount;
    plan.reportFlag = entry->reportFlag;
    return kQomaOk;
}

// Works in a fixed order: cycle sums, row-cycle alignment, section positions, part lengths, then
// the closing table. With buildTables false it stops after the lengths and allocates nothing.
// lengths[0] to lengths[3] count the passes of section kinds 0, 1, 6 and 2.
int32_t Weave_BuildPlan(QomaPassPlan* planner, int32_t bottomRow, int32_t b, bool buildTables) {
    QomaPagePlan& plan = planner->plan;
    const int32_t r0 = WeaveClampRow(bottomRow);
    const QomaWeaveEntry* entry = plan.entry;
    // The shift may move heads up the page but not down, so a positive value counts as 0.
    if (b > 0) b = 0;
    plan.planeShift = b;
    // All four part lengths start from nothing at every build, the run-in length with the others.
    for (int32_t& length : plan.lengths) length = 0;
    plan.runInCount = 0;
    plan.bottomLimit = r0;
    // These sums are the lengths of the two row cycles and serve below as the moduli of the
    // alignment.
    const int32_t sb = Sum(entry->CycleB(1), entry->countB);
    const int32_t sc = entry->countC > 0 ? Sum(entry->CycleC(1), entry->countC) : 0;

    plan.nozzleCount = 0;
    int32_t mainFirst = 0, closingFirst = 0, runInFirst = 0, lastMainFeed = 0;
    bool haveMain = false, haveClosing = false, runInPlan = false;
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        QomaSection& section = plan.sections[s];
        int32_t cycle = 0;
        for (int32_t i = 0; i < section.feedCount; ++i) {
            cycle += section.feeds[i];
            // The largest end over the sections becomes nozzleCount, which sizes the per-nozzle
            // arrays of the pass.
            if (section.nozzleRanges[2 * i + 1] > plan.nozzleCount)
                plan.nozzleCount = section.nozzleRanges[2 * i + 1];
        }
        // CountPasses divides by this sum, so it has to be stored before the part lengths are
        // counted.
        section.cycleFeed = static_cast<int16_t>(cycle);
        // The first section of a kind wins. Its position is saved now, because the alignment needs
        // the entry's value and the later loop overwrites it.
        if (section.kind == 1 && !haveMain) {
            haveMain = true;
            mainFirst = section.first;
            lastMainFeed = section.feeds[section.feedCount - 1];
        } else if (section.kind == 2 && !haveClosing) {
            haveClosing = true;
            closingFirst = section.first;
        } else if (section.kind == 6 && !runInPlan) {
            runInPlan = true;
            runInFirst = section.first;
        }
    }
    plan.mainFirst = mainFirst;
    plan.closingFirst = closingFirst;
    plan.runInFirst = runInFirst;
    const int32_t lastA = entry->countA > 0 ? entry->CycleA()[entry->countA - 1] : 0;
    plan.largestReach = static_cast<int16_t>(plan.nozzleCount + lastA);

    if (buildTables) {
        QomaPass& pass = planner->pass;
        QomaFree(planner->callbacks, pass.rowOffsets);
        QomaFree(planner->callbacks, pass.markings);
        pass.rowOffsets = QomaAllocArray<int32_t>(planner->callbacks, static_cast<size_t>(plan.nozzleCount));
        pass.markings = QomaAllocArray<uint8_t>(planner->callbacks, static_cast<size_t>(plan.nozzleCount));
        if (pass.rowOffsets == nullptr || pass.markings == nullptr) return kQomaPlanNotAllocated;
        if (planner->generation == kQomaGenerationE) {
            QomaFree(planner->callbacks, pass.maskIndices);
            pass.maskIndices =
                QomaAllocArray<int16_t>(planner->callbacks, static_cast<size_t>(plan.nozzleCount));
            if (pass.maskIndices == nullptr) return kQomaPlanNotAllocated;
        }
        // The capacity is recorded after the allocations have succeeded, so an early return does
        // not announce arrays that are not there.
        planner->arraysCapacity = plan.nozzleCount;
    }

    // Row-cycle alignment of the bottom-relative positions.
    const int32_t p0 = plan.positionOffset;
    int64_t e = 0, t = 0, u = 0, T = 0, V = 0, U = 0, h = 0, M = 0;
    if (runInPlan) {
        // e is the page's offset inside the C cycle. The loop below takes whole C steps out of it:
        // with c1 of 3 and 5 and e = 4 it stops at w = 1 and T = 3. Its bound keeps w at the last
        // entry at most.
        e = WeaveMod(static_cast<int64_t>(p0) + r0 + lastMainFeed + runInFirst - mainFirst, sc);
        const uint16_t* c1 = entry->CycleC(1);
        const uint16_t* c2 = entry->CycleC(2);
        int32_t w = 0;
        while (w < entry->countC - 1 && T + c1[w] <= e) {
            T += c1[w];
            V += c2[w];
            ++w;
        }
        h = c2[w];
        M = entry->CycleC(3)[w];
        t = WeaveMod(e + closingFirst - runInFirst - T, sb);
        // Takes whole steps of the second C row out of t, starting at step w and wrapping round.
        // With c2 of 4 and 6, w = 1 and t = 11, it takes 6 and then 4, so U = 10 and 1 row
        // remains.
        for (int32_t j = w; t - U >= c2[j]; j = (j + 1) % entry->countC) U += c2[j];
        V = WeaveMod(V + U, sb);
        u = t;
    } else {
        // Without a kind 6 section T, U and V stay 0, so the first B loop below does nothing and
        // the second starts at step 0.
        u = t = WeaveMod(static_cast<int64_t>(p0) + r0 + closingFirst - mainFirst, sb);
    }
    const uint16_t* b1 = entry->CycleB(1);
    int32_t v = 0;
    int64_t D = 0;
    while (D < V) {
        D += b1[v];
        v = (v + 1) % entry->countB;
    }
    // D is the row sum of the B steps passed and v the step reached. With b1 of 4 and 6, t = 7 and
    // U = V = 0, it ends at D = 4 and v = 1, since the remaining 3 rows are less than 6.
    while (t - U - D >= b1[v]) {
        D += b1[v];
        v = (v + 1) % entry->countB;
    }
    int64_t A = entry->CycleB(3)[v];
    // With this flag set, u and D cancel out in the closing section's first row, which becomes q +
    // CycleB(3)[v] + U + r0. Without it the row still depends on the remainder u - D.
    if (entry->CycleB(2)[v] != 0) A += u - D;
    const int16_t f = static_cast<int16_t>(entry->CycleB(4)[v]);
    plan.phaseOrigin = static_cast<int32_t>(r0 + U - u);
    const int64_t diff = u - U;

    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        QomaSection& section = plan.sections[s];
        const int16_t kind = section.kind;
        const bool runInKind = kind == 6 || kind == 7 || kind == 8 || (runInPlan && kind == 5);
        const int64_t q = section.first;
        // A negative position counts back from the bottom row and gets the alignment; others count
        // from the top and lose just the position offset. With r0 1000 and diff 7, a kind 1
        // section at -50 starts at row 943.
        if (q < 0) {
            if (kind == 2)
                section.first = WeaveClampRow(q + A + D - diff + r0);
            else if (runInKind)
                section.first = WeaveClampRow(q + T + h - e + r0);
            else
                section.first = WeaveClampRow(q - diff + r0);
        } else {
            section.first = WeaveClampRow(q - p0);
        }
        const int64_t z = section.last;
        // A last position of 0 stands for the row directly above the bottom row, without any
        // alignment.
        if (z == 0)
            section.last = r0 - 1;
        else if (z < 0) {
            if (kind == 2)
                section.last = WeaveClampRow(r0 + z + A + D - diff);
            else if (runInPlan && (kind == 1 || kind == 3 || kind == 4))
                section.last = WeaveClampRow(z + T - e + r0);
            else
                section.last = WeaveClampRow(z + D - diff + r0);
        } else {
            section.last = WeaveClampRow(z - p0);
        }
        section.feedStart = 0;
        section.phaseAStart = 0;
        // The alignment may end in the middle of a cycle, so these sections begin at the feed step
        // that it reached instead of at step 0.
        if (kind == 2) section.feedStart = f;
        if (runInPlan && kind >= 5 && kind <= 8) section.feedStart = static_cast<int16_t>(M);
    }

    // Part lengths.
    const QomaSection* mainSection = FirstOfKind(plan, 1);
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        QomaSection& section = plan.sections[s];
        switch (section.kind) {
            case 0:
                plan.lengths[0] = CountPasses(&section, 0);
                break;
            case 1:
                plan.lengths[1] = CountPasses(&section, 0);
                break;
            case 2:
                plan.lengths[3] = CountPasses(&section, b);
                break;
            case 6:
                plan.lengths[2] = CountPasses(&section, 0);
                break;
            default:
                break;
        }
    }
    // This needs a second loop because it reads lengths[1] and lengths[2], which the first loop
    // fills in whatever order the sections come.
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        QomaSection& section = plan.sections[s];
        const int16_t kind = section.kind;
        // Section kind 5 counts its passes from the start of the part before it, so that part's
        // length is taken off. With 40 passes and a part length of 36, 4 run-in passes remain, and
        // table row m stands for pass 36 + m.
        if (kind == 5)
            plan.runInCount = CountPasses(&section, b) - (runInPlan ? plan.lengths[2] : plan.lengths[1]);
        if (mainSection != nullptr && ((kind == 5 && runInPlan) || kind == 6 || kind == 7 || kind == 8)) {
            // The phases go on where the main part ends: after 7 main passes with phase A starting
            // at 0 and a count of 4, the next part starts at phase step 3.
            section.phaseAStart = static_cast<int16_t>(WeaveMod(
                static_cast<int64_t>(mainSection->phaseAStart) + plan.lengths[1], mainSection->phaseACount));
            section.phaseBStart = static_cast<int16_t>(WeaveMod(
                static_cast<int64_t>(mainSection->phaseBStart) + plan.lengths[1], mainSection->phaseBCount));
        }
    }
    // The limit is tested before the tables are allocated. RunInRows also depends on it, as its
    // keys have 16 bits for the pass.
    for (int32_t length : plan.lengths)
        if (length > kWeaveMaxPartPasses) return kQomaNoRunInPasses;
    if (plan.runInCount > kWeaveMaxPartPasses) return kQomaNoRunInPasses;
    if (!buildTables) return kQomaOk;

    if (plan.lengths[3] == 0) {
        // No closing part: trim the last part to the passes that still print above the bottom row.
        const QomaSection* last = runInPlan ? FirstOfKind(plan, 6) : mainSection;
        if (last == nullptr) return kQomaOk;
        int32_t& length = plan.lengths[runInPlan ? 2 : 1];
        if (runInPlan && b != 0) length = CountPasses(last, b);
        const int16_t kindA = runInPlan ? 6 : 1;
        const int16_t kindB = runInPlan ? 7 : 3;
        int32_t kept = 0;
        // Goes backwards from one past the counted passes and keeps everything up to the last pass
        // whose first nozzle lies above the bottom row. If there is none, the length becomes 0.
        for (int32_t p = length; p >= 0 && kept == 0; --p) {
            const int64_t head = Weave_SectionRow(last, p);
            for (uint32_t s = 0; s < plan.sectionCount; ++s) {
                const QomaSection& other = plan.sections[s];
                if (other.kind != kindA && other.kind != kindB) continue;
                if (head + RangeFirst(&other, p) * plan.pitch < r0) {
                    kept = p + 1;
                    break;
                }
            }
        }
        length = kept;
        return kQomaOk;
    }

    const QomaSection* closing = FirstOfKind(plan, 2);
    const QomaSection* runIn = FirstOfKind(plan, 5);
    // The closing table stays in the plan as a result, while the run-in table is working storage
    // that is freed once the closing ranges are settled.
    plan.closingTable =
        QomaAllocArray<QomaPassTableRow>(planner->callbacks, static_cast<size_t>(plan.lengths[3]));
    if (plan.closingTable == nullptr) return kQomaPlanNotAllocated;
    if (plan.runInCount < 1 || runIn == nullptr) return kQomaNoRunInPasses;
    plan.runInTable =
        QomaAllocArray<QomaPassTableRow>(planner->callbacks, static_cast<size_t>(plan.runInCount));
    if (plan.runInTable == nullptr) return kQomaPlanNotAllocated;
    // The row map must come first, because Weave_PlanSections adjusts closing ranges and matches
    // on phases that are written here.
    Weave_BuildRowMap(planner, runIn, closing, runInPlan ? plan.lengths[2] : plan.lengths[1], b);
    if (runInPlan) Weave_PlanSections(planner);
    QomaFree(planner->callbacks, plan.runInTable);
    // The length runs to the last closing pass that still prints above the bottom row. Empty
    // passes before it stay, so table indices keep matching section passes: if passes 0, 1 and 3
    // print, the length is 4.
    int32_t closingLength = 0;
    for (int32_t c = 0; c < plan.lengths[3]; ++c) {
        const QomaPassTableRow& row = plan.closingTable[c];
        if (row.firstNozzle < row.endNozzle &&
            Weave_SectionRow(closing, c) + row.firstNozzle * plan.pitch < r0)
            closingLength = c + 1;
    }
    plan.lengths[3] = closingLength;
    return kQomaOk;
}

// Fills the run-in table from pass n on, then lets the closing passes claim rows in order. Rows
// that one pass claims leave the index, so a later closing pass sees what is left.
void Weave_BuildRowMap(QomaPassPlan* planner, const QomaSection* runIn, const QomaSection* closing, int32_t n,
                       int32_t b) {
    QomaPagePlan& plan = planner->plan;
    for (int32_t m = 0; m < plan.runInCount; ++m) {
        QomaPassTableRow& row = plan.runInTable[m];
        row.firstNozzle = RangeFirst(runIn, n + m);
        row.endNozzle = RangeEnd(runIn, n + m);
        row.phaseA = static_cast<uint8_t>(Weave_SectionPhaseA(runIn, n + m));
        row.phaseB = static_cast<uint8_t>(Weave_SectionPhaseB(runIn, n + m));
    }
    RunInRows rows(plan, runIn, n, b);
    for (int32_t c = 0; c < plan.lengths[3]; ++c) {
        const int32_t g = Weave_SectionRow(closing, c) + b;
        if (g > closing->last) break;
        const int16_t end = RangeEnd(closing, c);
        const int16_t first = RangeFirst(closing, c);
        if (first >= end) continue;
        // The closing pass's first nozzle is the lowest whose row a run-in pass prints next.
        const std::optional<int64_t> y = rows.FirstRowIn(g + static_cast<int64_t>(first) * plan.pitch,
                                                         g + static_cast<int64_t>(end) * plan.pitch);
        if (!y) continue;
        // The row came from the index, so the lookup for any phase A finds a pass and hit is not
        // -1.
        const int32_t hit = FindNozzleForRow(planner, rows, static_cast<int32_t>(*y), g + end * plan.pitch, 0);
        QomaPassTableRow& row = plan.closingTable[c];
        // y shares its residue with the pass's own nozzle rows, so the division is exact: with g
        // 200, pitch 4 and first nozzle 2 the search starts at 208, and a hit at 216 gives nozzle
        // 4.
        row.firstNozzle = static_cast<int16_t>((*y - g) / plan.pitch);
        row.endNozzle = end;
        // The closing pass takes over both phases of the first run-in pass in the chain, since it
        // prints the rows which that pass would have printed next.
        row.phaseA = plan.runInTable[hit].phaseA;
        row.phaseB = plan.runInTable[hit].phaseB;
    }
}

// Lowers first nozzles in the closing table where a main or run-in pass has no partner pass to
// complete its rows. It needs the phases and ranges that Weave_BuildRowMap wrote.
void Weave_PlanSections(QomaPassPlan* planner) {
    QomaPagePlan& plan = planner->plan;
    const QomaSection* main = FirstOfKind(plan, 1);
    const QomaSection* closing = FirstOfKind(plan, 2);
    const QomaSection* runIn = FirstOfKind(plan, 6);
    if (main == nullptr || closing == nullptr || runIn == nullptr) return;
    const QomaSection* startCycle = FirstOfKind(plan, 3) ? FirstOfKind(plan, 3) : main;
    const QomaSection* mainCycle = FirstOfKind(plan, 4) ? FirstOfKind(plan, 4) : main;
    const QomaSection* mask = FirstOfKind(plan, 7) ? FirstOfKind(plan, 7) : runIn;
    const int32_t pitch = plan.pitch;
    const int32_t l2 = plan.lengths[1];
    const int32_t l3 = plan.lengths[2];

    // Steps back over the main passes whose last nozzle reaches the closing section's first row.
    // It begins one past the last main pass and stops at the first pass that falls short, or at 1;
    // if the opening test fails, there is nothing to adjust.
    int32_t start = l2;
    while (start >= 2 &&
           Weave_SectionRow(main, start) + (RangeEnd(mainCycle, start) - 1) * pitch >= closing->first)
        --start;
    if (start == l2) return;

    for (int32_t j = start; j < l2; ++j) {
        const int32_t head = Weave_SectionRow(main, j);
        const int32_t a = Weave_SectionPhaseA(main, j);
        const int32_t bPhase = Weave_SectionPhaseB(main, j);
        bool shared = false;
        // A run-in pass on the same rows with equal phase A and another phase B already
        // complements this main pass, so the closing table is left alone for it.
        for (int32_t r = 0; r < l3 && !shared; ++r)
            shared = SameColumnsOtherPhase(planner, head, a, bPhase, Weave_SectionRow(runIn, r),
                                           Weave_SectionPhaseA(runIn, r), Weave_SectionPhaseB(runIn, r));
        if (!shared) ClampRowRange(planner, closing, head + RangeFirst(startCycle, j) * pitch, a, bPhase);
    }
    if (l3 >= planner->weave->passesPerFeedGroup) return;
    for (int32_t r = 0; r < l3; ++r) {
        const int32_t head = Weave_SectionRow(runIn, r);
        const int32_t a = Weave_SectionPhaseA(runIn, r);
        const int32_t bPhase = Weave_SectionPhaseB(runIn, r);
        // The row to cover starts at the run-in pass's first nozzle, or at the end of its partner
        // main pass if that lies lower. With y 300, main head 240, end nozzle 20 and pitch 4, the
        // partner ends at 320, so y becomes 320. Both rows have the same residue, so ClampRowRange
        // can match either.
        int32_t y = head + RangeFirst(mask, r) * pitch;
        for (int32_t j = start; j < l2; ++j) {
            const int32_t mainHead = Weave_SectionRow(main, j);
            if (!SameColumnsOtherPhase(planner, head, a, bPhase, mainHead, Weave_SectionPhaseA(main, j),
                                       Weave_SectionPhaseB(main, j)))
                continue;
            const int32_t reach = mainHead + RangeEnd(mainCycle, j) * pitch;
            if (y < reach) y = reach;
            // Just the first matching main pass counts as the partner; later ones do not move y.
            break;
        }
        ClampRowRange(planner, closing, y, a, bPhase);
    }
}
