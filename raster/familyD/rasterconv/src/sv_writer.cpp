// The SV resource writer: the layouts of the model definition, ink table and weave resource, field by
// field in the order the loader reads them.

#include "rasterconv/sv_writer.h"

#include <cassert>
#include <cstddef>

#include "rasterconv/sv_layout.h"

namespace {

// Serialises model definitions, ink tables and weave resources into byte vectors, low byte first
// and without alignment. A public writer starts with a padded header, writes fixed fields and
// counts, then the variable lists those counts and flags describe, and hands the buffer out at the
// end. The format carries no field tags, so the order of calls is the layout, and an extra or
// missing field shifts what follows it. The two weave writers share helpers for their common
// stretches and write their own generation's fields between them; entries are built in separate
// buffers because their sizes precede their bodies.
class Bytes {
public:
    // The cast keeps only the low 8 bits. The wider writers rely on this, passing shifted values
    // without masking them first.
    void U8(uint32_t value) { out_.push_back(static_cast<uint8_t>(value)); }
    // Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12. Bits above the
    // sixteenth are dropped, so a count passed here has to fit 65535.
    void U16(uint32_t value) {
        U8(value);
        U8(value >> 8);
    }
    void U32(uint32_t value) {
        U16(value);
        U16(value >> 16);
    }
    // Writes elements only, with no count. The caller has to write the length, or whatever implies
    // it, as a separate field.
    template <typename T>
    void U8s(const std::vector<T>& values) {
        for (T v : values) U8(static_cast<uint32_t>(v));
    }
    template <typename T>
    void U16s(const std::vector<T>& values) {
        // Going through uint16_t keeps a negative element's two's complement bits: -2 becomes
        // 0xFFFE and goes out as FE FF.
        for (T v : values) U16(static_cast<uint16_t>(v));
    }
    void Header(uint16_t format, uint16_t version) {
        U16(format);
        U16(version);
        PadTo(kSvHeaderSize);
    }
    // Only ever grows the buffer; one already at or beyond the size is left as it is.
    void PadTo(size_t size) {
        while (out_.size() < size) U8(0);
    }
    // The writer keeps to the shared layout: a fixed field starts where the loader looks for it.
    void At(uint32_t offset) const {
        // The check exists only in builds with assertions. Where NDEBUG removes it, the cast below
        // keeps the parameter from being reported as unused.
        assert(out_.size() == offset);
        (void)offset;
    }
    void Append(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    // Moves the buffer out instead of copying it, so this has to be the last call on the object.
    std::vector<uint8_t> Take() { return std::move(out_); }
    size_t Size() const { return out_.size(); }

private:
    std::vector<uint8_t> out_;
};

// Builds one entry in its own buffer, so offsets here count from the entry's start and the caller
// can learn its size before placing it.
std::vector<uint8_t> WriteEntry(const SvWeaveEntry& entry, uint16_t version, bool generationE) {
    Bytes out;
    out.U16(entry.pitch);
    out.U16(entry.positionOffset);
    out.U32(static_cast<uint32_t>(entry.sections.size()));
    out.U16(static_cast<uint32_t>(entry.cycleA.size()));
    out.U8(entry.secondReportFlag);
    out.U8(entry.reportFlag);
    out.U16(entry.flags);
    // One count stands for all the lists of cycleB, and the next one for those of cycleC. The
    // lists of a group therefore need equal lengths, or the data behind them is misread.
    out.U16(static_cast<uint32_t>(entry.cycleB[0].size()));
    out.U16(static_cast<uint32_t>(entry.cycleC[0].size()));
    out.At(kSvEntryHeaderSize);
    for (const SvSection& section : entry.sections) {
        // Sections vary in length, so the header check below has to be relative to where this
        // section began.
        const size_t sectionStart = out.Size();
        out.U16(static_cast<uint16_t>(section.kind));
        out.U32(static_cast<uint32_t>(section.first));
        out.U32(static_cast<uint32_t>(section.last));
        out.U16(static_cast<uint32_t>(section.feeds.size()));
        out.U16(static_cast<uint32_t>(section.phaseA.size()));
        out.U16(static_cast<uint32_t>(section.phaseB.size()));
        // Only presence is stored, as 0 or 1, not a length. The pass planner looks these indices
        // up by feed step, so a section that has them needs one for each feed.
        if (generationE) out.U16(section.maskIndices.empty() ? 0 : 1);
        out.U16(static_cast<uint16_t>(section.feedStart));
        out.U16(static_cast<uint16_t>(section.phaseAStart));
        // This field and the mask flag make the header length vary: 22 bytes for version 1, 24 for
        // version 2 and 26 for generation E.
        if (generationE || version == 2) out.U16(static_cast<uint16_t>(section.phaseBStart));
        // The header stores the sum of the feeds, derived here so that it agrees with the list:
        // feeds of 3, 5 and 4 give 12. Its low 16 bits are written.
        int32_t cycle = 0;
        for (int16_t feed : section.feeds) cycle += feed;
        out.U16(static_cast<uint32_t>(cycle));
        out.At(static_cast<uint32_t>(sectionStart +
                                     (generationE ? kSvSectionHeaderSizeE : SvSectionHeaderSize(version))));
        out.U16s(section.feeds);
        // The pairs have no count of their own. The planner reads the pair at each feed step, so
        // there must be as many pairs as feeds.
        for (const auto& [first, end] : section.nozzleRanges) {
            out.U16(static_cast<uint16_t>(first));
            out.U16(static_cast<uint16_t>(end));
        }
        out.U16s(section.phaseA);
        out.U16s(section.phaseB);
        if (generationE) out.U16s(section.maskIndices);
    }
    out.U16s(entry.cycleA);
    for (const auto& list : entry.cycleB) out.U16s(list);
    for (const auto& list : entry.cycleC) out.U16s(list);
    return out.Take();
}

}  // namespace

std::vector<uint8_t> SvWriteModelDefinition(const SvModelDefinition& model) {
    Bytes out;
    out.Header(model.format, model.version);
    out.U16(model.rowUnit);
    out.U32(model.closingLength);
    out.U16(static_cast<uint32_t>(model.planePositions.size()));
    out.U16(model.nozzlesPerPlane);
    // The constant zeros here and after bottomValue occupy space in the fixed part; dropping one
    // would move the later fields and fail the size check below.
    out.U16(0);
    out.U16(model.topValue);
    out.U16(model.bottomValue);
    out.U8(0);
    // Nine counts follow in a row. Their lists come after the fixed part, and except for the mode
    // pairs those lists are written in the same order as their counts.
    out.U16(static_cast<uint32_t>(model.maskPatterns.size()));
    out.U16(static_cast<uint32_t>(model.cyclePatterns1.size()));
    out.U16(static_cast<uint32_t>(model.cyclePatterns2.size()));
    out.U16(static_cast<uint32_t>(model.shiftList1.size()));
    out.U16(static_cast<uint32_t>(model.shiftList2.size()));
    out.U16(static_cast<uint32_t>(model.maskRows.size()));
    out.U16(static_cast<uint32_t>(model.rowShifts.size()));
    out.U16(static_cast<uint32_t>(model.maskRowBases.size()));
    out.U16(static_cast<uint32_t>(model.modes.size()));
    out.U32(model.inkTable);
    out.At(kSvModelFixedSize);
    out.U16s(model.planePositions);
    for (uint32_t word : model.maskPatterns) out.U32(word);
    for (uint32_t word : model.cyclePatterns1) out.U32(word);
    for (uint32_t word : model.cyclePatterns2) out.U32(word);
    out.U8s(model.shiftList1);
    out.U8s(model.shiftList2);
    out.U8s(model.maskRows);
    out.U8s(model.rowShifts);
    out.U8s(model.maskRowBases);
    // Each pair takes 5 bytes, a one-byte mode and a four-byte resource, with no padding between
    // pairs.
    for (const auto& [mode, resource] : model.modes) {
        out.U8(mode);
        out.U32(resource);
    }
    return out.Take();
}

std::vector<uint8_t> SvWriteInkTable(const SvInkTable& inks) {
    Bytes out;
    out.Header(inks.format, inks.version);
    // The single count covers both lists, so ids and colourCodes must have the same length.
    out.U16(static_cast<uint32_t>(inks.ids.size()));
    out.U8s(inks.ids);
    out.U8s(inks.colourCodes);
    return out.Take();
}

namespace {

// The fixed head up to the skip window, the same in both generations.
void WriteWeaveStart(Bytes& out, const SvWeave& w) {
    out.U16(w.dotResolution);
    out.U16(w.rowResolution);
    out.U16(w.bitsPerDot);
    out.U16(w.passesPerFeedGroup);
    out.At(kSvWeaveFirstPrintableRows);
    for (uint32_t row : w.firstPrintableRow) out.U32(row);
    out.At(kSvWeaveBottomRows);
    for (uint32_t rows : w.bottomRows) out.U32(rows);
    out.At(kSvWeaveVariantRecords);
    // A variant record is 12 bytes: four single bytes, the second a constant zero, then two 32-bit
    // values.
    for (const SvVariant& variant : w.variants) {
        out.U8(variant.blankSkip);
        out.U8(0);
        out.U8(variant.tailCheck);
        out.U8(variant.setupEndFirst);
        out.U32(variant.ringHeight);
        out.U32(variant.closingOverride);
    }
    out.At(kSvWeaveSkipWindow);
    out.U32(w.skipWindowStart);
    out.U32(w.skipWindowEnd);
    out.U32(0);
    out.At(kSvWeavePlanFlags);
}

// The command fields, slots and first head rows after the generation's own head fields.
void WriteWeaveCommandPart(Bytes& out, const SvWeave& w) {
    out.U8(w.dotSize);
    out.U8(w.method);
    // The cast keeps a negative minimum as a signed byte: -3 is stored as 0xFD.
    out.U8(static_cast<uint8_t>(w.runLengthMin));
    out.U16(static_cast<uint32_t>(w.modeTable.size()));
    // The table's area has a fixed size whatever the count says. A shorter table is filled up with
    // zeros, so baseUnit and the fields after it keep their distance.
    for (size_t i = 0; i < kSvModeTableBytes; ++i) out.U8(i < w.modeTable.size() ? w.modeTable[i] : 0);
    out.U16(w.baseUnit);
    out.U16(w.hResolution);
    out.U16(w.vResolution);
    out.U8(w.remap);
    // The plane and entry counts are written here, but their data comes only in the tail, behind
    // the optional blocks.
    out.U16(static_cast<uint32_t>(w.planeList.size()));
    for (const auto& slots : w.slots)
        for (int16_t slot : slots) out.U16(static_cast<uint16_t>(slot));
    out.U16(static_cast<uint32_t>(w.entries.size()));
    for (uint32_t row : w.firstHeadRow) out.U32(row);
}

void WriteSwitchingCodes(Bytes& out, const SvWeave& w) {
    out.U32(w.switchLookAhead);
    out.U32(w.gapEnd);
    out.U32(w.blackGroupOffset);
    out.U16(w.monoPassesPerCheck);
    out.U16(static_cast<uint32_t>(w.blackCodes.size()));
    out.U8s(w.blackCodes);
}

// The caller passes feedScaling instead of it being read from the weave, because a format without
// that flag byte must not carry the block either.
void WritePlaneCodesAndFeedScaling(Bytes& out, const SvWeave& w, bool feedScaling) {
    if (w.planeCodeTable) {
        out.U16(w.planeCodeWidth);
        out.U8s(w.planeCodes);
    }
    if (feedScaling) {
        out.U16(w.feedUnit);
        out.U16(static_cast<uint32_t>(w.feedCorrections.size()));
        out.U16s(w.feedCorrections);
    }
}

// Remap, plane list, row offsets and the entries.
void WriteWeaveTail(Bytes& out, const SvWeave& w, bool generationE) {
    if (w.remap) {
        out.U16(static_cast<uint32_t>(w.remapCodes.size()));
        out.U8s(w.remapCodes);
        out.U8s(w.remapReplacements);
    }
    out.U8s(w.planeList);
    // No count is written for the row offsets, so their length has to follow from other fields.
    out.U16s(w.rowOffsets);
    std::vector<std::vector<uint8_t>> entries;
    // All entries are built first because the complete list of sizes precedes the first body. With
    // sizes 40 and 60, the second body starts 40 bytes after the first.
    for (const SvWeaveEntry& entry : w.entries) entries.push_back(WriteEntry(entry, w.version, generationE));
    for (const auto& entry : entries) out.U32(static_cast<uint32_t>(entry.size()));
    for (const auto& entry : entries) out.Append(entry);
}

}  // namespace

std::vector<uint8_t> SvWriteWeave(const SvWeave& w) {
    Bytes out;
    out.Header(kSvFormat, w.version);
    WriteWeaveStart(out, w);
    // Version 1 has no such field, so everything after it lies 4 bytes earlier than in version 2.
    if (w.version == 2) out.U32(w.planFlags);
    out.U8(w.correctionEnabled);
    out.U8(w.twoPlanesPerRow);
    for (uint8_t code : w.planeSlots) out.U8(code);
    // Two fields share a byte: the mask kind in the low four bits and row shifting above them.
    // Kind 2 with row shifting 1 gives 0x12.
    out.U8(static_cast<uint32_t>(w.maskKind | w.rowShifting << 4));
    out.U16(static_cast<uint32_t>(w.mask1Rows.size()));
    out.U8(w.mask2Present);
    out.U16(static_cast<uint32_t>(w.mask2Rows.size()));
    out.U16(w.hPhaseCount);
    // This is a length in bytes, not entries: 256 table entries of 16 bits are stored as 512.
    out.U32(static_cast<uint32_t>(2 * w.shiftTables.size()));
    out.U16(w.converterSelector);
    out.U16(static_cast<uint32_t>(w.columnMasks.size()));
    out.U16(w.inputDivisor);
    out.U8(w.staggered);
    out.U16(w.staggerScale);
    out.U16(static_cast<uint32_t>(w.staggerLengths.size()));
    out.U8(w.switching);
    out.U8(w.planeCodeTable);
    if (w.version == 2) out.U8(w.feedScaling);
    WriteWeaveCommandPart(out, w);
    // The row count in the head is written for every mask kind, but the rows follow only for kinds
    // 1 and 2, so the count alone does not tell whether they are present.
    if (w.maskKind == 1 || w.maskKind == 2) out.U16s(w.mask1Rows);
    if (w.mask2Present) out.U16s(w.mask2Rows);
    out.U16s(w.shiftTables);
    out.U16s(w.columnMasks);
    if (w.staggered) {
        out.U16s(w.staggerLengths);
        out.U16s(w.staggerPositions);
    }
    if (w.switching) WriteSwitchingCodes(out, w);
    // Version 1 wrote no feed scaling flag, so the block is held back there even when the weave
    // has feedScaling set.
    WritePlaneCodesAndFeedScaling(out, w, w.version == 2 && w.feedScaling);
    WriteWeaveTail(out, w, false);
    return out.Take();
}

std::vector<uint8_t> SvWriteWeaveE(const SvWeave& w) {
    Bytes out;
    out.Header(kSvFormatE, w.version);
    WriteWeaveStart(out, w);
    out.U32(w.planFlags);
    out.U8(w.correctionEnabled);
    out.U8(w.twoPlanesPerRow);
    for (uint8_t code : w.planeSlots) out.U8(code);
    out.At(kSvWeaveMaskSetCountE);
    out.U16(static_cast<uint32_t>(w.maskSets.size()));
    out.U16(w.hPhaseCount);
    out.U16(w.inputDivisor);
    out.U8(w.staggered);
    out.U16(w.staggerScale);
    out.U16(static_cast<uint32_t>(w.staggerLengths.size()));
    out.U8(w.switching);
    out.U8(w.planeCodeTable);
    out.U8(w.feedScaling);
    out.U8(w.repeatPlane);
    // The flag byte exists only in version 1, and the dot switch block further down repeats the
    // same version test so that flag and block stay paired.
    if (w.version == 1) {
        out.At(kSvWeaveDotSwitchFlagE);
        out.U8(w.dotSwitch);
    }
    out.U8(w.density);
    WriteWeaveCommandPart(out, w);
    for (const SvMaskSet& set : w.maskSets) {
        out.U16(set.flags);
        out.U16(set.count);
        // A set with either of the bits 0x04 and 0x08 keeps its flags and count but has no values
        // in the stream; the next set follows directly.
        if ((set.flags & 0x0C) == 0) out.U16s(set.values);
    }
    if (w.staggered) {
        out.U16s(w.staggerLengths);
        out.U16s(w.staggerPositions);
    }
    if (w.switching) {
        // Generation E wraps the shared switching block, with its flags in front and the mono
        // codes, which carry their own count, behind.
        out.U8(w.switchFlags);
        WriteSwitchingCodes(out, w);
        out.U16(static_cast<uint32_t>(w.monoCodes.size()));
        out.U8s(w.monoCodes);
    }
    WritePlaneCodesAndFeedScaling(out, w, w.feedScaling);
    if (w.repeatPlane) {
        out.U8(w.repeatPlaneCode);
        out.U16(static_cast<uint32_t>(w.repeatCodes.size()));
        out.U8s(w.repeatCodes);
    }
    if (w.version == 1 && w.dotSwitch) {
        out.U8(w.dotSwitchTrigger);
        out.U8(w.dotSwitchReplacement);
        out.U16(w.dotSwitchRecord);
    }
    if (w.density) {
        for (uint8_t weight : w.densityWeights) out.U8(weight);
        out.U32(w.densityLower);
        out.U32(w.densityUpper);
        out.U16(w.densityRunLength);
        out.U16(w.densityWindow);
        out.U16(w.densitySplitCount);
        // This count is a single byte, unlike the 16-bit counts elsewhere, so it can express at
        // most 255 codes.
        out.U8(static_cast<uint32_t>(w.densityCodes.size()));
        out.U8s(w.densityCodes);
        for (uint32_t offset : w.densityOffsets) out.U32(offset);
    }
    WriteWeaveTail(out, w, true);
    return out.Take();
}
