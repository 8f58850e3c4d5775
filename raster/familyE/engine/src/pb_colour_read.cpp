// The colour resource of pipeline B: '5' at byte 15, a directory of (tag, offset) pairs from byte 20,
// and one chunk per tag. Every chunk is bounds-checked against the resource before it is read.

#include <cstring>

#include "engine/le_fields.h"
#include "fe_engine/pb_colour.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Parses a colour resource into a PipelineBColour that holds copies, so the resource can be
// released right after. PipelineBColourLoad allocates the records and loads the bytes,
// PipelineBReadTags walks the directory, and ReadChunk hands each chunk to its reader. The walk
// keeps pointers to the table and the neutral row in a TagScan; they are copied after it, when the
// grid sizes are known. A Chunk's room runs to the end of the resource, not to the next chunk.
struct Chunk {
    const uint8_t* data = nullptr;
    size_t room = 0;
    bool Has(size_t bytes) const { return data && room >= bytes; }
};

// What the directory walk finds; the tables are copied once every header is known.
struct TagScan {
    bool encd = false;
    bool lut = false;
    // Points into the loaded resource, so the table has to be copied before the resource is
    // released.
    const uint8_t* lutTable = nullptr;  // clut table or mlut curve
    Chunk cgry;
};

bool Tag(const uint8_t* at, const char* name) {
    return std::memcmp(at, name, 4) == 0;
}

// Positions must rise strictly and end at 255, so that every position search ends inside the grid
// and no segment has zero width.
bool AxisOk(const uint8_t* positions, int32_t count) {
    if (count < 2 || count > kColourMaxGrid || positions[count - 1] != 255) return false;
    for (int32_t i = 1; i < count; ++i) {
        if (positions[i] <= positions[i - 1]) return false;
    }
    return true;
}

int32_t ReadClut(PipelineBColour* colour, const Chunk& c, TagScan* scan) {
    // Both layouts need at least 11 bytes: byte 10 is the fourth grid size, or with three inputs
    // the first ink id.
    if (!c.Has(11)) return kFeBadTagData;
    const int32_t inputs = c.data[4];
    const int32_t outputs = c.data[5];
    if ((inputs != 3 && inputs != 4) || outputs < 1 || outputs > kColourMaxOutputs) return kFeBadTagData;
    const int32_t g4 = inputs == 4 ? c.data[10] : 1;
    if (g4 < 1 || g4 > kColourMaxGrid) return kFeBadTagData;
    size_t at = inputs == 4 ? 11 : 10;
    if (!c.Has(at + outputs)) return kFeBadTagData;
    colour->inputs = inputs;
    colour->outputs = outputs;
    colour->grid4 = g4;
    for (int32_t o = 0; o < outputs; ++o) colour->inkIds[o] = c.data[at + o];
    at += outputs;
    for (int32_t a = 0; a < 3; ++a) {
        // The size limit and the room are tested before AxisOk reads the positions, and the limit
        // also bounds the copy into the fixed axes.
        const int32_t g = c.data[7 + a];
        if (g > kColourMaxGrid || !c.Has(at + g) || !AxisOk(c.data + at, g)) return kFeBadTagData;
        colour->grid[a] = g;
        std::memcpy(colour->axes[a], c.data + at, g);
        at += g;
    }
    // The fourth axis is stepped over; its positions aren't kept.
    if (inputs == 4) at += g4;
    // With 3 inputs, 4 outputs and 17 points per axis the table starts at 10 + 4 + 51 = 65 and
    // takes 4 * 4913 = 19652 bytes. The product is formed in size_t from its first factor on.
    const size_t tableBytes =
        static_cast<size_t>(outputs) * colour->grid[0] * colour->grid[1] * colour->grid[2] * g4;
    if (!c.Has(at + tableBytes)) return kFeBadTagData;
    scan->lut = true;
    scan->lutTable = c.data + at;
    return kFeOk;
}

// One axis of g positions serves all three inputs and is followed by g curve values, so 17 points
// need 8 + 34 = 42 bytes.
int32_t ReadMlut(PipelineBColour* colour, const Chunk& c, TagScan* scan) {
    if (!c.Has(8)) return kFeBadTagData;
    const int32_t g = c.data[7];
    if (!c.Has(8 + 2 * static_cast<size_t>(g)) || !AxisOk(c.data + 8, g)) return kFeBadTagData;
    colour->inputs = 3;
    colour->outputs = 1;
    colour->grid4 = 1;
    colour->inkIds[0] = 0;
    for (int32_t a = 0; a < 3; ++a) {
        colour->grid[a] = g;
        std::memcpy(colour->axes[a], c.data + 8, g);
    }
    scan->lut = true;
    scan->lutTable = c.data + 8 + g;
    return kFeOk;
}

// After 14 header bytes and v more come n positions and n * v 16-bit values: v = 4 and n = 17 need
// 18 + 17 + 136 = 171 bytes. The limits on v and n also keep the table within the scratch array of
// PipelineBGreyResample.
int32_t ReadEgry(PipelineBColour* colour, const Chunk& c, EnginePool* pool) {
    if (!c.Has(14)) return kFeBadTagData;
    const int32_t v = c.data[5];
    const int32_t n = c.data[7];
    if (v < 1 || v > kGreyMaxValues || n < 2 || n > kGreyMaxPoints) return kFeBadTagData;
    const size_t positions = 14 + static_cast<size_t>(v);
    if (!c.Has(positions + n + 2 * static_cast<size_t>(n) * v)) return kFeBadTagData;
    int32_t err = kFeOk;
    auto* grey = EnginePoolNewArray<PipelineBGreyTable>(pool, 1, &err);
    if (!grey) return err;
    grey->kind = c.data[10];
    grey->points = n;
    grey->perPoint = v;
    grey->gamma = HtReadLe16(c.data + 8);
    std::memcpy(grey->positions, c.data + positions, n);
    grey->values = EnginePoolNewArray<int32_t>(pool, n * v, &err);
    if (!grey->values) return err;
    const uint8_t* values = c.data + positions + n;
    for (int32_t i = 0; i < n * v; ++i) grey->values[i] = HtReadLe16(values + 2 * i);
    // Attached only when complete, so a failed allocation doesn't leave colour with a grey table
    // that has no values.
    colour->grey = grey;
    return kFeOk;
}

// tableMode chooses between the colour tags and their mono counterparts. A tag that is unknown,
// belongs to the other mode or needs an absent control record is passed over with kFeOk.
int32_t ReadChunk(PipelineBColour* colour, PipelineBColourControl* control, int32_t tableMode, const Chunk& c,
                  TagScan* scan, EnginePool* pool) {
    if (!c.Has(4)) return kFeBadTagData;
    const uint8_t* t = c.data;
    if (control && (Tag(t, "dncn") || Tag(t, "hucn"))) {
        if (!c.Has(7)) return kFeBadTagData;
        int32_t* into = Tag(t, "dncn") ? control->density : control->hue;
        // The bytes are signed, so 236 is read as -20.
        for (int32_t k = 0; k < 3; ++k) into[k] = static_cast<int8_t>(t[4 + k]);
    } else if (control && Tag(t, "chcn")) {
        if (!c.Has(5)) return kFeBadTagData;
        control->chroma = static_cast<int8_t>(t[4]);
    } else if ((tableMode && Tag(t, "cdbg")) || (!tableMode && Tag(t, "mdbg"))) {
        if (!c.Has(8)) return kFeBadTagData;
        colour->dotGain[0] = HtReadLe16(t + 4);
        colour->dotGain[1] = HtReadLe16(t + 6);
    } else if (Tag(t, "encd")) {
        if (!c.Has(7)) return kFeBadTagData;
        colour->encoding = t[4];
        scan->encd = true;
    } else if (tableMode && Tag(t, "clut")) {
        return ReadClut(colour, c, scan);
    } else if (!tableMode && Tag(t, "mlut")) {
        return ReadMlut(colour, c, scan);
    } else if (tableMode && Tag(t, "cgry")) {
        // Only noted here, because its size depends on the grid and outputs, which "clut" may set
        // later.
        scan->cgry = c;
    } else if (tableMode && Tag(t, "gmcn")) {
        if (!control) return kFeOk;
        if (!c.Has(6 + 256)) return kFeBadTagData;
        std::memcpy(control->greyBalance, t + 6, 256);
        control->greyBalancePresent = true;
    } else if (Tag(t, "gama")) {
        if (!c.Has(6)) return kFeBadTagData;
        colour->gamma = HtReadLe16(t + 4);
    } else if (tableMode && Tag(t, "egry")) {
        return ReadEgry(colour, c, pool);
    }
    return kFeOk;
}

// The table, zero-filled: the clut table as it stands, or the mono curve on the grey diagonal.
int32_t CopyTable(PipelineBColour* colour, const TagScan& scan, int32_t tableMode, EnginePool* pool) {
    const int32_t cells = colour->grid[0] * colour->grid[1] * colour->grid[2] * colour->grid4;
    int32_t err = kFeOk;
    colour->table = EnginePoolNewArray<uint8_t>(pool, cells * colour->outputs, &err);
    if (!colour->table) return err;
    if (tableMode) {
        std::memcpy(colour->table, scan.lutTable, static_cast<size_t>(cells) * colour->outputs);
        return kFeOk;
    }
    const int32_t g = colour->grid[0];
    // The factor leads from (i, i, i) to the next diagonal point: 17 points give 307, and i = 16
    // lands on 4912, the last of 4913 cells.
    for (int32_t i = 0; i < g; ++i) colour->table[(g * (g + 1) + 1) * i] = scan.lutTable[i];
    return kFeOk;
}

int32_t CopyGreyDiagonal(PipelineBColour* colour, PipelineBColourControl* control, const ColourSlot& slot,
                         const Chunk& c, EnginePool* pool) {
    // The neutral row goes only with mode flag 0; any other flag makes the whole load fail here.
    if (slot.modeFlag != 0) return kFeNoMatch;
    if (!c.Has(8)) return kFeBadTagData;
    // The row starts after the 8 header bytes and two runs whose lengths are bytes 5 and 7. It has
    // to hold one value per output for each point of the first axis.
    const size_t at = 8 + static_cast<size_t>(c.data[5]) + c.data[7];
    const int32_t bytes = colour->grid[0] * colour->outputs;
    if (!c.Has(at + bytes)) return kFeBadTagData;
    int32_t err = kFeOk;
    control->greyDiagonal = EnginePoolNewArray<uint8_t>(pool, bytes, &err);
    if (!control->greyDiagonal) return err;
    std::memcpy(control->greyDiagonal, c.data + at, bytes);
    return kFeOk;
}

}  // namespace

int32_t PipelineBReadTags(PipelineBColour* colour, ColourSlot* slot, int32_t tableMode, const uint8_t* data,
                          size_t length, EnginePool* pool) {
    if (!colour || !slot || !data) return kFeMissing;
    if (length < 24 || data[15] != '5') return kFeBadTagData;
    const uint32_t entries = HtReadLe32(data + 20);
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing: 64
    // bytes leave room for (64 - 24) / 8 = 5 entries.
    if (entries == 0 || entries > (length - 24) / 8) return kFeBadTagData;
    PipelineBColourControl* control = slot->control;
    TagScan scan;
    int32_t greyEncoding = -1;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = data + 24 + 8 * static_cast<size_t>(e);
        const uint32_t offset = HtReadLe32(entry + 4);
        if (offset >= length) return kFeBadTagData;
        const Chunk chunk{data + offset, length - offset};
        // A chunk repeats its directory tag; an entry whose chunk shows another tag is skipped,
        // not refused.
        if (!chunk.Has(4) || std::memcmp(entry, chunk.data, 4) != 0) continue;
        if (const int32_t status = ReadChunk(colour, control, tableMode, chunk, &scan, pool)) return status;
        if (Tag(chunk.data, "encd")) greyEncoding = chunk.data[6];
    }
    if (!scan.encd || !scan.lut) return kFeBadTagData;
    if (!tableMode) colour->inputs = 3;
    if (const int32_t status = CopyTable(colour, scan, tableMode, pool)) return status;
    // The grey table's encoding comes from "encd", which may stand before or after "egry".
    if (colour->grey) colour->grey->encoding = greyEncoding;
    if (!control) return kFeOk;
    // Control mode 2 with a colour table can't go without the neutral row, which the resample
    // later writes over the diagonal.
    if (tableMode && slot->controlMode == 2 && !scan.cgry.data) return kFeBadTagData;
    if (tableMode && scan.cgry.data) {
        if (const int32_t status = CopyGreyDiagonal(colour, control, *slot, scan.cgry, pool)) return status;
    }
    control->tableMode = tableMode ? 1 : 0;
    return kFeOk;
}

PipelineBColour* PipelineBColourLoad(ColourSlot* slot, int32_t number, int32_t tableMode, EnginePool* pool,
                                     EngineResource* reader, int32_t* err) {
    auto* colour = EnginePoolNewArray<PipelineBColour>(pool, 1, err);
    if (!colour) return nullptr;
    if (slot->controlMode == 2) {
        slot->control = EnginePoolNewArray<PipelineBColourControl>(pool, 1, err);
        if (!slot->control) return nullptr;
    }
    ResourceBytes bytes{};
    if ((*err = EngineResourceLoad(reader, number, &bytes)) != kFeOk) return nullptr;
    *err = PipelineBReadTags(colour, slot, tableMode, bytes.data, bytes.size, pool);
    // The resource is released whether or not the parse succeeded, and an error from the parse
    // wins over one from the release.
    const int32_t released = EngineResourceRelease(reader);
    if (*err == kFeOk) *err = released;
    return *err == kFeOk ? colour : nullptr;
}

}  // namespace familye
