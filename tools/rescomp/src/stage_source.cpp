/*
 * Builds two kinds of binary block, a stage index made of length-prefixed records and a set of
 * curves reached through an offset table. For each, a Fields function binds statement names to
 * handlers that fill a description, and a Write function turns the finished description into
 * bytes. Handlers check single statements, while the writers check what depends on the whole
 * description. The handlers keep the pointer to the description, so it must outlive the Fields.
 * The output block is replaced only when writing succeeds.
 */
#include "stage_source.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t kCurveSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};

// Stores the low byte first, so 0x0123 becomes 23 01. Bits above the sixteenth are dropped, so
// range checks belong to the caller.
void Put16(std::vector<uint8_t>* b, uint32_t value) {
    b->push_back(static_cast<uint8_t>(value));
    b->push_back(static_cast<uint8_t>(value >> 8));
}

// A record {16-bit length of the whole record, type, payload}.
void PutRecord(std::vector<uint8_t>* b, uint8_t type, const std::vector<uint8_t>& payload) {
    // The 3 covers the length field itself and the type byte; an empty payload gives length 3.
    Put16(b, static_cast<uint32_t>(payload.size() + 3));
    b->push_back(type);
    b->insert(b->end(), payload.begin(), payload.end());
}

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

// Leaves the output untouched on failure. Hexadecimal after 0x is accepted as well as decimal.
bool ByteValue(const std::string& word, uint8_t* out, std::string* error) {
    int64_t value = 0;
    if (!ParseInteger(word, &value)) return Fail(error, "'" + word + "' is not a number");
    if (!Fits<uint8_t>(value, error)) return false;
    *out = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

bool WriteStageIndex(const StageIndexSource& s, std::vector<uint8_t>* block, std::string* error) {
    // The "geometry" statement takes a list of any length, so its size has to be checked before
    // the indexing below.
    if (s.geometry.size() != 3) return Fail(error, "no geometry");
    const uint8_t values = s.geometry[0], columns = s.geometry[2];
    std::vector<uint8_t> b = {'H', 'L', '<', 'c', 0, 0, 0, 0};
    Put16(&b, 1);
    // Three records are always present: types 0, 2 and 255. Two lists and some devices make 3 + 2
    // + 1 = 6. A new kind of record must be added to this count.
    Put16(&b, static_cast<uint32_t>(3 + s.lists.size() + (s.devices.empty() ? 0 : 1)));
    PutRecord(&b, 0, {1, values, s.geometry[1], columns});
    // Lists the columns in their natural order; four columns give 0 1 2 3.
    std::vector<uint8_t> sequence(columns);
    for (uint8_t c = 0; c < columns; ++c) sequence[c] = c;
    PutRecord(&b, 2, sequence);
    for (const auto& list : s.lists) {
        if (list.channels.size() > 12 || list.channels.size() > values)
            return Fail(error, "more channels than values or than 12");
        std::vector<uint8_t> p = {list.inkKind};
        // An unnamed list gets no terminator either, so the counts follow the kind directly. Kind
        // 1 with two cells and one channel 5 on cells 3 and 4 gives the payload 1 1 2 5 3 4.
        if (!list.name.empty()) {
            p.insert(p.end(), list.name.begin(), list.name.end());
            p.push_back(0);
        }
        p.push_back(static_cast<uint8_t>(list.channels.size()));
        p.push_back(list.cells);
        for (const auto& channel : list.channels) p.insert(p.end(), channel.begin(), channel.end());
        PutRecord(&b, 3, p);
    }
    // Without devices the record is left out entirely, in step with the count above.
    if (!s.devices.empty()) {
        std::vector<uint8_t> p;
        Put16(&p, static_cast<uint32_t>(s.devices.size()));
        for (const auto& device : s.devices) {
            p.insert(p.end(), device.name.begin(), device.name.end());
            p.push_back(0);
            p.push_back(device.selector);
        }
        PutRecord(&b, 4, p);
    }
    PutRecord(&b, 255, {});
    *block = std::move(b);
    return true;
}

Fields StageIndexFields(StageIndexSource* s) {
    Fields f;
    f.List("geometry", &s->geometry);
    f.Words("channels", [s](const std::vector<std::string>& words, std::string* error) {
        StageIndexSource::ChannelList list;
        if (words.size() < 2 || words.size() > 3) return Fail(error, "expected KIND CELLS [NAME]");
        if (!ByteValue(words[0], &list.inkKind, error) || !ByteValue(words[1], &list.cells, error)) return false;
        if (list.cells < 1 || list.cells > 2) return Fail(error, "one or two cells a channel");
        if (words.size() == 3) list.name = words[2];
        if (list.name.size() > 14) return Fail(error, "a name of at most 14 characters");
        // Added only after all checks, so a refused statement leaves no partial list behind.
        s->lists.push_back(std::move(list));
        return true;
    });
    f.Custom("channel", [s](const Values& values, std::string* error) {
        if (s->lists.empty()) return Fail(error, "before its channels statement");
        // A channel belongs to the latest "channels" statement, whose cell count sets how many
        // values it takes.
        auto& list = s->lists.back();
        if (values.size() != 1u + list.cells) return Fail(error, "expected ID and one cell a value");
        std::vector<uint8_t> channel;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!Fits<uint8_t>(values[i], error)) return false;
            // The first value is the ID and may use the whole byte; only the cells after it are
            // limited to 11.
            if (i > 0 && values[i] > 11) return Fail(error, "cells 0 to 11");
            channel.push_back(static_cast<uint8_t>(values[i]));
        }
        list.channels.push_back(std::move(channel));
        return true;
    });
    f.Words("device", [s](const std::vector<std::string>& words, std::string* error) {
        // The test for no words avoids reading a missing first word; the count check below then
        // refuses the statement.
        StageIndexSource::Device device{words.empty() ? "" : words[0]};
        if (words.size() == 2 && words[1] == "off") {
            // No real position can give 255, since the highest is column 15, row 6, which packs to
            // 246.
            device.selector = 255;
        } else {
            uint8_t row = 0, column = 0;
            if (words.size() != 3) return Fail(error, "expected NAME ROW COLUMN or NAME off");
            if (!ByteValue(words[1], &row, error) || !ByteValue(words[2], &column, error)) return false;
            if (row > 6 || column > 15) return Fail(error, "row 0 to 6, column 0 to 15");
            // The column takes the high four bits and the row the low four: row 2, column 5 gives
            // 0x52.
            device.selector = static_cast<uint8_t>(column << 4 | row);
        }
        s->devices.push_back(std::move(device));
        return true;
    });
    return f;
}

bool WriteStageCurves(const StageCurvesSource& s, std::vector<uint8_t>* block, std::string* error) {
    if (s.channels.empty() || s.channels.size() > 255) return Fail(error, "1 to 255 channels");
    const size_t columns = s.channels[0].lines.size();
    if (columns < 1 || columns > 6) return Fail(error, "1 to 6 columns");
    for (const auto& channel : s.channels)
        if (channel.lines.size() != columns) return Fail(error, "every channel needs the same columns");
    std::vector<uint8_t> b(kCurveSignature, kCurveSignature + 8);
    for (uint32_t v : {1, 0, 0, 1, 2}) Put16(&b, v);
    b.insert(b.end(), {static_cast<uint8_t>(s.channels.size()), static_cast<uint8_t>(columns), 1});
    // The fields so far take 8 + 10 + 3 = 21 bytes; zeros fill the rest up to the channel table at
    // 32.
    b.resize(32, 0);
    // Each channel row holds an ID and one 16-bit offset per column, and the curves follow the
    // last row. Four channels of two columns put the first curve at 32 + 4 * 6 = 56 and the next
    // at 64.
    size_t line = 32 + s.channels.size() * (2 + 2 * columns);
    // Offsets are stored in 16 bits, so the end of the last curve is kept within 65535.
    if (line + 8 * columns * s.channels.size() > 0xFFFF) return Fail(error, "too many curves");
    for (const auto& channel : s.channels) {
        Put16(&b, channel.id);
        for (size_t c = 0; c < columns; ++c, line += 8) Put16(&b, static_cast<uint32_t>(line));
    }
    // Has to follow the same channel and column order as the offsets above; each line is four
    // 16-bit values, the 8 bytes each offset advances by.
    for (const auto& channel : s.channels)
        for (const auto& points : channel.lines)
            for (uint16_t v : points) Put16(&b, v);
    *block = std::move(b);
    return true;
}

Fields StageCurvesFields(StageCurvesSource* s) {
    Fields f;
    f.Custom("line", [s](const Values& values, std::string* error) {
        if (!Count(values, 5, error)) return false;
        std::array<uint16_t, 4> points{};
        for (size_t i = 0; i < 5; ++i)
            if (!Fits<uint16_t>(values[i], error)) return false;
        for (size_t i = 0; i < 4; ++i) points[i] = static_cast<uint16_t>(values[i + 1]);
        // The four values form two pairs, each starting with a level.
        if (points[0] == points[2]) return Fail(error, "the two levels of a line must differ");
        const auto id = static_cast<uint16_t>(values[0]);
        StageCurvesSource::Channel* channel = nullptr;
        // Lines with the same ID gather in one channel even when other channels come between them,
        // and their order decides the column.
        for (auto& c : s->channels)
            if (c.id == id) channel = &c;
        if (!channel) channel = &s->channels.emplace_back(StageCurvesSource::Channel{id, {}});
        channel->lines.push_back(points);
        return true;
    });
    return f;
}
