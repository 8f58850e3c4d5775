// The plug-in's own TIFF parser. It reads the first directory of a classic TIFF and takes the
// image only when its lines can be read straight from the file, exactly as libtiff would read
// them: no compression, most significant bit first, contiguous samples, no tiles, and strips
// that lie one after another in file order, cover every line and end inside the file. Any
// other file is left to libtiff.

#include <algorithm>
#include <iterator>

#include "tiff/tiff_read.h"

namespace {

constexpr uint16_t kClassicVersion = 42;
constexpr uint32_t kWholeImage = 0xFFFFFFFF;  // rows per strip when the file names none

// Value sizes of the directory entry types; 0 for a type without one.
int TypeSize(uint16_t type) {
    // Indexed by the type number: type 3 takes 2 bytes and type 5 takes 8. Numbers past the end of
    // the table give 0, which ReadValues refuses.
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

// The tiles' tags, 322 to 325: a tiled image is libtiff's.
constexpr uint16_t kTileWidthTag = 322;
constexpr uint16_t kTileByteCountsTag = 325;

bool IsTagRead(uint16_t tag) {
    static constexpr uint16_t kTags[] = {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 284, 338, 339};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// True for an empty list as well, so ReadTags tests for that case separately.
bool AllEqual(const std::vector<uint32_t>& values) {
    return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) == values.end();
}

// The first value that is not `usual`, or `usual`.
uint32_t FirstUnusual(const std::vector<uint32_t>& values, uint32_t usual) {
    // Lets one odd sample decide for the whole image: {1, 3, 1} with a usual value of 1 gives 3.
    const auto it = std::find_if(values.begin(), values.end(), [&](uint32_t v) { return v != usual; });
    return it == values.end() ? usual : *it;
}

}  // namespace

SimpleTiffRead::~SimpleTiffRead() {
    if (file_ != nullptr) std::fclose(file_);
}

int SimpleTiffRead::Open(const char* path) {
    file_ = std::fopen(path, "rb");
    // Seeking to the end yields the file size, against which offsets are later checked. The
    // position left behind does not matter, since ReadBytes seeks from the start. When a step
    // after fopen fails, the destructor still closes the file.
    if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0) {
        error_ = true;
        return 0;
    }
    return 1;
}

bool SimpleTiffRead::ReadBytes(off_t offset, void* data, size_t size) {
    // A short read counts as failure, so a file that ends inside a structure is refused.
    return fseeko(file_, offset, SEEK_SET) == 0 && std::fread(data, 1, size, file_) == size;
}

uint32_t SimpleTiffRead::Unsigned(const uint8_t* bytes, int size) const {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // Takes the most significant byte first in either order: the bytes 2A 00 give 42 in an
        // "II" file and 10752 in an "MM" file. The result has 32 bits, so size may be at most 4.
        const int at = byteOrder_ == 0 ? size - 1 - i : i;
        value = value << 8 | bytes[at];
    }
    return value;
}

bool SimpleTiffRead::ReadValues(const Entry& entry, std::vector<uint32_t>* values) {
    const int size = TypeSize(entry.type);
    // Refuses unknown types and the 8-byte ones, which Unsigned could not hold.
    if (size == 0 || size > 4) return false;
    const uint64_t bytes = uint64_t(entry.count) * size;
    std::vector<uint8_t> stored;
    const uint8_t* data = entry.field;
    // Up to four bytes of values lie in the entry itself; beyond that the field holds their file
    // offset. Two 2-byte values are read in place, three are fetched from the offset.
    if (bytes > 4) {
        const uint64_t at = Unsigned(entry.field, 4);
        // The sum is formed in 64 bits and checked before the buffer is sized, so a huge count
        // cannot ask for more memory than the file has bytes.
        if (at + bytes > uint64_t(fileSize_)) return false;
        stored.resize(bytes);
        if (!ReadBytes(static_cast<off_t>(at), stored.data(), stored.size())) return false;
        data = stored.data();
    }
    values->resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) (*values)[i] = Unsigned(data + uint64_t(i) * size, size);
    return true;
}

bool SimpleTiffRead::StripsAreContiguous(const std::vector<uint32_t>& offsets,
                                         const std::vector<uint32_t>& counts, uint32_t rowsPerStrip) {
    if (width_ == 0 || height_ == 0 || lineBytes_ == 0 || rowsPerStrip == 0) return false;
    // The limit turns the kWholeImage default into a single strip. With 100 lines and 30 rows per
    // strip there are 4 strips.
    const uint64_t rows = std::min(rowsPerStrip, height_);
    const uint64_t strips = (uint64_t(height_) + rows - 1) / rows;
    if (offsets.size() != strips || counts.size() != strips) return false;
    // The whole image must fit the file before any product below is formed.
    const uint64_t size = uint64_t(fileSize_);
    // Dividing instead of multiplying keeps the test itself from overflowing.
    if (lineBytes_ > size || height_ > size / lineBytes_) return false;
    const uint64_t imageBytes = uint64_t(lineBytes_) * height_;
    if (offsets[0] > size - imageBytes) return false;
    uint64_t expected = offsets[0];
    for (uint64_t i = 0; i < strips; ++i) {
        // The last strip holds only the lines that remain: 10 in the case of 100 lines and 30
        // rows.
        const uint64_t stripRows = std::min<uint64_t>(rows, height_ - i * rows);
        const uint64_t stripBytes = stripRows * lineBytes_;
        // A strip's count may exceed what its lines need, but each strip must start exactly where
        // the lines of the one before end, since ReadLine runs straight across strip borders.
        if (offsets[i] != expected || counts[i] < stripBytes) return false;
        expected += stripBytes;
    }
    return true;
}

// Returns 1 when ReadLine can deliver the image and -1 after Fail otherwise. The checks build on
// each other: byte order, version, directory, entries, then the layout.
int SimpleTiffRead::ReadTags() {
    uint8_t header[8];
    if (!ReadBytes(0, header, 2) ||
        !((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'))) {
        Fail("Tiff Header error");
        return -1;
    }
    // Must be set before the first call of Unsigned, which depends on it for every number that
    // follows.
    byteOrder_ = header[0] == 'I' ? 0 : 1;
    // Anything but a classic TIFF (a BigTIFF among them) is libtiff's to read.
    if (!ReadBytes(2, header + 2, 6) || Unsigned(header + 2, 2) != kClassicVersion) {
        Fail("Tiff Header error");
        return -1;
    }
    const uint32_t directory = Unsigned(header + 4, 4);
    uint8_t countBytes[2];
    if (!ReadBytes(directory, countBytes, 2)) {
        Fail("Tiff Header error");
        return -1;
    }
    // A directory is a 2-byte count followed by 12-byte entries, so 10 entries take 120 bytes,
    // read from 2 past its start.
    std::vector<uint8_t> entries(Unsigned(countBytes, 2) * size_t{12});
    if (!ReadBytes(off_t{directory} + 2, entries.data(), entries.size())) {
        Fail("Tiff Header error");
        return -1;
    }

    // These values stand when the file lacks the tag. Missing strip offsets or counts stay empty
    // and fail the strip count test later.
    uint32_t compression = 1, fillOrder = 1, rowsPerStrip = kWholeImage;
    std::vector<uint32_t> bits{1}, offsets, counts;
    bool tiled = false;
    for (size_t at = 0; at < entries.size(); at += 12) {
        // The last member points into the entries buffer, which therefore must not be resized
        // inside this loop.
        const Entry entry{static_cast<uint16_t>(Unsigned(&entries[at], 2)),
                          static_cast<uint16_t>(Unsigned(&entries[at + 2], 2)), Unsigned(&entries[at + 4], 4),
                          &entries[at + 8]};
        // Has to come before the filter below, which drops the tile tags because they are not in
        // its list.
        if (entry.tag >= kTileWidthTag && entry.tag <= kTileByteCountsTag) tiled = true;
        // Skipping before the values are read keeps an unneeded entry of an unsupported type from
        // refusing the file.
        if (!IsTagRead(entry.tag)) continue;
        std::vector<uint32_t> values;
        if (!ReadValues(entry, &values)) {
            Fail("Tiff EndianCnv error");
            return -1;
        }
        // An entry without values counts as 0; for the width or height this leads to refusal in
        // StripsAreContiguous.
        const uint32_t first = values.empty() ? 0 : values[0];
        switch (entry.tag) {
            case 256:
                width_ = first;
                break;
            case 257:
                height_ = first;
                break;
            case 258:
                bits = std::move(values);
                break;
            case 259:
                compression = first;
                break;
            case 262:
                photometric_ = static_cast<int>(first);
                break;
            case 266:
                fillOrder = first;
                break;
            case 273:
                offsets = std::move(values);
                break;
            case 277:
                samples_ = static_cast<int>(first);
                break;
            case 278:
                rowsPerStrip = first;
                break;
            case 279:
                counts = std::move(values);
                break;
            case 284:
                planar_ = static_cast<int>(first);
                break;
            case 338:
                // Here the number of values matters, not their content: two extra samples give 2.
                extraSamples_ = static_cast<int>(entry.count);
                break;
            case 339:
                sampleFormat_ = static_cast<int>(FirstUnusual(values, 1));
                break;
            default:
                break;
        }
    }
    if (compression != 1) {
        Fail(TiffTagText("parameter not supported %s = %d", "Compression(259,0x103)",
                         static_cast<int>(compression)));
        return -1;
    }
    // One depth must hold for all samples: {8, 8, 8} is taken as 8, {5, 6, 5} is refused.
    if (bits.empty() || !AllEqual(bits)) {
        Fail("parameter not supported: BitperSample(258,0x102) differs between samples");
        return -1;
    }
    bits_ = static_cast<int>(bits.back());
    // Needs the width, samples and bits gathered above, and must precede the strip check, which
    // measures strips in lineBytes_.
    SetLineBytes();
    // Separate planes matter only with several samples, since a single sample is laid out the same
    // either way.
    if (tiled || fillOrder != 1 || (planar_ != 1 && samples_ > 1) ||
        !StripsAreContiguous(offsets, counts, rowsPerStrip)) {
        Fail("Strip layout not supported");
        return -1;
    }
    firstStrip_ = offsets[0];
    // Leaves the file at the first line, where ReadLine starts without a seek of its own.
    if (fseeko(file_, firstStrip_, SEEK_SET) != 0) {
        Fail("File seek error");
        return -1;
    }
    return 1;
}

// Reads on from the current position and keeps no line count, so the caller must stop after
// height_ lines. Any other seek on file_ between two calls would shift the image.
int SimpleTiffRead::ReadLine(uint8_t* buffer) {
    return std::fread(buffer, 1, lineBytes_, file_) == lineBytes_ ? 0 : -1;
}

// Relies on firstStrip_, so it is meaningful only after ReadTags has returned 1.
void SimpleTiffRead::Rewind() {
    fseeko(file_, firstStrip_, SEEK_SET);
}
