/*
 * Reads and writes the chart item list, a byte buffer of variable-length items, each opening with
 * its type and the offset of the next item. ChartItemWalker::Next checks and decodes one item per
 * call and follows these offsets, relying on a reader function for each item type. For writing,
 * the AppendChartItem overloads add items at the end with a next offset of 0, so LinkChartItems
 * has to run once all of them are in place; until then a walk stops after the first item.
 * ChartUnitsToPixels turns item positions and sizes into pixels.
 */
#include "common/chart_items.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/le_bytes.h"

namespace {

bool IsUnit(uint16_t unit) {
    return unit <= kChartUnitInches;
}

// The item at `at` with `fixed` header bytes and `variable` bytes after it fits
// in a list of `bytes`.
bool Fits(int64_t at, int64_t fixed, int64_t variable, int64_t bytes) {
    return variable >= 0 && at + fixed + variable <= bytes;
}

void Colour(LeReader& in, int32_t (&colour)[kChartColourValues]) {
    for (int32_t& value : colour) value = in.I32();
}

int ReadPatchBlock(const uint8_t* at, int64_t room, ChartPatchBlock& out) {
    // The room runs from the start of the item to the end of the list. The fixed part is checked
    // before any field is read, and the variable part once its length is known.
    if (room < static_cast<int64_t>(kPatchBlockHeaderBytes)) return kChartBadItem;
    LeReader in(at + kChartItemHeaderBytes);
    out.runLength = in.U16();
    out.patchCount = in.I32();
    out.firstRow = in.U16();
    out.firstColumn = in.U16();
    out.startUnit = in.U16();
    out.startX = in.F64();
    out.startY = in.F64();
    out.sizeUnit = in.U16();
    out.patchWidth = in.F64();
    out.patchHeight = in.F64();
    out.gapAfterPatch = in.I16();
    out.gapAfterRun = in.I16();
    out.fill = in.I16();
    out.outlineWidth = in.I32();
    out.orderX = in.I16();
    out.orderY = in.I16();
    out.runsAreRows = in.I16();
    out.valueCount = in.U16();
    out.valueBytes = in.I32();
    // These checks come before the resize below, so a negative or oversized count from the list
    // never decides how much memory is taken.
    if (!IsUnit(out.startUnit) || !IsUnit(out.sizeUnit) || out.valueCount > kChartColourValues ||
        out.patchCount < 0 || !Fits(0, kPatchBlockHeaderBytes, out.valueBytes, room))
        return kChartBadItem;
    // The values the patches take must lie inside the value block.
    const int64_t needed = int64_t{out.patchCount} * out.valueCount * 4;
    // Ten patches of four values need 160 bytes. A larger value block is accepted and its surplus
    // ignored; the 64-bit product keeps a huge patch count from wrapping to a small number that
    // would pass.
    if (needed > out.valueBytes) return kChartBadItem;
    out.values.resize(static_cast<size_t>(needed / 4));
    for (int32_t& value : out.values) value = in.I32();
    return 1;
}

int ReadText(const uint8_t* at, int64_t room, ChartText& out) {
    if (room < static_cast<int64_t>(kTextHeaderBytes)) return kChartBadItem;
    const char* face = reinterpret_cast<const char*>(at + kChartItemHeaderBytes);
    // The name is cut one byte short of its field, so a field without a terminating zero does not
    // run on into the font size.
    out.faceName.assign(face, strnlen(face, kChartFaceNameBytes - 1));
    LeReader in(at + kChartItemHeaderBytes + kChartFaceNameBytes);
    out.fontSize = in.I16();
    out.alignment = in.I16();
    out.rotation = in.I16();
    out.startUnit = in.U16();
    out.startX = in.F64();
    out.startY = in.F64();
    out.boxUnit = in.U16();
    out.boxWidth = in.F64();
    out.boxHeight = in.F64();
    out.valueCount = in.U16();
    Colour(in, out.colour);
    const int32_t length = in.I32();
    if (!IsUnit(out.startUnit) || !IsUnit(out.boxUnit) || out.valueCount > kChartColourValues ||
        !Fits(0, kTextHeaderBytes, length, room))
        return kChartBadItem;
    // The text is taken by its stored length and needs no terminating zero; Fits has already
    // refused a negative length.
    out.text.assign(reinterpret_cast<const char*>(at + kTextHeaderBytes), static_cast<size_t>(length));
    return 1;
}

int ReadRecolour(const uint8_t* at, int64_t room, ChartRecolour& out) {
    if (room < static_cast<int64_t>(kRecolourHeaderBytes)) return kChartBadItem;
    LeReader in(at + kChartItemHeaderBytes);
    out.chosenEntry = in.U16();
    const uint16_t count = in.U16();
    // As the chosen entry must be below the count, a recolour item without entries is refused too.
    if (!Fits(0, kRecolourHeaderBytes, int64_t{count} * kRecolourEntryBytes, room) ||
        out.chosenEntry >= count)
        return kChartBadItem;
    out.entries.resize(count);
    for (ChartRecolourEntry& entry : out.entries) {
        // The fields are read through a copy of the reader, while the original moves on by exactly
        // one entry size at the end of the loop. The start of the next entry thus does not depend
        // on how many bytes the fields took.
        LeReader e(in);
        entry.RESX = e.I16();
        entry.RESY = e.I16();
        entry.startUnit = e.U16();
        entry.startX = e.F64();
        entry.startY = e.F64();
        entry.sizeUnit = e.U16();
        entry.width = e.F64();
        entry.height = e.F64();
        entry.valueCount = e.U16();
        Colour(e, entry.findColour);
        Colour(e, entry.replaceColour);
        if (!IsUnit(entry.startUnit) || !IsUnit(entry.sizeUnit) || entry.valueCount > kChartColourValues)
            return kChartBadItem;
        uint8_t skip[kRecolourEntryBytes];
        in.Bytes(skip, kRecolourEntryBytes);
    }
    return 1;
}

int ReadPicture(const uint8_t* at, int64_t room, ChartPicture& out) {
    if (room < static_cast<int64_t>(kPictureHeaderBytes)) return kChartBadItem;
    LeReader in(at + kChartItemHeaderBytes);
    out.unit = in.U16();
    out.x = in.F64();
    out.y = in.F64();
    const int32_t length = in.I32();
    if (!IsUnit(out.unit) || !Fits(0, kPictureHeaderBytes, length, room)) return kChartBadItem;
    out.path.assign(reinterpret_cast<const char*>(at + kPictureHeaderBytes), static_cast<size_t>(length));
    return 1;
}

// Grows the list by one item of `bytes` (zeroed) and writes its type.
size_t StartItem(std::vector<uint8_t>& list, ChartItemType type, size_t bytes) {
    // Returns an offset and not a pointer, since a later append can move the buffer. The zeroed
    // bytes matter: they are the next offset of a last item and the unused end of a face name.
    const size_t at = list.size();
    list.resize(at + bytes, 0);
    LeWriter(list.data() + at).I16(type);
    return at;
}

void PutColour(LeWriter& out, const int32_t (&colour)[kChartColourValues]) {
    for (int32_t value : colour) out.I32(value);
}

}  // namespace

int ChartItemWalker::Next(ChartItem& item) {
    // Returns 1 with the item filled, 0 at the end of the list or kChartBadItem. After a bad item
    // the walker has not moved, so another call gives the same error again.
    if (done_ || list_ == nullptr || bytes_ <= 0) return 0;
    const int64_t room = int64_t{bytes_} - offset_;
    if (room < static_cast<int64_t>(kChartItemHeaderBytes)) return kChartBadItem;
    const uint8_t* at = list_ + offset_;
    LeReader header(at);
    // Clears whatever a reused item still holds from the previous call, as only the part that
    // belongs to the new type is filled.
    item = ChartItem{};
    item.type = header.I16();
    item.nextOffset = header.I32();
    item.offset = static_cast<int32_t>(offset_);
    if (item.type < kChartItemPatchBlock || item.type > kChartItemPicture) {
        done_ = true;  // the walk ends at the first item of another type
        return 0;
    }
    // The next item must lie further on and inside the list, so every walk ends: from offset 100,
    // a next offset of 40 or 100 is refused. Zero marks the last item.
    if (item.nextOffset != 0 && (item.nextOffset <= offset_ || item.nextOffset >= bytes_))
        return kChartBadItem;

    int result = kChartBadItem;
    switch (item.type) {
        case kChartItemPatchBlock:
            result = ReadPatchBlock(at, room, item.patchBlock);
            break;
        case kChartItemText:
            result = ReadText(at, room, item.text);
            break;
        case kChartItemRecolour:
            result = ReadRecolour(at, room, item.recolour);
            break;
        case kChartItemPicture:
            result = ReadPicture(at, room, item.picture);
            break;
    }
    if (result != 1) return result;
    // The position changes only after the item has been read in full.
    if (item.nextOffset == 0)
        done_ = true;
    else
        offset_ = item.nextOffset;
    return 1;
}

void AppendChartItem(std::vector<uint8_t>& list, const ChartPatchBlock& item) {
    const size_t at =
        StartItem(list, kChartItemPatchBlock, EvenItemBytes(kPatchBlockHeaderBytes, item.values.size() * 4));
    LeWriter out(list.data() + at + kChartItemHeaderBytes);
    out.U16(item.runLength);
    out.I32(item.patchCount);
    out.U16(item.firstRow);
    out.U16(item.firstColumn);
    out.U16(item.startUnit);
    out.F64(item.startX);
    out.F64(item.startY);
    out.U16(item.sizeUnit);
    out.F64(item.patchWidth);
    out.F64(item.patchHeight);
    out.I16(item.gapAfterPatch);
    out.I16(item.gapAfterRun);
    out.I16(item.fill);
    out.I32(item.outlineWidth);
    out.I16(item.orderX);
    out.I16(item.orderY);
    out.I16(item.runsAreRows);
    out.U16(item.valueCount);
    // The byte count follows the values actually held, while patchCount and valueCount are written
    // as given. Their product must not exceed the number of values, or ReadPatchBlock refuses the
    // item.
    out.I32(static_cast<int32_t>(item.values.size() * 4));
    for (int32_t value : item.values) out.I32(value);
}

void AppendChartItem(std::vector<uint8_t>& list, const ChartText& item) {
    const size_t at = StartItem(list, kChartItemText, EvenItemBytes(kTextHeaderBytes, item.text.size()));
    // A longer name is cut so that the last byte of the field stays zero.
    std::memcpy(list.data() + at + kChartItemHeaderBytes, item.faceName.data(),
                std::min(item.faceName.size(), kChartFaceNameBytes - 1));
    LeWriter out(list.data() + at + kChartItemHeaderBytes + kChartFaceNameBytes);
    out.I16(item.fontSize);
    out.I16(item.alignment);
    out.I16(item.rotation);
    out.U16(item.startUnit);
    out.F64(item.startX);
    out.F64(item.startY);
    out.U16(item.boxUnit);
    out.F64(item.boxWidth);
    out.F64(item.boxHeight);
    out.U16(item.valueCount);
    PutColour(out, item.colour);
    // This is the length of the text alone, so bytes that EvenItemBytes may add to the item are
    // not read back as text.
    out.I32(static_cast<int32_t>(item.text.size()));
    out.Bytes(item.text.data(), item.text.size());
}

void AppendChartItem(std::vector<uint8_t>& list, const ChartRecolour& item) {
    const size_t at =
        StartItem(list, kChartItemRecolour, kRecolourHeaderBytes + item.entries.size() * kRecolourEntryBytes);
    LeWriter out(list.data() + at + kChartItemHeaderBytes);
    out.U16(item.chosenEntry);
    // The count has 16 bits, so an item can hold at most 65535 entries.
    out.U16(static_cast<uint16_t>(item.entries.size()));
    for (const ChartRecolourEntry& entry : item.entries) {
        out.I16(entry.RESX);
        out.I16(entry.RESY);
        out.U16(entry.startUnit);
        out.F64(entry.startX);
        out.F64(entry.startY);
        out.U16(entry.sizeUnit);
        out.F64(entry.width);
        out.F64(entry.height);
        out.U16(entry.valueCount);
        PutColour(out, entry.findColour);
        PutColour(out, entry.replaceColour);  // its last value covers the entry's closing zero
    }
}

void AppendChartItem(std::vector<uint8_t>& list, const ChartPicture& item) {
    const size_t at =
        StartItem(list, kChartItemPicture, EvenItemBytes(kPictureHeaderBytes, item.path.size()));
    LeWriter out(list.data() + at + kChartItemHeaderBytes);
    out.U16(item.unit);
    out.F64(item.x);
    out.F64(item.y);
    out.I32(static_cast<int32_t>(item.path.size()));
    out.Bytes(item.path.data(), item.path.size());
}

void LinkChartItems(std::vector<uint8_t>& list, const std::vector<size_t>& starts) {
    // The starts must be in ascending order, because Next refuses an offset that does not lead
    // forward. Starts 0, 120 and 300 store 120, 300 and 0; the field sits two bytes into the item,
    // after the 16-bit type.
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t next = i + 1 < starts.size() ? starts[i + 1] : 0;
        LeWriter(list.data() + starts[i] + 2).I32(static_cast<int32_t>(next));
    }
}

int64_t ChartUnitsToPixels(uint16_t unit, double value, double dotsPerInch) {
    // Converting a double outside the range of int64_t is undefined, so the result is held within
    // 2^40 either way, infinities included. NaN would pass through the clamp and is turned into 0
    // before it.
    constexpr double kLargestPixelValue = double{int64_t{1} << 40};
    double pixels = value;
    if (unit == kChartUnitMillimetres)
        pixels = value * dotsPerInch / 25.4 + 0.5;
    else if (unit == kChartUnitInches)
        pixels = value * dotsPerInch + 0.5;
    if (std::isnan(pixels)) return 0;
    return static_cast<int64_t>(std::clamp(pixels, -kLargestPixelValue, kLargestPixelValue));
}
