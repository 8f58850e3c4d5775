/*
 * Turns the text of one SV resource into its binary block, for a model, an ink table or a weave.
 * The kind statement picks a table of named handlers bound to a local structure, and the later
 * statements run through those handlers to fill it. A weave changes tables as it goes, because
 * entry and section statements append a record and bind new handlers to it. Rules that span
 * several fields wait until the last statement is read, so fields within one scope can come in any
 * order. The library writer runs only after these checks pass, and the lines noted during reading
 * let late errors point back at the source.
 */
#include "sv_resource_source.h"

#include <initializer_list>
#include <map>

#include "rasterconv/sv_writer.h"
#include "source_fields.h"
#include "source_lines.h"

namespace {

// Format 2 is the layout of generation D, format 4 that of generation E.
inline constexpr uint16_t kFormatD = 2;
inline constexpr uint16_t kFormatE = 4;
// Mask-set record flags that make a cycle set, which carries no row list.
inline constexpr uint16_t kMaskSetCycleBits = 0x0C;
// The switching flags the library knows: refined searches, ESC ( K at the switches, monochrome blocks.
inline constexpr uint8_t kSwitchFlagBits = 0x07;

// The allowed versions depend on the format: 1 or 2 for format 2, 0 or 1 for format 4. So format 4
// with version 2 fails with the version message, while format 3 fails with the format message. The
// text carries no line number; CheckWeave adds one for weaves.
bool CheckFormat(uint16_t format, uint16_t version, std::string* error) {
    if (format == kFormatD && (version == 1 || version == 2)) return true;
    if (format == kFormatE && (version == 0 || version == 1)) return true;
    *error = format == kFormatD   ? "version must be 1 or 2"
             : format == kFormatE ? "version must be 0 or 1 in format 4"
                                  : "format must be 2 or 4";
    return false;
}

// The returned handlers hold pointers into *m, so the definition must stay alive and in place for
// as long as the table is used. The same holds for the other functions here that build a Fields
// table.
Fields ModelFields(SvModelDefinition* m) {
    Fields f;
    f.Scalar("format", &m->format);
    f.Scalar("version", &m->version);
    f.Scalar("row-unit", &m->rowUnit);
    f.Scalar("closing-length", &m->closingLength);
    f.List("plane-positions", &m->planePositions);
    f.Scalar("nozzles-per-plane", &m->nozzlesPerPlane);
    f.Scalar("top-value", &m->topValue);
    f.Scalar("bottom-value", &m->bottomValue);
    f.List("mask-patterns", &m->maskPatterns);
    f.List("cycle-patterns-1", &m->cyclePatterns1);
    f.List("cycle-patterns-2", &m->cyclePatterns2);
    f.List("shift-list-1", &m->shiftList1);
    f.List("shift-list-2", &m->shiftList2);
    f.List("mask-rows", &m->maskRows);
    f.List("row-shifts", &m->rowShifts);
    f.List("mask-row-bases", &m->maskRowBases);
    f.Scalar("ink-table", &m->inkTable);
    // "mode <mode number> <weave resource number>", one statement a mode record.
    f.Custom("mode", [m](const Values& values, std::string* error) {
        // The count is tested first, so that values[0] and values[1] exist when the range checks
        // read them. The range checks in turn keep the casts below from cutting a value short.
        if (!Count(values, 2, error) || !Fits<uint8_t>(values[0], error) || !Fits<uint32_t>(values[1], error))
            return false;
        // Repeated mode statements add records in source order; none replaces an earlier one.
        m->modes.emplace_back(static_cast<uint8_t>(values[0]), static_cast<uint32_t>(values[1]));
        return true;
    });
    return f;
}

// ids and colour-codes are parallel lists filled by separate statements, so their lengths can only
// be compared once the source is read, which WriteSvResourceBlock does.
Fields InkFields(SvInkTable* inks) {
    Fields f;
    f.Scalar("format", &inks->format);
    f.Scalar("version", &inks->version);
    f.List("ids", &inks->ids);
    f.List("colour-codes", &inks->colourCodes);
    return f;
}

// A fixed number of byte values, all given in one statement.
template <size_t N>
Handler ByteArray(std::array<uint8_t, N>* field) {
    return [field](const Values& values, std::string* error) {
        if (!Count(values, N, error)) return false;
        for (size_t i = 0; i < N; ++i) {
            if (!Fits<uint8_t>(values[i], error)) return false;
            (*field)[i] = static_cast<uint8_t>(values[i]);
        }
        return true;
    };
}

// The format goes to a variable of the caller's instead of into the weave. It decides there which
// checks apply and which of the two writers is called.
Fields WeaveFields(SvWeave* w, uint16_t* format) {
    Fields f;
    f.Scalar("format", format);
    f.Scalar("version", &w->version);
    f.Scalar("dot-resolution", &w->dotResolution);
    f.Scalar("row-resolution", &w->rowResolution);
    f.Scalar("bits-per-dot", &w->bitsPerDot);
    f.Scalar("passes-per-feed-group", &w->passesPerFeedGroup);
    f.PerVariant("first-printable-row", &w->firstPrintableRow);
    f.PerVariant("bottom-rows", &w->bottomRows);
    // The per-variant fields from here to closing-override live inside the variant records, so the
    // handler gets the record array and the member to set in it, not a plain array of values.
    f.PerVariant("blank-skip", &w->variants, &SvVariant::blankSkip);
    f.PerVariant("tail-check", &w->variants, &SvVariant::tailCheck);
    f.PerVariant("setup-end-first", &w->variants, &SvVariant::setupEndFirst);
    f.PerVariant("ring-height", &w->variants, &SvVariant::ringHeight);
    f.PerVariant("closing-override", &w->variants, &SvVariant::closingOverride);
    f.Scalar("skip-window-start", &w->skipWindowStart);
    f.Scalar("skip-window-end", &w->skipWindowEnd);
    f.Scalar("plan-flags", &w->planFlags);
    f.Scalar("correction-enabled", &w->correctionEnabled);
    f.Scalar("two-planes-per-row", &w->twoPlanesPerRow);
    f.Custom("plane-slots", ByteArray(&w->planeSlots));
    f.Scalar("mask-kind", &w->maskKind);
    f.Scalar("row-shifting", &w->rowShifting);
    f.List("mask-1-rows", &w->mask1Rows);
    f.Scalar("mask-2-present", &w->mask2Present);
    f.List("mask-2-rows", &w->mask2Rows);
    f.Scalar("h-phase-count", &w->hPhaseCount);
    f.List("shift-tables", &w->shiftTables);
    f.Scalar("converter-selector", &w->converterSelector);
    f.List("column-masks", &w->columnMasks);
    f.Scalar("input-divisor", &w->inputDivisor);
    f.Scalar("staggered", &w->staggered);
    f.Scalar("stagger-scale", &w->staggerScale);
    f.List("stagger-lengths", &w->staggerLengths);
    f.List("stagger-positions", &w->staggerPositions);
    f.Scalar("switching", &w->switching);
    f.Scalar("switch-look-ahead", &w->switchLookAhead);
    f.Scalar("gap-end", &w->gapEnd);
    f.Scalar("black-group-offset", &w->blackGroupOffset);
    f.Scalar("mono-passes-per-check", &w->monoPassesPerCheck);
    f.List("black-codes", &w->blackCodes);
    f.Scalar("plane-code-table", &w->planeCodeTable);
    f.Scalar("plane-code-width", &w->planeCodeWidth);
    f.List("plane-codes", &w->planeCodes);
    f.Scalar("feed-scaling", &w->feedScaling);
    f.Scalar("feed-unit", &w->feedUnit);
    f.List("feed-corrections", &w->feedCorrections);
    f.Scalar("dot-size", &w->dotSize);
    f.Scalar("method", &w->method);
    f.Scalar("run-length-min", &w->runLengthMin);
    f.List("mode-table", &w->modeTable);
    f.Scalar("base-unit", &w->baseUnit);
    f.Scalar("h-resolution", &w->hResolution);
    f.Scalar("v-resolution", &w->vResolution);
    f.Scalar("remap", &w->remap);
    f.List("remap-codes", &w->remapCodes);
    f.List("remap-replacements", &w->remapReplacements);
    // Generation E's optional blocks (format 4).
    // "mask-set <flags> <count> <values...>", one statement a record in the order they are written; a
    // cycle set (flag bit 2 or 3) has a count but no values, any other set one value a row.
    f.Custom("mask-set", [w](const Values& values, std::string* error) {
        // Flags and count must both be present before they are read below.
        if (values.size() < 2) {
            *error = "expected the flags, the count and the values";
            return false;
        }
        if (!Fits<uint16_t>(values[0], error) || !Fits<uint16_t>(values[1], error)) return false;
        SvMaskSet set{static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1]), {}};
        const size_t given = values.size() - 2;
        // The two cycle bits are tested together, so either one is enough. With flags 4, "mask-set
        // 4 8" is complete as it stands, while "mask-set 0 3" needs three more values.
        if ((set.flags & kMaskSetCycleBits) != 0) {
            if (given != 0) {
                *error = "a cycle set (flag bit 2 or 3) carries no values";
                return false;
            }
        } else if (given != set.count) {
            *error = "a set of " + std::to_string(set.count) + " rows needs " + std::to_string(set.count) +
                     " values, not " + std::to_string(given);
            return false;
        }
        for (size_t i = 2; i < values.size(); ++i) {
            if (!Fits<uint16_t>(values[i], error)) return false;
            set.values.push_back(static_cast<uint16_t>(values[i]));
        }
        // The position in this list is the record number that mask-indices and dot-switch-record
        // refer to, counted from 0. Moving a mask-set statement in the source therefore changes
        // what those fields name.
        w->maskSets.push_back(std::move(set));
        return true;
    });
    f.Scalar("switch-flags", &w->switchFlags);
    f.List("mono-codes", &w->monoCodes);
    f.Scalar("repeat-plane", &w->repeatPlane);
    f.Scalar("repeat-plane-code", &w->repeatPlaneCode);
    f.List("repeat-codes", &w->repeatCodes);
    f.Scalar("dot-switch", &w->dotSwitch);
    f.Scalar("dot-switch-trigger", &w->dotSwitchTrigger);
    f.Scalar("dot-switch-replacement", &w->dotSwitchReplacement);
    f.Scalar("dot-switch-record", &w->dotSwitchRecord);
    f.Scalar("density", &w->density);
    // "density-weights <dot value 1> <dot value 2> <dot value 3>"
    f.Custom("density-weights", ByteArray(&w->densityWeights));
    f.Scalar("density-lower", &w->densityLower);
    f.Scalar("density-upper", &w->densityUpper);
    f.Scalar("density-run-length", &w->densityRunLength);
    f.Scalar("density-window", &w->densityWindow);
    f.Scalar("density-split-count", &w->densitySplitCount);
    f.List("density-codes", &w->densityCodes);
    // K values a density code, the codes one after the other.
    f.List("density-offsets", &w->densityOffsets);
    f.List("plane-list", &w->planeList);
    f.List("row-offsets", &w->rowOffsets);
    f.PerVariant("first-head-row", &w->firstHeadRow);
    // "slots a b c d" for every variant, or "slots <variant> a b c d" for one.
    f.Custom("slots", [w](const Values& values, std::string* error) {
        // Four values pass without calling Count; for any other number Count demands five and
        // words the error. The number of values alone tells the two forms apart.
        if (values.size() != 4 && !Count(values, 5, error)) return false;
        const bool one = values.size() == 5;
        if (one && (values[0] < 0 || values[0] > 4)) {
            *error = "variant " + std::to_string(values[0]) + " is not 0 to 4";
            return false;
        }
        for (size_t v = 0; v < 5; ++v) {
            // In the one-variant form the other variants keep what they had, so a general
            // statement can be followed by exceptions. For example, "slots 2 10 20 30 40" sets
            // only slots[2], to 10, 20, 30, 40.
            if (one && static_cast<int64_t>(v) != values[0]) continue;
            for (size_t k = 0; k < 4; ++k) {
                // The slot values start one place later when the variant number comes first.
                const int64_t slot = values[k + (one ? 1 : 0)];
                if (!Fits<int16_t>(slot, error)) return false;
                w->slots[v][k] = static_cast<int16_t>(slot);
            }
        }
        return true;
    });
    return f;
}

// "<name> <k> values": sets list k of a fixed set of lists.
template <size_t N>
Handler NumberedList(std::array<std::vector<uint16_t>, N>* lists) {
    // The first value picks the list and the rest become its contents: "cycle-b 2 5 6" makes list
    // 2 hold 5 and 6. CheckWeave later wants the lists of a set equally long, so filling just one
    // of them is not enough.
    return [lists](const Values& values, std::string* error) {
        // The number is compared while still signed, before the cast to size_t, where a negative
        // one would turn into a huge index.
        if (values.empty() || values[0] < 0 || values[0] >= static_cast<int64_t>(N)) {
            *error = "the first value numbers the list, 0 to " + std::to_string(N - 1);
            return false;
        }
        std::vector<uint16_t>& list = (*lists)[static_cast<size_t>(values[0])];
        // A second statement for the same list replaces it. With the list number alone, the list
        // ends up empty.
        list.clear();
        for (size_t i = 1; i < values.size(); ++i) {
            if (!Fits<uint16_t>(values[i], error)) return false;
            list.push_back(static_cast<uint16_t>(values[i]));
        }
        return true;
    };
}

Fields EntryFields(SvWeaveEntry* e) {
    Fields f;
    f.Scalar("pitch", &e->pitch);
    f.Scalar("position-offset", &e->positionOffset);
    f.Scalar("second-report-flag", &e->secondReportFlag);
    f.Scalar("report-flag", &e->reportFlag);
    f.Scalar("flags", &e->flags);
    f.List("cycle-a", &e->cycleA);
    // "cycle-b <k> values" (k 0 to 3) and "cycle-c <k> values" (k 0 to 2).
    f.Custom("cycle-b", NumberedList(&e->cycleB));
    f.Custom("cycle-c", NumberedList(&e->cycleC));
    return f;
}

Fields SectionFields(SvSection* s) {
    Fields f;
    f.Scalar("kind", &s->kind);
    f.Scalar("first", &s->first);
    f.Scalar("last", &s->last);
    f.List("feeds", &s->feeds);
    // "nozzle-ranges first end first end ...", one pair a feed step.
    f.Custom("nozzle-ranges", [s](const Values& values, std::string* error) {
        // This catches a half pair before the loop reads values[i + 1]. Whether there is one pair
        // a feed is left to CheckWeave, since the feeds may be given after the ranges.
        if (values.size() % 2 != 0) {
            *error = "nozzle ranges come in pairs";
            return false;
        }
        // A later statement replaces the ranges of an earlier one instead of adding to them.
        s->nozzleRanges.clear();
        for (size_t i = 0; i < values.size(); i += 2) {
            if (!Fits<int16_t>(values[i], error) || !Fits<int16_t>(values[i + 1], error)) return false;
            s->nozzleRanges.emplace_back(static_cast<int16_t>(values[i]),
                                         static_cast<int16_t>(values[i + 1]));
        }
        return true;
    });
    f.List("phase-a", &s->phaseA);
    f.List("phase-b", &s->phaseB);
    f.Scalar("feed-start", &s->feedStart);
    f.Scalar("phase-a-start", &s->phaseAStart);
    f.Scalar("phase-b-start", &s->phaseBStart);
    // Format 4: the mask-set record of each feed step's nozzles (-1: none), one a feed.
    f.List("mask-indices", &s->maskIndices);
    return f;
}

// Where the statements of a weave source stand, so that a check made after the whole source is read
// names the line of the statement at fault.
struct SourcePlaces {
    std::map<std::string, int> fields;           // resource-scope field -> line of its last statement
    // Runs in step with the weave's entries and their sections: WriteSvResourceBlock appends here
    // whenever it appends there. FailSection uses the same two indices without a bounds check, so
    // the two must not drift apart.
    std::vector<std::vector<int>> sectionLines;  // per entry, the line that opens each section
};

// Gives the late checks one way to report. Its failing calls return false, so a check can return
// the call directly. It keeps a reference to the places and the caller's error pointer, and both
// must outlive it.
class WeaveChecker {
public:
    WeaveChecker(const SourcePlaces& places, std::string* error) : places_(places), error_(error) {}

    // Fails citing the line of the first of `fields` the source gave, the field's name with it.
    bool Fail(std::initializer_list<const char*> fields, const std::string& what) const {
        // The order of the names decides which line is cited, not their order in the source, so
        // callers put the likeliest culprit first. Names the source never gave are skipped, as the
        // value at fault may be a default.
        for (const char* field : fields) {
            const auto found = places_.fields.find(field);
            if (found == places_.fields.end()) continue;
            *error_ = "line " + std::to_string(found->second) + ": " + field + ": " + what;
            return false;
        }
        *error_ = what;
        // With none of the names given, or an empty list, the message goes out without a line.
        return false;
    }
    bool FailSection(size_t entry, size_t section, const std::string& what) const {
        *error_ = "line " + std::to_string(places_.sectionLines[entry][section]) + ": section: " + what;
        return false;
    }
    // Fails when the source gave any of `fields`.
    bool Refuse(std::initializer_list<const char*> fields, const std::string& what) const {
        // What counts is that the statement was written, not its value: "switch-flags 0" is
        // refused just as "switch-flags 1" is when the block is off.
        for (const char* field : fields)
            if (places_.fields.count(field) != 0) return Fail({field}, what);
        return true;
    }

private:
    const SourcePlaces& places_;
    std::string* error_;
};

// The largest count a 16-bit field can hold; a longer list would be written with a wrong count.
constexpr size_t kU16Count = 0xFFFF;

// The fields of one generation that the other's layout has no place for.
bool CheckGenerationFields(const SvWeave& w, uint16_t format, const WeaveChecker& check) {
    // Format 4 needs only this one test. Its mask-indices are allowed, and CheckWeave compares
    // them with the mask-set records later.
    if (format == kFormatE) {
        return check.Refuse({"shift-tables", "mask-kind", "row-shifting", "mask-1-rows", "mask-2-present",
                             "mask-2-rows", "converter-selector", "column-masks"},
                            "format 4 has no shift tables or family-D mask fields");
    }
    if (!check.Refuse(
            {"mask-set", "switch-flags", "mono-codes", "repeat-plane", "repeat-plane-code", "repeat-codes",
             "dot-switch", "dot-switch-trigger", "dot-switch-replacement", "dot-switch-record", "density",
             "density-weights", "density-lower", "density-upper", "density-run-length", "density-window",
             "density-split-count", "density-codes", "density-offsets"},
            "needs format 4"))
        return false;
    // Statements inside a section are not noted in the places' field map, so Refuse cannot see
    // mask-indices. The sections themselves are searched instead, which also gives the line of the
    // section.
    for (size_t e = 0; e < w.entries.size(); ++e)
        for (size_t s = 0; s < w.entries[e].sections.size(); ++s)
            if (!w.entries[e].sections[s].maskIndices.empty())
                return check.FailSection(e, s, "mask-indices need format 4");
    return true;
}

// Generation E's optional blocks: each block's fields only with its flag, counts that fit their fields
// and the references the library follows (a record index, the density table's width) inside the source.
bool CheckOptionalBlocksE(const SvWeave& w, const WeaveChecker& check) {
    if (w.maskSets.size() > kU16Count) return check.Fail({"mask-set"}, "more than 65535 mask-set records");
    if (!w.switching && !check.Refuse({"switch-flags", "mono-codes"}, "needs switching 1")) return false;
    // Any bit outside the mask fails: for flags 9, 9 & ~7 leaves 8.
    if ((w.switchFlags & ~kSwitchFlagBits) != 0)
        return check.Fail({"switch-flags"}, "the flags are bits 0 to 2");
    if (w.monoCodes.size() > kU16Count) return check.Fail({"mono-codes"}, "more than 65535 codes");
    if (!w.repeatPlane && !check.Refuse({"repeat-plane-code", "repeat-codes"}, "needs repeat-plane 1"))
        return false;
    if (w.repeatCodes.size() > kU16Count) return check.Fail({"repeat-codes"}, "more than 65535 codes");
    if (w.dotSwitch && w.version != 1)
        return check.Fail({"dot-switch"}, "the dot-switch block needs version 1");
    if (!w.dotSwitch && !check.Refuse({"dot-switch-trigger", "dot-switch-replacement", "dot-switch-record"},
                                      "needs dot-switch 1"))
        return false;
    // Records count from 0, so with two mask sets only 0 and 1 are valid, and with none even
    // record 0 is refused.
    if (w.dotSwitch && w.dotSwitchRecord >= w.maskSets.size())
        return check.Fail({"dot-switch-record", "dot-switch"},
                          "names mask-set record " + std::to_string(w.dotSwitchRecord) + " of " +
                              std::to_string(w.maskSets.size()));
    // A weave without the density block is finished here, and the checks below can take it as
    // switched on.
    if (!w.density)
        return check.Refuse({"density-weights", "density-lower", "density-upper", "density-run-length",
                             "density-window", "density-split-count", "density-codes", "density-offsets"},
                            "needs density 1");
    // The offset table is as wide as the plane code table, else as the repeat-plane block.
    if (!w.planeCodeTable && !w.repeatPlane)
        return check.Fail({"density"}, "the density split needs a plane code table or a repeat plane");
    // The plane code table decides the width when both blocks are on. With a plane-code-width of
    // 4, three density codes need 12 offsets; with only a repeat plane of two codes they need 6.
    const size_t width = w.planeCodeTable ? w.planeCodeWidth : w.repeatCodes.size();
    if (w.densitySplitCount == 0) return check.Fail({"density-split-count", "density"}, "must be at least 1");
    if (w.densityCodes.size() > 255) return check.Fail({"density-codes"}, "more than 255 codes");
    if (w.densityOffsets.size() != w.densityCodes.size() * width)
        return check.Fail({"density-offsets", "density-codes", "density"},
                          "needs " + std::to_string(width) + " offsets a density code (" +
                              std::to_string(w.densityCodes.size() * width) + "), not " +
                              std::to_string(w.densityOffsets.size()));
    return true;
}

// The checks that keep the written counts true to the lists that follow them.
bool CheckWeave(const SvWeave& w, uint16_t format, const SourcePlaces& places, std::string* error) {
    const WeaveChecker check(places, error);
    // CheckFormat leaves its bare message in *error, and Fail then puts the line and field name in
    // front. If the source gave neither version nor format, the message stays bare.
    if (!CheckFormat(format, w.version, error)) {
        const std::string what = *error;
        return check.Fail({"version", "format"}, what);
    }
    // Fields of the other generation are turned away first, so the author hears that a field does
    // not belong in this format before any complaint about its value.
    if (!CheckGenerationFields(w, format, check)) return false;
    // Here the value counts, not the statement: version 1 accepts a written "plan-flags 0".
    if (format == kFormatD && w.version == 1 && (w.planFlags != 0 || w.feedScaling))
        return check.Fail({"plan-flags", "feed-scaling"},
                          "plan flags and the feed-scaling table need version 2");
    if (w.maskKind > 15 || w.rowShifting > 15)
        return check.Fail({"mask-kind", "row-shifting"}, "mask kind and row shifting are 0 to 15");
    if (!w.mask1Rows.empty() && w.maskKind != 1 && w.maskKind != 2)
        return check.Fail({"mask-1-rows"}, "mask-1-rows need mask kind 1 or 2");
    if (!w.mask2Rows.empty() && !w.mask2Present)
        return check.Fail({"mask-2-rows"}, "mask-2-rows need mask-2-present 1");
    if (!w.staggered && (!w.staggerLengths.empty() || !w.staggerPositions.empty()))
        return check.Fail({"stagger-lengths", "stagger-positions"}, "stagger lists need staggered 1");
    // Each stagger group has one position a phase, so 2 lengths with an h-phase-count of 3 need 6
    // positions. Without stagger lists both sides are 0, whatever the phase count.
    if (w.staggerPositions.size() != w.staggerLengths.size() * w.hPhaseCount)
        return check.Fail({"stagger-positions", "stagger-lengths", "h-phase-count"},
                          "stagger-positions must hold h-phase-count values a stagger group");
    if (!w.switching && !w.blackCodes.empty())
        return check.Fail({"black-codes"}, "black-codes need switching 1");
    if (!w.planeCodeTable && !w.planeCodes.empty())
        return check.Fail({"plane-codes"}, "plane-codes need plane-code-table 1");
    // With 6 planes in plane-list and a code width of 2, 12 codes are needed. The list is flat, so
    // a wrong total would shift the codes of later planes.
    if (w.planeCodeTable && w.planeCodes.size() != w.planeList.size() * w.planeCodeWidth)
        return check.Fail({"plane-codes", "plane-code-width", "plane-code-table"},
                          "plane-codes must hold plane-code-width codes a weave plane");
    if (!w.feedScaling && !w.feedCorrections.empty())
        return check.Fail({"feed-corrections"}, "feed-corrections need feed-scaling 1");
    // Only the codes are tested against the switch. Replacements given without remap are caught by
    // the length comparison that follows, because the code list is empty by then.
    if (!w.remap && !w.remapCodes.empty()) return check.Fail({"remap-codes"}, "remap-codes need remap 1");
    if (w.remapCodes.size() != w.remapReplacements.size())
        return check.Fail({"remap-replacements", "remap-codes"},
                          "remap-codes and remap-replacements differ in length");
    if (w.modeTable.size() > 255) return check.Fail({"mode-table"}, "the mode table holds at most 255 bytes");
    if (w.rowOffsets.size() != w.planeList.size())
        return check.Fail({"row-offsets", "plane-list"}, "row-offsets must hold one value a weave plane");
    // The optional blocks are looked at only for format 4; for format 2 their fields were refused
    // above.
    if (format == kFormatE && !CheckOptionalBlocksE(w, check)) return false;
    for (size_t e = 0; e < w.entries.size(); ++e) {
        const SvWeaveEntry& entry = w.entries[e];
        // The lists are measured against the first one, so a set of empty lists passes. Lines are
        // noted for resource fields and sections but not for entry fields, so this error cites
        // none.
        for (const auto& list : entry.cycleB)
            if (list.size() != entry.cycleB[0].size())
                return check.Fail({}, "the cycle-b lists differ in length");
        for (const auto& list : entry.cycleC)
            if (list.size() != entry.cycleC[0].size())
                return check.Fail({}, "the cycle-c lists differ in length");
        for (size_t s = 0; s < entry.sections.size(); ++s) {
            const SvSection& section = entry.sections[s];
            if (section.kind < 0 || section.kind > 8)
                return check.FailSection(e, s, "a section kind is 0 to 8");
            if (section.nozzleRanges.size() != section.feeds.size())
                return check.FailSection(e, s, "a section needs one nozzle range a feed");
            if (format == kFormatD && w.version == 1 && section.phaseBStart != 0)
                return check.FailSection(e, s, "phase-b-start needs version 2");
            // An empty list is allowed and means the section gives no mask indices at all;
            // otherwise the list must match the feeds one to one.
            if (!section.maskIndices.empty() && section.maskIndices.size() != section.feeds.size())
                return check.FailSection(e, s, "mask-indices need one index a feed");
            // With three records the valid indices are -1 to 2. The record count is cast to a
            // signed type because -1 compared with a size_t would become a huge number and be
            // refused.
            for (int16_t index : section.maskIndices)
                if (index < -1 || index >= static_cast<int64_t>(w.maskSets.size()))
                    return check.FailSection(
                        e, s,
                        "mask index " + std::to_string(index) + " names no mask-set record (-1 for none)");
        }
    }
    return true;
}

// For errors met while reading, when the line is at hand; checks after reading go through
// WeaveChecker instead.
bool Fail(const SourceLine& line, const std::string& what, std::string* error) {
    *error = "line " + std::to_string(line.number) + ": " + what;
    return false;
}

}  // namespace

// The block is assigned only after the checks have passed, so on failure the caller's block keeps
// its old contents and *error holds the reason.
bool WriteSvResourceBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    const std::vector<SourceLine> lines = SplitSourceLines(text);
    if (lines.empty() || lines[0].words.size() != 2 || lines[0].words[0] != "kind") {
        *error = "the first statement must be 'kind model|inks|weave'";
        return false;
    }
    const std::string kind = lines[0].words[1];
    // Only the structure of the chosen kind is filled. They are declared ahead of the handler
    // tables, which point into them, and stay in place until the block is written.
    SvModelDefinition model;
    SvInkTable inks;
    SvWeave weave;
    // A weave source without a format statement is taken as format 2.
    uint16_t weaveFormat = kFormatD;
    Fields resource;
    if (kind == "model") {
        resource = ModelFields(&model);
    } else if (kind == "inks") {
        resource = InkFields(&inks);
    } else if (kind == "weave") {
        resource = WeaveFields(&weave, &weaveFormat);
    } else {
        *error = "unknown kind '" + kind + "'";
        return false;
    }

    // In a weave, the statements after "entry" describe that entry, those after "section" its section.
    Fields entry;
    Fields section;
    SourcePlaces places;
    for (size_t i = 1; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::string& name = line.words[0];
        // Only the bare word opens an entry. With values after it, the line falls through to the
        // field lookup and is reported as an unknown field.
        if (kind == "weave" && name == "entry" && line.words.size() == 1) {
            weave.entries.emplace_back();
            places.sectionLines.emplace_back();
            // Appending may have moved the earlier entries in memory, so the old handlers can
            // point at freed storage. They are replaced before another statement is applied.
            entry = EntryFields(&weave.entries.back());
            // The section handlers still point into the previous entry. Emptying the table makes a
            // section field placed before this entry's first section an unknown field instead of a
            // write through a stale pointer.
            section = Fields();
            continue;
        }
        if (kind == "weave" && name == "section" && line.words.size() == 1) {
            if (weave.entries.empty()) return Fail(line, "a section outside an entry", error);
            weave.entries.back().sections.emplace_back();
            places.sectionLines.back().push_back(line.number);
            // Binding again is needed for the same reason as with entries: the append may move the
            // sections. The entry's own handlers stay valid, since the entry itself has not moved.
            section = SectionFields(&weave.entries.back().sections.back());
            continue;
        }
        const Handler* handler = nullptr;
        // Models and ink tables have no entries, so they always take this branch. In a weave the
        // first entry closes the resource scope for good, and a resource field after it is
        // reported as unknown.
        if (weave.entries.empty()) {
            handler = resource.Find(name);
        } else {
            // The entry's fields stay reachable after a section has opened, so "pitch" may follow
            // a section's feeds and still sets the entry.
            handler = section.Find(name);
            if (!handler) handler = entry.Find(name);
        }
        if (!handler) return Fail(line, "unknown field '" + name + "' here", error);
        if (!ApplyStatement(*handler, line, error)) return false;
        // Noted only after the statement was applied, and only in resource scope. A repeated field
        // overwrites the number, so a late error cites its last statement.
        if (weave.entries.empty()) places.fields[name] = line.number;
    }

    if (kind == "model") {
        if (!CheckFormat(model.format, model.version, error)) return false;
        *block = SvWriteModelDefinition(model);
    } else if (kind == "inks") {
        if (!CheckFormat(inks.format, inks.version, error)) return false;
        // Checked before writing so that every id has its colour code; like the format error
        // above, this message has no line number.
        if (inks.ids.size() != inks.colourCodes.size()) {
            *error = "ids and colour-codes differ in length";
            return false;
        }
        *block = SvWriteInkTable(inks);
    } else {
        if (!CheckWeave(weave, weaveFormat, places, error)) return false;
        *block = weaveFormat == kFormatE ? SvWriteWeaveE(weave) : SvWriteWeave(weave);
    }
    return true;
}
