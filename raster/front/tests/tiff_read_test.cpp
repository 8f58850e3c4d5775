// Reading the input image: the own parser and the libtiff reader, the classification of
// the image and its refusals, files written by another program, and the TIFF writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "front_test_support.h"
#include "tiff/tiff_read.h"
#include "tiff/tiff_write.h"
#include "tiff_test_support.h"

namespace front_test {
namespace {

// One row of the classification table: the image to write and what TiffReadCL must report for it.
struct ClassifyCase {
    const char* name;
    TiffLayout layout;
    // Expected return of Open: 1 for an accepted image, -1 for one whose tags are refused.
    int result;
    // Compared only when result is 1; the refused rows hold kTiffTypeNone as a filler.
    int imageType;
    // Compared for every row that is run, so an accepted image must also leave the reader's error
    // text empty.
    const char* errorText;
};

TEST(TiffReadTest, ClassifiesAndRefusesByTags) {
    const uint16_t rgb = PHOTOMETRIC_RGB, sep = PHOTOMETRIC_SEPARATED;
    const uint16_t contig = PLANARCONFIG_CONTIG, planar = PLANARCONFIG_SEPARATE;
    // Members left out of a row take the TiffLayout defaults, so {5, 3, sep, 8, 5} is contiguous,
    // uncompressed, little-endian and unsigned. The texts are matched to the letter, odd spellings
    // included. They also fix the order of the checks: the 16-bit planar CMYK row breaks two rules
    // and must be refused for its PlanarConfig, not for its depth.
    const ClassifyCase cases[] = {
        {"rgb 8", {5, 3, rgb, 8, 3, contig, COMPRESSION_NONE}, 1, kTiffRgb, ""},
        {"rgb 8 big-endian", {5, 3, rgb, 8, 3, contig, COMPRESSION_NONE, true}, 1, kTiffRgb, ""},
        {"rgb 8 lzw", {5, 3, rgb, 8, 3, contig, COMPRESSION_LZW}, 1, kTiffRgb, ""},
        {"rgb 8 packbits", {5, 3, rgb, 8, 3, contig, COMPRESSION_PACKBITS}, 1, kTiffRgb, ""},
        {"rgb 8 deflate", {5, 3, rgb, 8, 3, contig, COMPRESSION_ADOBE_DEFLATE}, 1, kTiffRgb, ""},
        {"rgb 16",
         {5, 3, rgb, 16, 3, contig, COMPRESSION_NONE},
         -1,
         kTiffTypeNone,
         "Tag mismatch: Photometoric(262,0x106) = 2, BitperSample(258,0x102) = 16"},
        {"rgb 8 planar",
         {5, 3, rgb, 8, 3, planar, COMPRESSION_NONE},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) PlanarConfig(284,0x11c) = 2"},
        {"cmyk 8", {5, 3, sep, 8, 4, contig, COMPRESSION_NONE}, 1, kTiffCmyk, ""},
        {"cmyk 8 lzw", {5, 3, sep, 8, 4, contig, COMPRESSION_LZW}, 1, kTiffCmyk, ""},
        // Lines of wide samples, extra samples or other number formats would be misread.
        {"cmyk 16",
         {5, 3, sep, 16, 4, contig, COMPRESSION_NONE},
         -1,
         kTiffTypeNone,
         "Tag mismatch: Photometoric(262,0x106) = 5, BitperSample(258,0x102) = 16"},
        {"cmyk with alpha",
         {5, 3, sep, 8, 5},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) ExtraSamples(338,0x152) (alpha channel) = 1"},
        {"rgb with alpha, lzw",
         {5, 3, rgb, 8, 4, contig, COMPRESSION_LZW},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) ExtraSamples(338,0x152) (alpha channel) = 1"},
        {"rgb of signed samples",
         {5, 3, rgb, 8, 3, contig, COMPRESSION_NONE, false, SAMPLEFORMAT_INT},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) SampleFormat(339,0x153) = 2"},
        {"separated, 3 samples",
         {5, 3, sep, 8, 3},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) SamplesPerPixel(277,0x115) = 3"},
        {"cmyk 8 planar",
         {5, 3, sep, 8, 4, planar, COMPRESSION_NONE},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) PlanarConfig(284,0x11c) = 2"},
        {"cmyk 16 planar lzw",
         {5, 3, sep, 16, 4, planar, COMPRESSION_LZW},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) PlanarConfig(284,0x11c) = 2"},
        {"grey black is zero", {5, 3, PHOTOMETRIC_MINISBLACK, 8, 1}, 1, kTiffGreyBlackZero, ""},
        {"grey white is zero", {5, 3, PHOTOMETRIC_MINISWHITE, 8, 1}, 1, kTiffGreyWhiteZero, ""},
        {"bits black is zero", {13, 3, PHOTOMETRIC_MINISBLACK, 1, 1}, 1, kTiffBitBlackZero, ""},
        {"bits white is zero", {13, 3, PHOTOMETRIC_MINISWHITE, 1, 1}, 1, kTiffBitWhiteZero, ""},
        {"grey 16 white is zero",
         {5, 3, PHOTOMETRIC_MINISWHITE, 16, 1},
         -1,
         kTiffTypeNone,
         "Tag mismatch: Photometoric(262,0x106) = 0, BitperSample(258,0x102) = 16"},
        {"grey 16 black is zero",
         {5, 3, PHOTOMETRIC_MINISBLACK, 16, 1},
         -1,
         kTiffTypeNone,
         "Tag mismatch: Photometoric(262,0x106) = 1, BitperSample(258,0x102) = 16"},
        {"six samples, photometric 4", {5, 3, PHOTOMETRIC_MASK, 8, 6}, 1, kTiffSixChannel, ""},
        {"cielab", {5, 3, PHOTOMETRIC_CIELAB, 8, 3}, 1, kTiffLab, ""},
        {"palette",
         {5, 3, PHOTOMETRIC_PALETTE, 8, 1},
         -1,
         kTiffTypeNone,
         "Unspported Params (tag) Photometoric(262,0x106) = 3"},
    };
    ScratchFolder folder;
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A libtiff built without this codec cannot write the image, and WriteTiff aborts the
        // whole process on a failed write, so the row is passed over.
        if (!TIFFIsCODECConfigured(c.layout.compression)) continue;
        const auto path = folder / "image.tif";
        WriteTiff(path, c.layout);
        TiffReadCL reader;
        EXPECT_EQ(reader.Open(path.c_str()), c.result);
        EXPECT_EQ(reader.errorText(), c.errorText);
        // A refused image has no type, size or lines to compare.
        if (c.result != 1) continue;
        EXPECT_EQ(reader.imageType(), c.imageType);
        EXPECT_EQ(reader.width(), c.layout.width);
        EXPECT_EQ(reader.height(), c.layout.height);
        // Every line reads back as written, through either reader.
        const size_t bytes = reader.GetLineBytes();
        // Exactly one line long, so that a sanitizer sees a write past the line. Five RGB pixels
        // give 15 bytes; 13 one-bit pixels give 2, and the three padding bits of the second byte
        // are compared as well.
        std::vector<uint8_t> line(bytes);
        // ReadLine takes no line number: the reader keeps its own position, so the rows must be
        // asked for from 0 upwards.
        for (uint32_t y = 0; y < c.layout.height; ++y) {
            ASSERT_EQ(reader.ReadLine(line.data(), line.size()), 0);
            EXPECT_EQ(line, PatternRow(y, bytes)) << "row " << y;
        }
        // Here the reader stands behind the last line. Row 0 starts with the bytes 1, 8, 15 and
        // row 1 with 32, 39, 46, so a Rewind to the wrong line would show.
        reader.Rewind();
        ASSERT_EQ(reader.ReadLine(line.data(), line.size()), 0);
        EXPECT_EQ(line, PatternRow(0, bytes));
        // A buffer shorter than a line is refused.
        EXPECT_LT(reader.ReadLine(line.data(), line.size() - 1), 0);
    }
}

// Open returns 0 for a file it cannot open or parse, as against -1 for an image it understands but
// refuses. One reader serves both attempts, so a failed Open must leave it usable.
TEST(TiffReadTest, UnreadableFiles) {
    ScratchFolder folder;
    TiffReadCL reader;
    EXPECT_EQ(reader.Open((folder / "absent.tif").c_str()), 0);
    EXPECT_EQ(reader.errorText(), "File Open error");

    // Neither parser takes a file starting with "IM".
    WriteFile(folder / "im.tif", std::string("IM\x2A\0\x08\0\0\0", 8));
    EXPECT_EQ(reader.Open((folder / "im.tif").c_str()), 0);
    EXPECT_EQ(reader.errorText(), "File Open error");
}

// A little-endian header and one directory of SHORT/LONG entries, no image data.
std::string TinyTiff(uint32_t width, uint32_t height) {
    // The length is given because the header holds zero bytes, at the first of which the string
    // would otherwise end. The directory follows at once, at offset 8.
    std::string bytes("II\x2A\0\x08\0\0\0", 8);
    auto put16 = [&](uint32_t v) { bytes += char(v & 0xFF), bytes += char(v >> 8 & 0xFF); };
    // Low half first: 131073 is 0x20001 and becomes the bytes 01 00 02 00.
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // Each row is tag, field type (3 SHORT, 4 LONG) and value. TIFF wants the entries in ascending
    // tag order.
    const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                   {262, 3, 2},     {273, 4, 0},      {277, 3, 3}};
    // The entry count; it must match the number of rows above, or the directory would be read at
    // the wrong length.
    put16(6);
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(1);
        // A SHORT may be written as 32 bits here because in little-endian order it takes the first
        // two bytes of the value field and the rest is padding.
        put32(e[2]);
    }
    // A next-directory offset of 0 ends the chain. The whole file is 8 + 2 + 6 * 12 + 4 = 86
    // bytes.
    put32(0);
    return bytes;
}

TEST(TiffReadTest, SizeBeyondAnyJobIsRefusedBeforeAnyLineIsSized) {
    ScratchFolder folder;
    const auto path = folder / "huge.tif";
    WriteFile(path, TinyTiff(kTiffMaxWidth + 1, 10));
    TiffReadCL reader;
    EXPECT_EQ(reader.Open(path.c_str()), -1);
    EXPECT_EQ(reader.errorText(), "Image size not supported: 131073 x 10");

    WriteFile(path, TinyTiff(4, kTiffMaxHeight + 1));
    // The height has a limit of its own, tested with a small width so that only the height can
    // cause the refusal.
    EXPECT_EQ(reader.Open(path.c_str()), -1);

    // The largest accepted size costs nothing until lines are read.
    WriteFile(path, TinyTiff(kTiffMaxWidth, kTiffMaxHeight));
    // The limits themselves are still accepted, and Open succeeds although the file ends with its
    // directory: missing line data is not a reason for Open to fail.
    EXPECT_EQ(reader.Open(path.c_str()), 1);
}

// Every line of the file through the reader, or the lines read before the first failure.
std::vector<std::vector<uint8_t>> ReadAllLines(const std::filesystem::path& path, int* failedAt) {
    TiffReadCL reader;
    *failedAt = -1;
    if (reader.Open(path.c_str()) != 1) {
        // The ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty list returned. failedAt stays -1 in this case and does not tell it from a full
        // read.
        ADD_FAILURE() << "cannot open " << path << ": " << reader.errorText();
        return {};
    }
    std::vector<std::vector<uint8_t>> lines;
    std::vector<uint8_t> line(reader.GetLineBytes());
    for (uint32_t y = 0; y < reader.height(); ++y) {
        // The index of the failing line equals the number of lines collected, since reading stops
        // at the first failure.
        if (reader.ReadLine(line.data(), line.size()) != 0) {
            *failedAt = static_cast<int>(y);
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

// Files rewritten by libtiff's own copying tool in other layouts hold the same lines as ours. The
// sizes leave partial tiles and a short last strip.
TEST(TiffReadTest, EveryLayoutReadsTheSameLines) {
    if (std::system("command -v tiffcp > /dev/null 2>&1") != 0) GTEST_SKIP() << "tiffcp is not installed";
    ScratchFolder folder;
    // With 16 x 16 tiles, 37 pixels are two full tiles and 5 columns, and 21 lines are one full
    // tile and 5 rows. Strips of 4 lines leave a last strip of a single line. The one-bit lines
    // take 5 bytes, the last with three padding bits.
    const TiffLayout layouts[] = {
        {37, 21, PHOTOMETRIC_SEPARATED, 8, 4},
        {37, 21, PHOTOMETRIC_RGB, 8, 3},
        {37, 21, PHOTOMETRIC_MINISWHITE, 1, 1},
    };
    // Copying options; a predictor (":2") takes samples of 8 bits or more.
    const std::string options =
        "-c none|-c lzw|-c packbits|-B -c none|-8 -c none|-r 1 -c none|-r 4 -c lzw|-t -w 16 -l 16 -c none|"
        "-t -w 16 -l 16 -c lzw|-B -t -w 32 -l 16 -c zip|-c lzw:2|-c zip:2|-B -c lzw:2|-B -t -w 32 -l 16 -c "
        "zip:2";
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.photometric);
        const auto ours = folder / "ours.tif";
        WriteTiff(ours, layout);
        int failedAt = 0;
        // The baseline is read by the same reader. ClassifiesAndRefusesByTags compares these three
        // uncompressed kinds with the pattern itself, so here only the layout varies.
        const auto expected = ReadAllLines(ours, &failedAt);
        // Fatal, because an incomplete baseline would make each comparison below meaningless.
        ASSERT_EQ(expected.size(), layout.height);
        std::istringstream list(options);
        for (std::string option; std::getline(list, option, '|');) {
            if (layout.bits < 8 && option.ends_with(":2")) continue;
            SCOPED_TRACE(option);
            const auto theirs = folder / "theirs.tif";
            // The option stays unquoted as it holds several arguments for the shell to split; the
            // paths are quoted because a temporary folder may have spaces in its name.
            const std::string command =
                std::string("tiffcp ") + option + " '" + ours.string() + "' '" + theirs.string() + "'";
            // Fatal, because after a failed copy theirs.tif could still be the file of the
            // previous option and pass for this one.
            ASSERT_EQ(std::system(command.c_str()), 0);
            EXPECT_EQ(ReadAllLines(theirs, &failedAt), expected);
            EXPECT_EQ(failedAt, -1);
        }
    }
}

// Strips stored in another order than the lines are still the lines of the image; data that end
// before the lines the header names fail a line no later than the first they cannot give.
TEST(TiffReadTest, StripOrderAndShortData) {
    ScratchFolder folder;
    const auto path = folder / "hand.tif";
    struct Case {
        const char* name;
        HandStrips strips;
        int firstMissing;  // the first line whose data the file lacks, -1 none
    };
    const Case cases[] = {
        {"in order", {.height = 4}, -1},
        {"strips reversed", {.height = 4, .order = {3, 2, 1, 0}}, -1},
        {"two-line strips shuffled", {.height = 5, .rowsPerStrip = 2, .order = {2, 0, 1}}, -1},
        {"cut in the third line", {.height = 4, .cut = 6 * 3 + 2}, 2},
        {"reversed, the first strip cut", {.height = 4, .order = {3, 2, 1, 0}, .cut = 1}, 0},
        {"one strip cut", {.height = 4, .rowsPerStrip = 4, .cut = 6 * 3}, 3},
        {"header names 100 times the lines", {.height = 4, .headerHeight = 400, .rowsPerStrip = 400}, 4},
        {"counts name the data, header the lines",
         {.height = 4, .headerHeight = 400, .rowsPerStrip = 400, .countsAsWritten = true},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, HandStripTiff(c.strips));
        int failedAt = 0;
        const auto lines = ReadAllLines(path, &failedAt);
        // libtiff may refuse a whole strip at its first line.
        if (c.firstMissing < 0) {
            EXPECT_EQ(failedAt, -1);
        } else {
            EXPECT_GE(failedAt, 0);
            EXPECT_LE(failedAt, c.firstMissing);
        }
        // Lines delivered before a failure must be right too, and in image order whatever the
        // strip order. All cases keep the default width and samples, hence 18 bytes.
        for (size_t y = 0; y < lines.size(); ++y)
            EXPECT_EQ(lines[y], PatternRow(static_cast<uint32_t>(y), 18)) << y;
    }
}

TEST(TiffWriteTest, WritesEachTypeAndRefusesOthers) {
    ScratchFolder folder;
    struct Case {
        int type;
        size_t lineBytes;
        uint16_t photometric;
    };
    // Line sizes for a width of 10: one-bit pixels round up to 2 bytes, 4-bit palette indices pack
    // into 5, grey and 8-bit palette take 10, three samples take 30.
    const Case cases[] = {
        {kTiffWriteBits, 2, PHOTOMETRIC_MINISWHITE}, {kTiffWriteGrey, 10, PHOTOMETRIC_MINISWHITE},
        {kTiffWriteRgb, 30, PHOTOMETRIC_RGB},        {kTiffWriteLab, 30, PHOTOMETRIC_CIELAB},
        {kTiffWritePal4, 5, PHOTOMETRIC_PALETTE},    {kTiffWritePal8, 10, PHOTOMETRIC_PALETTE}};
    // One table serves as red, green and blue. A TIFF colour map has 2^bits entries a channel, so
    // 256 covers the 8-bit palette and more than covers the 4-bit one.
    std::vector<uint16_t> map(256, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto path = folder / "out.tif";
        {
            // The inner block ends the writer's life before the file is opened again below; no
            // explicit close is called.
            LibTiff writer;
            ASSERT_TRUE(writer.Open(path.c_str(), true));
            writer.Create(10, 2, c.type);
            EXPECT_EQ(writer.GetLineBytes(), c.lineBytes);
            if (c.photometric == PHOTOMETRIC_PALETTE) writer.SetColorMap(map.data(), map.data(), map.data());
            EXPECT_TRUE(writer.WriteBufferLine());
            EXPECT_TRUE(writer.WriteBufferLine());
            EXPECT_FALSE(writer.WriteBufferLine());  // beyond the height
        }
        // Read back through libtiff directly, so the check of the tags does not depend on the
        // project's own readers.
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        uint16_t photometric = 0;
        float resolution = 0;
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
        EXPECT_EQ(photometric, c.photometric);
        // Create is given no resolution, so 360 is the writer's own value.
        EXPECT_EQ(resolution, 360.0f);
        TIFFClose(tiff);
    }
    LibTiff writer;
    ASSERT_TRUE(writer.Open((folder / "four.tif").c_str(), true));
    // An unknown type is reported by an exception, not by a return value, and only at Create:
    // opening the file has already succeeded.
    EXPECT_THROW(writer.Create(10, 2, 4), TiffError);

    // Reading takes 1- and 8-bit grey and 8-bit RGB only.
    WriteTiff(folder / "cmyk.tif", {5, 3, PHOTOMETRIC_SEPARATED, 8, 4});
    LibTiff reader;
    EXPECT_THROW(reader.Open((folder / "cmyk.tif").c_str(), false), TiffError);
    WriteTiff(folder / "rgb.tif", {5, 3});
    // The same object is used after its Open threw, so a refused image must not keep it from
    // opening the next one.
    ASSERT_TRUE(reader.Open((folder / "rgb.tif").c_str(), false));
    EXPECT_EQ(reader.GetLineBytes(), 15u);
}

}  // namespace
}  // namespace front_test
