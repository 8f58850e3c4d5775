// Pipeline A's ink table: the tagged resource read with the text-configured engine's tag reader and
// the tone adjustment applied with the engine core's tone steps.

#include "fe_engine/pa_ink_table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/cm_ic.h"
#include "engine/cm_ic_steps.h"
#include "engine/cm_table.h"
#include "engine/status.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

constexpr int32_t kInkdUnset = INT32_MIN;
constexpr int32_t kBalanceKind = 4;

int32_t& TotalInkSlot(familyB::CmIcOutput& tags) {
    return tags.inkd[familyB::kIcInkLimitSlot - 1];
}

// The tone shift and the ink limit scale ink ids 1 and 4, 2 and 5, and 3: all five must be there.
bool HoldsPairedInks(const familyB::CmIcOutput& tags) {
    for (int32_t id = 1; id <= 5; ++id) {
        if (CmIcColumnOf(tags, id) < 0) return false;
    }
    return true;
}

bool BalanceHasAxes(const CmIcBalanceOf<familyB::kIcChannels>& balance) {
    for (const int32_t id : {3, 4, 5}) {
        if (std::find(balance.codes, balance.codes + balance.codeCount, id) == balance.codes + balance.codeCount)
            return false;
    }
    return true;
}

}  // namespace

int32_t InkTableRead(InkTable* table, const uint8_t* data, size_t length) {
    *table = InkTable{};
    familyB::CmIcOutput& tags = table->tags;
    TotalInkSlot(tags) = kInkdUnset;
    tags.columns = -1;
    if (familyB::CmIcReadTaggedBlock(&tags, data, length) != kHtOk) return kFeBadTagData;
    if (tags.columns < 0 || TotalInkSlot(tags) == kInkdUnset) return kFeBadTagData;
    table->hasToneShift = tags.balance.codeCount > 0 ? 1 : 0;
    if (table->hasToneShift && tags.balance.kind != kBalanceKind) return kFeBadTagData;
    table->totalInk = TotalInkSlot(tags);
    return kFeOk;
}

int32_t ToneAdjustCheck(const ToneAdjust& adjust) {
    return CmIcAdjustInRange(adjust) ? kFeOk : kFeBadParams;
}

bool InkTableToneCurve(InkTable* table, const ToneAdjust& adjust) {
    double curve[256];
    if (!CmIcMakeToneRamp(adjust, table->tags.baseGamma, curve)) return false;
    CmIcResampleLevelsOf(&table->tags, curve);
    return true;
}

int32_t InkTableToneShift(InkTable* table, const ToneAdjust& adjust) {
    if (adjust.balanceA == 0 && adjust.balanceB == 0) return kFeOk;
    const auto& balance = table->tags.balance;
    if (!table->hasToneShift || !BalanceHasAxes(balance) || !HoldsPairedInks(table->tags)) return kFeBadTagData;
    if (balance.type != 1 && balance.type != 2) return kFeBadTagData;
    // What is left to refuse is an axis value beyond its limits or a negative multiplier.
    return CmIcColourBalanceOf(&table->tags, balance, adjust) == kHtOk ? kFeOk : kFeMissing;
}

int32_t InkTableInkLimit(InkTable* table) {
    if (!HoldsPairedInks(table->tags)) return kFeBadTagData;
    CmIcInkLimitOf(&table->tags, table->totalInk);
    return kFeOk;
}

void InkTableScale(InkTable* table, int32_t scale) {
    if (scale == -1 || scale == kInkTableScaleNeutral) return;
    familyB::CmIcOutput& tags = table->tags;
    for (int32_t r = 0; r < tags.rows; ++r) {
        // A negative scale leaves no ink rather than amounts wrapped round.
        if (scale < 0)
            std::fill(tags.levels[r], tags.levels[r] + tags.columns, 0);
        else
            CmIcScaleLevels(tags.levels[r], scale, tags.columns);
    }
}

int32_t InkTableScaleOption(const CmParam& colour, int32_t* scale) {
    *scale = -1;
    const CmOption* option = CmFindOption(&colour, kInkTableOptionScale);
    if (!option) return kFeOk;
    // A value of any other size would be read cut short or past its end.
    if (!option->data || (option->length != 0 && option->length != sizeof(int32_t))) return kFeBadTagData;
    std::memcpy(scale, option->data, sizeof *scale);
    return kFeOk;
}

int32_t InkTableReshape(InkTable* table, const ToneAdjust& adjust, int32_t scale) {
    if (const int32_t status = ToneAdjustCheck(adjust)) return status;
    InkTableToneCurve(table, adjust);
    if (const int32_t status = InkTableToneShift(table, adjust)) return status;
    if (const int32_t status = InkTableInkLimit(table)) return status;
    InkTableScale(table, scale);
    return kFeOk;
}

}  // namespace familye
