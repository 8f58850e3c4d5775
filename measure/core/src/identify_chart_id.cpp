/*
 * Turns a chart's entry index and serial into extra colour patches, places them in the chart's
 * list and checks them again in a measurement. The source becomes a nine-character code, the code
 * becomes digits in base levels x 4, and each digit becomes a colour and level pair that points
 * through the colour table to an existing chart patch. GetGeometry, SlotIndex and ChartIndex map
 * between the plain chart and the expanded list; insertion, verification and removal share them,
 * so a change to one must suit the others.
 */
#include "measure/core/identify_chart_id.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "common/colour_difference.h"

namespace {

// One supported code: the number of levels in each of four colours, and the digits used. With 4
// levels the base is 16 and there are 8 digits; with 8 levels, 32 and 6.
struct CodeType {
    int levels;
    int codeLength;
    int idPatches;
};

// Known code types; the digit base is levels x 4.
constexpr CodeType kCodeTypes[] = {{4, 9, 8}, {8, 9, 6}};

constexpr size_t kSerialCharacters = 10;  // the code uses the first ten characters

// Runs an operation, turning exceptions into the identification results.
template <typename F>
int Guarded(F&& operation) {
    // bad_alloc derives from std::exception, so its handler has to come first or memory failures
    // would end as kIdException.
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kIdNoMemory;
    } catch (const std::exception&) {
        return kIdException;
    }
}

}  // namespace

CIdentifyChartID::CIdentifyChartID(const ChartIdSource* source, const ChartIdLayout* layout,
                                   int defaultType) {
    const int type = layout != nullptr ? layout->header.numberOfGrad : defaultType;
    if (source == nullptr) return;
    for (const CodeType& codeType : kCodeTypes) {
        if (codeType.levels != type) continue;
        source_ = *source;
        if (layout != nullptr) {
            settings_ = layout->header;
            colourTable_ = layout->colourTable;
            // Padding to four entries per level keeps the index in ChartPatchOf inside the table;
            // a padded 0 is no patch number, as these start at 1.
            colourTable_.resize(static_cast<size_t>(codeType.levels) * 4, 0);
        }
        levels_ = codeType.levels;
        idPatches_ = codeType.idPatches;
    }
}

// Also widens stripLength for the caller, so the same variable must not go through twice. 100
// patches in strips of 20 with addRowLength 1 give a strip of 21 and 5 x 21 = 105. The strips are
// counted with the plain length, and the division drops an incomplete last strip.
int CIdentifyChartID::TotalCount(int patches, int* stripLength) const {
    if (!Usable() || patches <= 0 || stripLength == nullptr || *stripLength <= 0) return -1;
    int strips = patches / *stripLength;
    if (settings_.addRowLength > 0) *stripLength += settings_.addRowLength;
    if (settings_.addRowNum > 0) strips += settings_.addRowNum;
    return *stripLength * strips;
}

int CIdentifyChartID::BaseStripLength(int stripLength) const {
    if (!Usable() || stripLength <= 0) return -1;
    const int base = settings_.addRowLength > 0 ? stripLength - settings_.addRowLength : stripLength;
    return base > 0 ? base : -1;
}

// Undoes TotalCount: 105 patches in strips of 21 with addRowLength 1 give 5 strips of 20, so 100.
// BaseStripLength refuses a zero strip length before the division uses it.
int CIdentifyChartID::BasePatchCount(int total, int stripLength) const {
    const int baseStrip = BaseStripLength(stripLength);
    if (baseStrip < 0 || total <= 0) return -1;
    const int strips = total / stripLength - (settings_.addRowNum > 0 ? settings_.addRowNum : 0);
    return strips > 0 ? baseStrip * strips : -1;
}

// Joins the flag, three characters of the entry index from the fourth on, the last four of the ten
// serial characters as digits, and checkChart. Letters count from 1 and keep their last digit, so
// B gives 2 and Z gives 6. Flag 1, entry ABC123, serial 1234567B9Z and checkChart 0 give
// 112372960. Unusable input gives an empty string, from which CodeToDigits makes no digits.
std::string CIdentifyChartID::BuildCode() const {
    if ((source_.flag != 0 && source_.flag != 1) || (source_.checkChart != 0 && source_.checkChart != 1))
        return {};
    const size_t entryLength = strnlen(source_.entryIndex, sizeof source_.entryIndex);
    if (entryLength < 6) return {};
    if (strnlen(source_.serial, sizeof source_.serial) < kSerialCharacters) return {};
    // Only the first ten serial characters are used; a longer serial is cut there.
    char serial[kSerialCharacters + 1] = {};
    std::memcpy(serial, source_.serial, kSerialCharacters);
    for (size_t i = kSerialCharacters - 4; i < kSerialCharacters; ++i) {
        const char c = serial[i];
        if (c >= '0' && c <= '9') continue;
        if (c >= 'a' && c <= 'z') {
            serial[i] = static_cast<char>('0' + (c - 'a' + 1) % 10);
        } else if (c >= 'A' && c <= 'Z') {
            serial[i] = static_cast<char>('0' + (c - 'A' + 1) % 10);
        } else {
            return {};
        }
    }
    char code[16];
    std::snprintf(code, sizeof code, "%d%.3s%.4s%d", source_.flag, source_.entryIndex + 3,
                  serial + kSerialCharacters - 4, source_.checkChart);
    return code;
}

std::vector<int> CIdentifyChartID::CodeToDigits(const std::string& code) const {
    if (!Usable()) return {};
    long long value = std::strtoll(code.c_str(), nullptr, 10);
    if (value <= 0) return {};
    const long long base = levels_ * 4;
    std::vector<int> digits(static_cast<size_t>(idPatches_));
    // The lowest digit is taken first and stored last, which leaves leading zeros in front.
    // 112372960 in base 16 becomes 0, 6, 11, 2, 10, 12, 14, 0.
    for (int i = idPatches_ - 1; i >= 0; --i) {
        digits[static_cast<size_t>(i)] = static_cast<int>(value % base);
        value /= base;
    }
    return digits;
}

int CIdentifyChartID::BuildDescriptors() {
    if (!descriptors_.empty()) return kIdOk;
    if (!Usable()) return kIdFailed;
    const std::vector<int> digits = CodeToDigits(BuildCode());
    if (digits.empty()) return kIdFailed;
    for (int d : digits) {
        // The quotient is a colour from 0 to 3, the remainder a level counted from 1, which keeps
        // level 0 free for a blank patch. With 4 levels, digit 11 gives colour 2 and level 4.
        descriptors_.push_back({static_cast<int16_t>(d / levels_), static_cast<int16_t>(d % levels_ + 1)});
    }
    return kIdOk;
}

// ---------------------------------------------------------------------------
// Colour stepping

void CIdentifyChartID::NextLevel(Descriptor& d, const Descriptor* avoid) const {
    const auto step = [&] { d.level = static_cast<int16_t>(d.level + 1 > levels_ ? 1 : d.level + 1); };
    step();
    // With at least four levels a second step cannot come back to the starting level, so the
    // result differs from both neighbours.
    if (avoid != nullptr && d.level == avoid->level) step();
}

void CIdentifyChartID::NextColour(Descriptor& d, const Descriptor* avoid) const {
    const auto step = [&] { d.colour = static_cast<int16_t>(d.colour + 1 >= 4 ? 0 : d.colour + 1); };
    step();
    if (avoid != nullptr && d.colour == avoid->colour) step();
}

// A patch already on the top level goes one below it, so the result always differs in level from
// the patch it came from.
void CIdentifyChartID::TopLevel(Descriptor& d) const {
    d.level = static_cast<int16_t>(d.level == levels_ ? levels_ - 1 : levels_);
}

void CIdentifyChartID::EndSeparator(Descriptor& d) const {
    TopLevel(d);
    NextColour(d, nullptr);
}

void CIdentifyChartID::BetweenSeparator(Descriptor& d, const Descriptor* following) const {
    NextLevel(d, following);
    NextColour(d, following);
}

// Lists what each slot shows. In alternate mode the identification colours take the odd slots: for
// A and B that is an end separator, A, a separator unlike both, B, then fillers that step on from
// the one before, and an end separator. In the other modes the descriptors stand side by side from
// slot 0, followed by blanks for rule 0 and by stepped fillers otherwise.
std::vector<CIdentifyChartID::Descriptor> CIdentifyChartID::SlotSequence(int slots) const {
    std::vector<Descriptor> sequence;
    const int count = static_cast<int>(descriptors_.size());
    const bool alternate = settings_.idInterpolation == 2;
    Descriptor current;
    int i = 0;
    for (int j = 0; j < slots; ++j) {
        if (i < count) {
            current = descriptors_[static_cast<size_t>(i)];
            if (!alternate) {
                ++i;
            } else if (j % 2 == 1) {
                // an identification colour
            } else if (j == 0 || j == slots - 1) {
                EndSeparator(current);
            } else {
                ++i;
                BetweenSeparator(current, i < count ? &descriptors_[static_cast<size_t>(i)] : nullptr);
            }
        } else if (settings_.idInterpolation == 0) {
            current.level = 0;
        } else if (alternate && j == slots - 1) {
            EndSeparator(current);
        } else {
            BetweenSeparator(current, nullptr);
        }
        sequence.push_back(current);
    }
    return sequence;
}

// ---------------------------------------------------------------------------
// Layout of the expanded list

bool CIdentifyChartID::GetGeometry(int total, int stripLength, Geometry& g) const {
    if (!Usable() || total <= 0 || stripLength <= 0 || idPatches_ > stripLength) return false;
    g.baseStrip = BaseStripLength(stripLength);
    g.base = BasePatchCount(total, stripLength);
    g.strips = total / stripLength;
    if (g.baseStrip <= 0 || g.base <= 0) return false;
    g.slots = settings_.idRowPos >= 0 ? stripLength : g.strips;
    // Every chart patch and slot must lie inside the expanded list.
    return ChartIndex(g, stripLength, g.base - 1) < total && SlotIndex(g, stripLength, g.slots - 1) < total;
}

int CIdentifyChartID::SlotIndex(const Geometry& g, int stripLength, int j) const {
    if (settings_.idRowPos == 0) return j;
    if (settings_.idRowPos > 0) return g.base + j;
    return j * stripLength + (settings_.idColPos == 1 ? g.baseStrip : 0);
}

// With a leading column and plain strips of 20 in expanded strips of 21, chart patch 20 goes to 1
// x 21 + 0 + 1 = 22, because position 21 is the second strip's slot.
int CIdentifyChartID::ChartIndex(const Geometry& g, int stripLength, int e) const {
    if (settings_.idRowPos == 0) return stripLength + e;
    if (settings_.idRowPos > 0) return e;
    return (e / g.baseStrip) * stripLength + e % g.baseStrip + (settings_.idColPos == 1 ? 0 : 1);
}

// The table holds patch numbers from 1, four colours to a level: level 4, colour 2 reads entry 3 x
// 4 + 2 = 14. The result counts from 0; -1 stands for a blank, an unset entry or a patch beyond
// the plain chart.
int CIdentifyChartID::ChartPatchOf(const Descriptor& d, const Geometry& g) const {
    if (d.level <= 0 || d.level > levels_ || d.colour < 0 || d.colour > 3) return -1;
    const int patch = colourTable_[static_cast<size_t>((d.level - 1) * 4 + d.colour)];
    return patch >= 1 && patch <= g.base ? patch - 1 : -1;
}

int CIdentifyChartID::IdTargetLab(const Descriptor& d, const Geometry& g, int stripLength, int total,
                                  const double* list, double lab[3]) const {
    const int patch = ChartPatchOf(d, g);
    if (patch < 0) return kIdFailed;
    const int index = ChartIndex(g, stripLength, patch);
    if (index >= total) return kIdFailed;
    std::memcpy(lab, list + static_cast<size_t>(index) * 3, 3 * sizeof(double));
    return kIdOk;
}

// Expands in place: on entry the first g.base patches of values are the chart, and the array must
// have room for total patches. A failure after the clearing leaves the list partly filled.
int CIdentifyChartID::InsertIdDeviceValues(int total, int stripLength, int channels, int32_t* values) {
    return Guarded([&] {
        Geometry g;
        if (values == nullptr || channels < 4 || !GetGeometry(total, stripLength, g)) return kIdFailed;
        if (const int result = BuildDescriptors(); result != kIdOk) return result;
        const size_t width = static_cast<size_t>(channels);
        // The clearing below wipes the chart, and both loops after it still read from this copy.
        const std::vector<int32_t> chart(values, values + static_cast<size_t>(g.base) * width);
        std::memset(values, 0, static_cast<size_t>(total) * width * sizeof(int32_t));
        for (int e = 0; e < g.base; ++e) {
            std::memcpy(values + static_cast<size_t>(ChartIndex(g, stripLength, e)) * width,
                        chart.data() + static_cast<size_t>(e) * width, width * sizeof(int32_t));
        }
        const auto slots = SlotSequence(g.slots);
        for (int j = 0; j < g.slots; ++j) {
            if (slots[static_cast<size_t>(j)].level == 0) continue;  // a blank patch
            const int patch = ChartPatchOf(slots[static_cast<size_t>(j)], g);
            if (patch < 0) return kIdFailed;
            std::memcpy(values + static_cast<size_t>(SlotIndex(g, stripLength, j)) * width,
                        chart.data() + static_cast<size_t>(patch) * width, width * sizeof(int32_t));
        }
        return kIdOk;
    });
}

// expanded is written while targets is still being read, so the two need separate memory.
// averageList holds patch numbers from 1 and ends with a 0; rule 0 requires it, and a list without
// patches gives a filler of 0, 0, 0.
int CIdentifyChartID::InsertIdTargets(int total, int stripLength, const double* targets, double* expanded,
                                      const int16_t* averageList) {
    return Guarded([&] {
        Geometry g;
        if (targets == nullptr || expanded == nullptr || !GetGeometry(total, stripLength, g))
            return kIdFailed;
        if (settings_.idInterpolation == 0 && averageList == nullptr) return kIdFailed;
        if (const int result = BuildDescriptors(); result != kIdOk) return result;
        for (int e = 0; e < g.base; ++e) {
            std::memcpy(expanded + static_cast<size_t>(ChartIndex(g, stripLength, e)) * 3,
                        targets + static_cast<size_t>(e) * 3, 3 * sizeof(double));
        }
        // The filler of rule 0: the average target of the listed chart patches.
        double average[3] = {};
        if (settings_.idInterpolation == 0) {
            int count = 0;
            for (const int16_t* p = averageList; *p != 0; ++p) {
                if (*p < 1 || *p > g.base) return kIdFailed;
                for (int c = 0; c < 3; ++c) average[c] += targets[static_cast<size_t>(*p - 1) * 3 + c];
                ++count;
            }
            for (double& value : average) value = count > 0 ? value / count : 0.0;
        }
        const auto slots = SlotSequence(g.slots);
        for (int j = 0; j < g.slots; ++j) {
            double* slot = expanded + static_cast<size_t>(SlotIndex(g, stripLength, j)) * 3;
            if (slots[static_cast<size_t>(j)].level == 0) {
                std::memcpy(slot, average, sizeof average);
                continue;
            }
            const int patch = ChartPatchOf(slots[static_cast<size_t>(j)], g);
            if (patch < 0) return kIdFailed;
            std::memcpy(slot, targets + static_cast<size_t>(patch) * 3, 3 * sizeof(double));
        }
        return kIdOk;
    });
}

// Compares each identification slot with the chart patch of the same colour in the same
// measurement, so no stored target is needed. A difference equal to idThreshold still passes;
// kIdFailed means that the comparison could not be made.
int CIdentifyChartID::Verify(int total, int stripLength, const double* measured) {
    return Guarded([&] {
        Geometry g;
        if (measured == nullptr || !GetGeometry(total, stripLength, g)) return kIdFailed;
        if (const int result = BuildDescriptors(); result != kIdOk) return result;
        const int count = static_cast<int>(descriptors_.size());
        int i = 0;
        for (int j = 0; i < count && j < g.slots; ++j) {
            if (settings_.idInterpolation == 2 && j % 2 == 0) continue;  // a separator
            double expected[3];
            if (IdTargetLab(descriptors_[static_cast<size_t>(i)], g, stripLength, total, measured,
                            expected) != kIdOk) {
                return kIdFailed;
            }
            const double* slot = measured + static_cast<size_t>(SlotIndex(g, stripLength, j)) * 3;
            if (DeltaE1976(slot, expected) > settings_.idThreshold) return kIdMismatch;
            ++i;
        }
        return kIdOk;
    });
}

// Needs the geometry but not the descriptors, so it works even when the source yields no code. out
// receives g.base colour triples.
int CIdentifyChartID::RemoveIdPatches(int total, int stripLength, const double* measured, double* out) {
    return Guarded([&] {
        Geometry g;
        if (measured == nullptr || out == nullptr || !GetGeometry(total, stripLength, g)) return kIdFailed;
        for (int e = 0; e < g.base; ++e) {
            std::memcpy(out + static_cast<size_t>(e) * 3,
                        measured + static_cast<size_t>(ChartIndex(g, stripLength, e)) * 3,
                        3 * sizeof(double));
        }
        return kIdOk;
    });
}
