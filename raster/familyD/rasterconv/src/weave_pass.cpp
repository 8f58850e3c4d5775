// Computing one pass of the page plan: which nozzles print (marking 1), which print through the dot-
// or column-phase converters (2, 3, 5) or the mask sets (6, 7), and the row offset of each.

#include <cstdint>

#include "rasterconv/pass_plan.h"
#include "weave_math.h"

namespace {

// One other pass that meets the current one: its head row, nozzle range and phases.
struct OtherPass {
    int32_t index;
    int32_t head;
    int32_t first;
    int32_t end;
    int32_t phaseA;
    int32_t phaseB;
};

// What the marking steps of one pass share: the plan, the pass record and the walk over the passes of
// a section that meet the current one.
struct PassMarker {
    explicit PassMarker(QomaPassPlan* planner)
        : plan_(planner->plan),
          pass_(planner->pass),
          pitch_(plan_.pitch),
          count_(plan_.nozzleCount),
          indexed_(planner->generation == kQomaGenerationE && pass_.maskIndices != nullptr) {}

    // The section's pass q prints its nozzle range with marking v; v = 1 places the current pass there.
    // `indexed` gives the nozzles the section's mask-set index of that feed step.
    void Mark(const QomaSection* section, int32_t q, uint8_t v, bool indexed) {
        const int32_t step = Weave_SectionStep(section, q);
        const int32_t first = section->nozzleRanges[2 * step];
        SetRange(first, section->nozzleRanges[2 * step + 1], v);
        if (indexed) {
            const int32_t end = section->nozzleRanges[2 * step + 1];
            for (int32_t k = first < 0 ? 0 : first; k < end && k < count_; ++k) SetIndex(k, section, step);
        }
        if (v == 1) {
            pass_.headRow = Weave_SectionRow(section, q);
            pass_.phaseA = static_cast<int16_t>(Weave_SectionPhaseA(section, q));
            pass_.phaseB = static_cast<int16_t>(Weave_SectionPhaseB(section, q));
        }
    }

    const QomaSection* FirstOfKind(int16_t kind) const {
        for (uint32_t s = 0; s < plan_.sectionCount; ++s)
            if (plan_.sections[s].kind == kind) return &plan_.sections[s];
        return nullptr;
    }

    void SetIndex(int32_t k, const QomaSection* section, int32_t step) {
        if (indexed_ && section->maskIndices != nullptr && k >= 0)
            pass_.maskIndices[k] = section->maskIndices[step];
    }

    void SetRange(int32_t first, int32_t end, uint8_t v) {
        for (int32_t k = first < 0 ? 0 : first; k < end && k < count_; ++k) {
            pass_.markings[k] = v;
            pass_.rowOffsets[k] = k - first;
        }
    }

    bool IsCurrent(const OtherPass& other) const {
        return other.head == pass_.headRow && other.phaseA == pass_.phaseA && other.phaseB == pass_.phaseB;
    }

    // Rows shared with a pass of the same phase A and another phase B print through the overlap
    // converter (marking 5).
    void SharedOverlap5(const OtherPass& other) {
        if (IsCurrent(other) || other.phaseA != pass_.phaseA || other.phaseB == pass_.phaseB) return;
        Overlap(other, [&](int32_t k, int32_t) {
            if (pass_.markings[k] >= 1 && pass_.markings[k] <= 3) pass_.markings[k] = 5;
        });
    }

    // A pass meets the current one when its nozzle rows fall on the current pass's rows.
    bool Meets(const OtherPass& other) const {
        const int64_t low = pass_.headRow;
        const int64_t high = low + static_cast<int64_t>(pitch_) * (count_ - 1);
        if (other.first >= other.end) return false;
        const int64_t otherLow = other.head + static_cast<int64_t>(other.first) * pitch_;
        const int64_t otherHigh = other.head + static_cast<int64_t>(other.end - 1) * pitch_;
        return otherHigh >= low && otherLow <= high &&
               WeaveMod(static_cast<int64_t>(other.head) - low, pitch_) == 0;
    }

    // Calls fn(k, index) for each nozzle k of the current pass under the other pass's range, index being
    // the other pass's nozzle within its range.
    template <typename Fn>
    void Overlap(const OtherPass& other, Fn fn) {
        const int32_t shift = (other.head - pass_.headRow) / pitch_;
        for (int32_t kj = other.first; kj < other.end; ++kj) {
            const int32_t k = kj + shift;
            if (k >= 0 && k < count_) fn(k, kj - other.first);
        }
    }

    // Walks the section's passes (within its positions) that meet the current pass.
    template <typename Fn>
    void ForMeeting(const QomaSection* section, Fn fn) {
        const int64_t high = pass_.headRow + static_cast<int64_t>(pitch_) * (count_ - 1);
        const int64_t reach = static_cast<int64_t>(pitch_) * plan_.nozzleCount;
        // Skip whole rounds of feeds that end before the current pass's first row.
        int64_t rounds =
            (static_cast<int64_t>(pass_.headRow) - reach - section->first) / section->cycleFeed - 1;
        if (rounds < 0) rounds = 0;
        // The passes that can meet lie within two reaches of rows; every round of feeds advances at least
        // one row, which also ends the walk where positions stop growing at the edge of the row range.
        const int64_t span = (high - pass_.headRow + 2 * reach) / section->cycleFeed + 2;
        const int64_t firstPass = rounds * section->feedCount;
        const int64_t lastPass = firstPass + span * section->feedCount;
        if (lastPass > INT32_MAX) return;
        for (int32_t i = static_cast<int32_t>(firstPass); i < lastPass; ++i) {
            const int32_t head = Weave_SectionRow(section, i);
            if (head > section->last || head > high) break;
            const int32_t step = Weave_SectionStep(section, i);
            const OtherPass other{i,
                                  head,
                                  section->nozzleRanges[2 * step],
                                  section->nozzleRanges[2 * step + 1],
                                  Weave_SectionPhaseA(section, i),
                                  Weave_SectionPhaseB(section, i)};
            if (Meets(other)) fn(other);
        }
    }

    QomaPagePlan& plan_;
    QomaPass& pass_;
    int32_t pitch_;
    int32_t count_;
    bool indexed_;
};

// Marks the section's pass q with v, the nozzles keeping the mask-set index they have.
void Weave_MarkSectionRows(PassMarker& m, const QomaSection* section, int32_t q, uint8_t v) {
    m.Mark(section, q, v, false);
}

// Marks the section's pass q with v, giving the nozzles the section's mask-set index of that feed step.
void Weave_MarkSectionRowsAlt(PassMarker& m, const QomaSection* section, int32_t q, uint8_t v) {
    m.Mark(section, q, v, true);
}

// The closing part's pass q, from the closing table.
void Weave_MarkTableRows(PassMarker& m, int32_t q) {
    const QomaPassTableRow& row = m.plan_.closingTable[q];
    const QomaSection* closing = m.FirstOfKind(2);
    m.pass_.headRow = Weave_SectionRow(closing, q);
    m.pass_.phaseA = row.phaseA;
    m.pass_.phaseB = row.phaseB;
    m.SetRange(row.firstNozzle, row.endNozzle, 1);
}

// Later passes with the same phase A give up the rows they share with this one.
void Weave_MarkSectionStart(PassMarker& m, const QomaSection* section) {
    QomaPass& pass = m.pass_;
    m.ForMeeting(section, [&](const OtherPass& other) {
        if (other.head <= pass.headRow || other.phaseA != pass.phaseA) return;
        m.Overlap(other, [&](int32_t k, int32_t) {
            if (pass.markings[k] == 1) pass.markings[k] = 0;
        });
    });
}

// Rows shared with passes of the same phase A print through the dot-phase converters; returns the
// section pass index of the first change, or -1.
int32_t Weave_MarkKind3Rows(PassMarker& m, const QomaSection* section, uint8_t v, bool laterOnly) {
    QomaPass& pass = m.pass_;
    int32_t firstChange = -1;
    m.ForMeeting(section, [&](const OtherPass& other) {
        if (other.phaseA != pass.phaseA || (laterOnly && other.head <= pass.headRow)) return;
        const int32_t step = Weave_SectionStep(section, other.index);
        m.Overlap(other, [&](int32_t k, int32_t index) {
            if (pass.markings[k] != 1) return;
            pass.markings[k] = v;
            pass.rowOffsets[k] = index;
            m.SetIndex(k, section, step);
            if (firstChange < 0) firstChange = other.index;
        });
    });
    return firstChange;
}

// Overlap 5 with the section's other passes of the same phase A; rows that one of them prints with
// the same phase B are left to it.
void Weave_MarkPart3Rows(PassMarker& m, const QomaSection* section) {
    QomaPass& pass = m.pass_;
    if (m.plan_.lengths[2] <= 0) return;
    m.ForMeeting(section, [&](const OtherPass& other) {
        if (m.IsCurrent(other) || other.phaseA != pass.phaseA) return;
        const bool samePhaseB = other.phaseB == pass.phaseB;
        m.Overlap(other, [&](int32_t k, int32_t) {
            if (pass.markings[k] >= 1 && pass.markings[k] <= 3) pass.markings[k] = samePhaseB ? 0 : 5;
        });
    });
}

// Overlap 5 with the run-in section's passes.
void Weave_MarkKind6Rows(PassMarker& m, const QomaSection* section) {
    m.ForMeeting(section, [&](const OtherPass& other) { m.SharedOverlap5(other); });
}

// Overlap 5 with the closing part's passes, from the closing table.
void Weave_MarkKind2Rows(PassMarker& m) {
    const QomaSection* closing = m.FirstOfKind(2);
    if (closing == nullptr || m.plan_.closingTable == nullptr) return;
    for (int32_t c = 0; c < m.plan_.lengths[3]; ++c) {
        const QomaPassTableRow& row = m.plan_.closingTable[c];
        const OtherPass other{
            c, Weave_SectionRow(closing, c), row.firstNozzle, row.endNozzle, row.phaseA, row.phaseB};
        if (m.Meets(other)) m.SharedOverlap5(other);
    }
}

// Rows shared with a mask section's passes of the same phase A and another phase B print through the
// mask sets (marking v).
void Weave_MarkKind78Rows(PassMarker& m, const QomaSection* section, uint8_t v) {
    QomaPass& pass = m.pass_;
    m.ForMeeting(section, [&](const OtherPass& other) {
        if (m.IsCurrent(other) || other.phaseA != pass.phaseA || other.phaseB == pass.phaseB) return;
        const int32_t step = Weave_SectionStep(section, other.index);
        m.Overlap(other, [&](int32_t k, int32_t index) {
            if (pass.markings[k] == 0) return;
            pass.markings[k] = v;
            pass.rowOffsets[k] = index;
            m.SetIndex(k, section, step);
        });
    });
}

// The nozzles of the mask section's pass q that an overlap marked 5 print with marking v instead.
void Weave_MarkFreeRows(PassMarker& m, const QomaSection* section, int32_t q, uint8_t v) {
    QomaPass& pass = m.pass_;
    const int32_t step = Weave_SectionStep(section, q);
    const int32_t end = section->nozzleRanges[2 * step + 1];
    for (int32_t k = section->nozzleRanges[2 * step]; k < end && k < m.count_; ++k) {
        if (pass.markings[k] != 5) continue;
        pass.markings[k] = v;
        m.SetIndex(k, section, step);
    }
}

int32_t Parity(int32_t counter, int32_t group) {
    return ((counter / group) % 2 + counter % group) % 2;
}

}  // namespace

bool Weave_PassRows(QomaPassPlan* planner, int32_t n, int32_t offset) {
    QomaPagePlan& plan = planner->plan;
    QomaPass& pass = planner->pass;
    if (n < 0 || pass.markings == nullptr) return false;
    const int32_t l1 = plan.lengths[0], l2 = plan.lengths[1], l3 = plan.lengths[2], l4 = plan.lengths[3];
    if (n >= l1 + l2 + l3 + l4) return false;
    for (int32_t k = 0; k < plan.nozzleCount; ++k) {
        pass.markings[k] = 0;
        pass.rowOffsets[k] = 0;
    }
    const bool generationE = planner->generation == kQomaGenerationE;
    if (generationE && pass.maskIndices != nullptr)
        for (int32_t k = 0; k < plan.nozzleCount; ++k) pass.maskIndices[k] = -1;
    const uint16_t flags = generationE ? plan.flags : 0;
    pass.parity = pass.closingCounter = pass.runInCounter = -1;
    const int32_t g = planner->weave->passesPerFeedGroup;
    PassMarker marker(planner);
    auto forKind = [&](auto fn) {
        for (uint32_t s = 0; s < plan.sectionCount; ++s) fn(&plan.sections[s]);
    };

    if (n < l1) {
        forKind([&](const QomaSection* s) {
            if (s->kind == 0) {
                Weave_MarkSectionRowsAlt(marker, s, n, 1);
                Weave_MarkSectionStart(marker, s);
            } else if (s->kind == 1) {
                Weave_MarkSectionStart(marker, s);
            } else if (s->kind == 3) {
                const int32_t change = Weave_MarkKind3Rows(marker, s, 3, true);
                if (change >= 0 && pass.runInCounter < 0) pass.runInCounter = change;
            }
        });
        Weave_ClearOutsideRows(planner, offset);
        if (pass.runInCounter >= 0) pass.parity = 1 - Parity(pass.runInCounter, g);
        return true;
    }
    int32_t q = n - l1;
    if (q < l2) {
        forKind([&](const QomaSection* s) {
            switch (s->kind) {
                case 1:
                    Weave_MarkSectionRowsAlt(marker, s, q, 1);
                    break;
                case 2:
                    Weave_MarkKind2Rows(marker);
                    break;
                case 3:
                    // Generation E: a cycle section waiting for blank rows prints nothing twice; before a
                    // whole feed group has passed it prints plainly.
                    if (!generationE)
                        Weave_MarkSectionRows(marker, s, q, 2);
                    else if (flags & kQomaPlanCycleContinue)
                        Weave_MarkKind3Rows(marker, s, 0, false);
                    else
                        Weave_MarkSectionRowsAlt(marker, s, q, n >= g ? 2 : 1);
                    break;
                case 4:
                    // Outside generation E no pass carries mask-set indices.
                    Weave_MarkSectionRowsAlt(marker, s, q, (flags & kQomaPlanCycleWait) ? 1 : 3);
                    break;
                case 6:
                    Weave_MarkKind6Rows(marker, s);
                    break;
                case 7:
                    Weave_MarkKind78Rows(marker, s, 7);
                    break;
                case 8:
                    Weave_MarkKind78Rows(marker, s, 6);
                    break;
                default:
                    break;
            }
        });
        Weave_ClearOutsideRows(planner, offset);
        pass.closingCounter = q;
        pass.parity = Parity(q, g);
        pass.runInCounter = q + g;
        return true;
    }
    q -= l2;
    if (q < l3) {
        forKind([&](const QomaSection* s) {
            if (s->kind == 6) Weave_MarkSectionRows(marker, s, q, 1);
        });
        forKind([&](const QomaSection* s) {
            switch (s->kind) {
                case 1:
                case 4:
                    Weave_MarkPart3Rows(marker, s);
                    break;
                case 2:
                    Weave_MarkKind2Rows(marker);
                    break;
                case 6:
                    Weave_MarkKind6Rows(marker, s);
                    break;
                case 7:
                    Weave_MarkKind78Rows(marker, s, 7);
                    break;
                case 8:
                    Weave_MarkKind78Rows(marker, s, 6);
                    break;
                default:
                    break;
            }
        });
        forKind([&](const QomaSection* s) {
            if (s->kind == 7) Weave_MarkFreeRows(marker, s, q, 6);
            if (s->kind == 8) Weave_MarkFreeRows(marker, s, q, 7);
        });
        Weave_ClearOutsideRows(planner, offset);
        return true;
    }
    q -= l3;
    Weave_MarkTableRows(marker, q);
    forKind([&](const QomaSection* s) {
        if (s->kind != 4) return;
        if (flags & kQomaPlanCycleWait) {
            Weave_MarkKind3Rows(marker, s, 0, false);
            return;
        }
        const int32_t change = Weave_MarkKind3Rows(marker, s, 2, false);
        if (change >= 0 && pass.closingCounter < 0) pass.closingCounter = change;
    });
    forKind([&](const QomaSection* s) {
        switch (s->kind) {
            case 1:
                Weave_MarkPart3Rows(marker, s);
                break;
            case 6:
                Weave_MarkKind6Rows(marker, s);
                break;
            case 7:
                Weave_MarkKind78Rows(marker, s, 7);
                break;
            case 8:
                Weave_MarkKind78Rows(marker, s, 6);
                break;
            default:
                break;
        }
    });
    Weave_ClearOutsideRows(planner, offset);
    if (pass.closingCounter >= 0) {
        const int32_t c = pass.closingCounter;
        pass.parity = 1 - Parity(c, g);
        pass.closingCounter = c + g;
    }
    return true;
}

void Weave_ClearOutsideRows(QomaPassPlan* planner, int32_t offset) {
    QomaPass& pass = planner->pass;
    const QomaPagePlan& plan = planner->plan;
    pass.headRow += offset;
    for (int32_t k = 0; k < plan.nozzleCount; ++k) {
        const int64_t row = pass.headRow + static_cast<int64_t>(k) * plan.pitch;
        if (row < plan.topLimit || row >= plan.bottomLimit) pass.markings[k] = 0;
    }
}
