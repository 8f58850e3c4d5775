// The outputs: the output-type table, the interleave output over the engine, the "s:"
// print file, the raw halftone dump and the TIFF dumps.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>

#include "front_test_support.h"
#include "output/output_type.h"
#include "output/spool.h"
#include "output/simple_outputs.h"
#include "output/sv_out.h"
#include "output/tiff_outputs.h"
#include "pipeline_stages.h"
#include "plugin/print_file.h"

namespace front_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the text into unsigned bytes so that values from 0x80 up, such as 0xAA in the dump's
// trailer, compare equal to the literals. As plain chars they could be negative.
Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// Each byte is widened before its shift, so a high top byte cannot run into the sign of an int.
// The bytes 00 00 05 A0 give 1440. There is no range check: the caller must already have asserted
// that at + 3 lies inside the data.
uint32_t BigEndianAt(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// The table has 11 rows, so 0 to 10 are valid and 11 and -1 are the nearest values outside it.
TEST(OutputTypeTest, TableRowsAndRefusal) {
    OutputType type;
    EXPECT_EQ(OutputType::RowCount(), 11);
    ASSERT_TRUE(type.Set(2));
    EXPECT_EQ(type.Channels(), 3);
    EXPECT_STREQ(type.ChannelName(3), "K");  // row 2 names a fourth channel it does not have
    ASSERT_TRUE(type.Set(9));
    EXPECT_EQ(type.Channels(), 8);
    EXPECT_STREQ(type.ChannelName(6), "lk");
    EXPECT_FALSE(type.Set(11));
    EXPECT_FALSE(type.Set(-1));
    // A refused Set leaves the row chosen before it in place, here row 9.
    EXPECT_EQ(type.index(), 9);
    ASSERT_TRUE(type.Set(10));
    EXPECT_STREQ(type.ChannelName(7), "Kp");
}

// Writes two known lines through the buffers, then checks the file field by field: a 64-byte
// header of big-endian words, the planes without their padding, and a 4-byte trailer.
TEST(HtOutTest, HeaderDataAndTrailer) {
    ScratchFolder folder;
    const auto path = folder / "dump.h2o";
    {
        // 2 channels of 12 two-bit dots: 3 bytes per plane at a stride of 4.
        HtOutCL out(path.c_str(), 2, 12, 4, 1, 2, 1440, 720);
        ASSERT_TRUE(out.ok());
        uint8_t** buffers = out.GetBuffer();
        for (int line = 0; line < 2; ++line) {
            // One line is a block of 8 bytes: bytes 0 to 3 are the first plane and 4 to 7 the
            // second. Bytes 3 and 7 are padding, since 12 dots of 2 bits fill only 3 bytes. The
            // second line starts at 16 so that the two lines differ.
            for (int i = 0; i < 8; ++i) buffers[0][i] = static_cast<uint8_t>(line * 16 + i);
            // PutLine hands back the buffers to fill for the next line, so the loop must go on
            // with its result and not with the pointer it had before.
            buffers = out.PutLine(buffers);
            ASSERT_NE(buffers, nullptr);
        }
        out.Close();
    }
    const Bytes bytes = ReadBytes(path);
    // 64 header bytes, 2 lines of 2 planes of 3 bytes, and 4 trailer bytes: 80 in all. The later
    // checks index into the data, so a wrong size ends the test here.
    ASSERT_EQ(bytes.size(), 64u + 2 * 2 * 3 + 4);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x23, 0x21, 0x41, 0x99}));
    EXPECT_EQ(BigEndianAt(bytes, 8), 2u);
    EXPECT_EQ(BigEndianAt(bytes, 12), 2u);
    EXPECT_EQ(BigEndianAt(bytes, 16), 12u);
    EXPECT_EQ(BigEndianAt(bytes, 20), 3u);
    EXPECT_EQ(BigEndianAt(bytes, 24), 2u);  // line count
    // The vertical resolution comes before the horizontal one in the header, the reverse of the
    // constructor's 1440, 720. Different values for the two make the order visible.
    EXPECT_EQ(BigEndianAt(bytes, 28), 720u);
    EXPECT_EQ(BigEndianAt(bytes, 32), 1440u);
    // The first line's planes follow each other without their padding: 0, 1, 2 and then 4, 5, 6.
    // The values 3 and 7 must not appear.
    EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.begin() + 70), (Bytes{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0xAA, 0x55, 0xCC, 0x33}));

    // Overlapping planes and an unopenable file make no output.
    EXPECT_FALSE(HtOutCL((folder / "b.h2o").c_str(), 2, 12, 2, 1, 2, 720, 720).ok());
    // The stride of 3 is exactly enough for 12 two-bit dots, so only the missing folder is left to
    // make this one fail. In the case before it the stride is 2 for planes of 3 bytes.
    EXPECT_FALSE(HtOutCL((folder / "no/such/c.h2o").c_str(), 1, 12, 3, 1, 2, 720, 720).ok());
}

TEST(SSvTest, PrintFileOfItsOwn) {
    ScratchFolder folder;
    const auto path = folder / "page.prn";
    ParaSetCL para;
    // 102 is the stored form of a dot size of 2: the keyword parser adds 100 to a size, as
    // "size18" becomes 118.
    para.microDot = 102;
    para.lineBytes = 2;  // 16 dots of 1 bit
    PageRecord page;
    page.hRes = page.vRes = 720;
    {
        SSvCL out(path.c_str(), para, page, 16, 2);
        ASSERT_TRUE(out.ok());
        uint8_t** buffers = out.GetBuffer();
        // Two planes of 2 bytes each, with all 16 dots set. Only the first line is filled here;
        // the size check below does not depend on what the later lines hold.
        std::memset(buffers[0], 0xFF, 2 * para.lineBytes);
        for (int line = 0; line < 3; ++line) buffers = out.PutLine(buffers);
        out.Close();
    }
    const Bytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 57u);
    EXPECT_EQ(bytes[31], 0x02);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}));
    // Rows of 4 bytes (two bits per dot); no feed before the first line (top 0), a feed of
    // 1 before each later one; no position (left 0).
    const size_t block = 9 + 4 + 1;
    // A block is 14 bytes: 9 of command head, 4 of data and 1 closing byte. The first line has two
    // blocks, 28 bytes; a later one has a 9-byte feed before them, 37 bytes. The whole file is
    // then 57 + 28 + 751 * 37 + 3 = 27875 bytes.
    const size_t firstLine = 2 * block;
    const size_t laterLine = 9 + 2 * block;
    // 3 lines, one blank line, then blank lines up to (4 + 752) / 47 * 47 = 752 lines.
    EXPECT_EQ(bytes.size(), 57 + firstLine + 751 * laterLine + 3);
    // The first block head stands directly behind the 57 header bytes, which shows that neither a
    // feed nor a position was written before it. The 0x04 0x00 in it agrees with the row of 4
    // bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 57, bytes.begin() + 57 + 9),
              (Bytes{0x1B, 0x69, 0x02, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00}));
    // A form feed and then ESC @, the printer reset, end the page. They are the 3 bytes added last
    // in the size above.
    EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), (Bytes{0x0C, 0x1B, 0x40}));

    EXPECT_FALSE(SSvCL((folder / "no/such/page.prn").c_str(), para, page, 16, 2).ok());
}

// The interleave output does not open a file itself: it appends to the stream that a SpoolBinding
// has tied to the same path. The test tries it without a binding, then with one, then with an
// unknown printer name.
TEST(SvOutTest, InterleaveOutputAppendsRasterCommands) {
    ScratchFolder folder;
    const auto path = folder / "Chart.prn";
    ParaSetCL para;
    para.svPrt = "velm";
    para.svType = "velm";
    para.svMode = 213;
    para.microDot = 118;
    PageRecord page;
    page.hRes = 2880;
    page.vRes = 1440;
    page.outputBits = 1;
    // Without the job's print file bound to the path there is nothing to append to.
    ::testing::internal::CaptureStdout();
    // The refusal is a null pointer together with a message on standard output; the unknown
    // printer name further down is reported on standard error instead.
    EXPECT_EQ(MakeSvOut(para, page, 32, 8, path.string()), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Spool file open error"), std::string::npos);
    {
        plugin::PrintFile file(path);
        // Text written before the output exists must still be at the start of the finished file,
        // which shows that the output continues the stream and does not start it again.
        std::fputs("HEADER", file.stream());
        // The binding has to exist before MakeSvOut is called, and under the same path string that
        // is passed to it. It ends with this block.
        const SpoolBinding spool(path.string(), file.stream());
        std::unique_ptr<SvOutCL> out = MakeSvOut(para, page, 32, 8, path.string());
        ASSERT_NE(out, nullptr);
        uint8_t** buffers = out->GetBuffer();
        ASSERT_NE(buffers, nullptr);
        for (int line = 0; line < 3; ++line) {
            std::memset(buffers[0], 0x5A, 8 * 4);
            buffers = out->PutLine(buffers);
            ASSERT_NE(buffers, nullptr);
        }
        out->Close();
        // The output is closed and destroyed while the binding and the stream still exist, and
        // before Commit, so that nothing is left to be written when the file is committed.
        out.reset();
        ASSERT_EQ(file.Commit(), 0);
    }
    const Bytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 9u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "HEADER");
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 9), (Bytes{0x1B, 0x28, 0x65}));  // dot size first

    ::testing::internal::CaptureStderr();
    para.svPrt = "nowhere";
    // The binding is gone by now, yet the message names the printer, so the name is checked
    // without needing an open print file.
    EXPECT_EQ(MakeSvOut(para, page, 32, 8, path.string()), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unkown sv_prt 'nowhere'"), std::string::npos);
}

// Only the change to the parameter set matters here. With no print file bound no output is
// expected, but countdot2 is adjusted all the same: code 12 clears it, code 213 leaves it at 0x1F.
TEST(SvOutTest, DirectCodeSwitchesTheDotCountersParitySumOff) {
    ScratchFolder folder;
    ParaSetCL para;
    para.svPrt = "velm";
    para.svType = "velm";
    PageRecord page;
    page.hRes = page.vRes = 720;
    page.outputBits = 1;
    for (int code : {213, 12}) {
        para.svMode = code;
        // Set again in each round, because MakeSvOut writes to the parameter set it is given.
        para.countdot2 = 0x1F;
        ::testing::internal::CaptureStderr();
        MakeSvOut(para, page, 32, 8, (folder / "Chart.prn").string());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(para.countdot2, code == 12 ? 0 : 0x1F) << code;
    }
}

// For two-bit output the codes 0 and 10 move up by 5, and for one-bit output 5 and 15 move back
// down. Codes 2 and 12 have no such partner and give -1, while 233 at two bits and 5 at four bits
// stay as they are.
TEST(SvOutTest, SvCodeFollowsTheOutputBits) {
    EXPECT_EQ(SvOutCL::AdjustSvCode(0, 2), 5);
    EXPECT_EQ(SvOutCL::AdjustSvCode(10, 2), 15);
    EXPECT_EQ(SvOutCL::AdjustSvCode(2, 2), -1);
    EXPECT_EQ(SvOutCL::AdjustSvCode(12, 0x12), -1);
    EXPECT_EQ(SvOutCL::AdjustSvCode(233, 2), 233);
    EXPECT_EQ(SvOutCL::AdjustSvCode(5, 1), 0);
    EXPECT_EQ(SvOutCL::AdjustSvCode(15, 1), 10);
    EXPECT_EQ(SvOutCL::AdjustSvCode(5, 4), 5);
}

struct TiffImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
    std::vector<Bytes> rows;
};

// Reads the file back through libtiff. A file that does not open gives an image without rows, so
// rows.at(0) in the tests throws and the test fails instead of reading past the end.
TiffImage ReadTiff(const std::filesystem::path& path) {
    TiffImage image;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return image;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &image.bits);
    for (uint32_t y = 0; y < image.height; ++y) {
        // The size is that of a packed row: 4 dots take 2 bytes at 4 bits, 1 byte at 1 bit and 4
        // bytes at 8 bits.
        Bytes row(static_cast<size_t>(TIFFScanlineSize(tiff)));
        TIFFReadScanline(tiff, row.data(), y, 0);
        image.rows.push_back(row);
    }
    TIFFClose(tiff);
    return image;
}

// A pixel has 4 bits, one for each channel, so the palette image can hold at most four channels
// and a fifth is refused. The constructor reports failures through result().
TEST(TiffOutTest, PaletteImageOfAllChannels) {
    ScratchFolder folder;
    EXPECT_EQ(TiffOutCL((folder / "five.tif").c_str(), {5, 8, 1, 1, 1}, 0).result(), kTiffOutColours);
    EXPECT_EQ(TiffOutCL((folder / "no/such.tif").c_str(), {4, 8, 1, 1, 1}, 0).result(), kTiffOutNotOpened);

    const auto path = folder / "four.tif";
    {
        // Four channels of 4 dots: C on dot 0, M on dot 1, all four on dot 3.
        TiffOutCL out(path.c_str(), {4, 4, 1, 1, 1}, 0);
        ASSERT_EQ(out.result(), kTiffOutMade);
        uint8_t** buffers = out.GetBuffer();
        // The leftmost dot is the top bit: 0x90 sets dots 0 and 3, 0x50 dots 1 and 3, 0x10 only
        // dot 3.
        const uint8_t planes[4] = {0x90, 0x50, 0x10, 0x10};
        std::memcpy(buffers[0], planes, 4);
        out.PutLine(buffers);
    }
    // Close is not called: the file is complete once the output has left its block, so it may only
    // be read after that.
    const TiffImage image = ReadTiff(path);
    EXPECT_EQ(image.bits, 4);
    ASSERT_EQ(image.rows.size(), 1u);
    // The first channel is bit 0 of a pixel and the fourth is bit 3. The four dots are therefore
    // 1, 2, 0 and 15, packed two to a byte as 0x12 and 0x0F.
    EXPECT_EQ(image.rows[0], (Bytes{0x12, 0x0F}));
}

TEST(TiffOutTest, OneFilePerChannelNamedSafely) {
    ScratchFolder folder;
    // A name holding other conversions than the first "%d" is taken literally.
    const std::string pattern = (folder / "c%d_%s%n.tif").string();
    {
        McTiffOutCL out(pattern, {2, 4, 1, 1, 1}, 2, 0);
        ASSERT_EQ(out.result(), kTiffOutMade);
        uint8_t** buffers = out.GetBuffer();
        buffers[0][0] = 0x1B;  // levels 0, 1, 2, 3
        buffers[0][1] = 0xC0;  // level 3, then 0
        out.PutLine(buffers);
    }
    // The "%d" becomes the channel's index counted from 0, and the rest of the name stays as it
    // is. The levels 0 to 3 become the 8-bit greys 0, 64, 128 and 255.
    EXPECT_EQ(ReadTiff(folder / "c0_%s%n.tif").rows.at(0), (Bytes{0, 64, 128, 255}));
    EXPECT_EQ(ReadTiff(folder / "c1_%s%n.tif").rows.at(0), (Bytes{255, 0, 0, 0}));
    EXPECT_EQ(McTiffOutCL(pattern, {17, 4, 1, 1, 1}, 1, 0).result(), kTiffOutColours);
    EXPECT_EQ(McTiffOutCL(pattern, {2, 4, 1, 1, 1}, 1, 3).result(), kTiffOutLayout);

    {
        Dot6TiffOutCL out((folder / "d%d.tif").string(), {1, 4, 1, 2, 1}, 4, 0);
        ASSERT_EQ(out.result(), kTiffOutMade);
        uint8_t** buffers = out.GetBuffer();
        buffers[0][0] = 0x41;
        buffers[0][1] = 0xFA;
        out.PutLine(buffers);
    }
    // The four greys lie at about one, two, six and five sixths of 255.
    EXPECT_EQ(ReadTiff(folder / "d0.tif").rows.at(0), (Bytes{42, 85, 255, 213}));
    // Only the argument after the layout differs from the output made above, 2 in place of 4, and
    // that alone brings the refusal.
    EXPECT_EQ(Dot6TiffOutCL((folder / "d%d.tif").string(), {1, 4, 1, 2, 1}, 2, 0).result(), kTiffOutMemory);
}

// Each listed channel is split into one file for its high bits and one for its low bits. All
// high-bit files come first, in list order, then the low-bit files, so the list 3, 1 gives p0 to
// p3.
TEST(TiffOutTest, BitPlanesOfSelectedChannels) {
    ScratchFolder folder;
    const std::string pattern = (folder / "p%d.tif").string();
    {
        // Four channels of 4 two-bit dots, stride 1; list 3, 1.
        Tiff2bOut out(pattern, {4, 4, 1, 1, 1}, 2, {3, 1});
        ASSERT_EQ(out.result(), kTiffOutMade);
        uint8_t** buffers = out.GetBuffer();
        const uint8_t planes[4] = {0x00, 0xE4, 0x00, 0x1B};  // channel 1: 3 2 1 0; channel 3: 0 1 2 3
        std::memcpy(buffers[0], planes, 4);
        out.PutLine(buffers);
    }
    // Channel 3 holds the levels 0, 1, 2, 3. Their high bits are 0011 and their low bits 0101,
    // which fill the upper half of the byte as 0x30 here and 0x50 in p2.
    EXPECT_EQ(ReadTiff(folder / "p0.tif").rows.at(0), (Bytes{0x30}));  // high bits of channel 3
    EXPECT_EQ(ReadTiff(folder / "p1.tif").rows.at(0), (Bytes{0xC0}));  // high bits of channel 1
    EXPECT_EQ(ReadTiff(folder / "p2.tif").rows.at(0), (Bytes{0x50}));  // low bits of channel 3
    EXPECT_EQ(ReadTiff(folder / "p3.tif").rows.at(0), (Bytes{0xA0}));  // low bits of channel 1
    EXPECT_FALSE(std::filesystem::exists(folder / "p4.tif"));
    // With four channels the valid indexes are 0 to 3, so a list naming channel 4 is refused.
    EXPECT_EQ(Tiff2bOut(pattern, {4, 4, 1, 1, 1}, 2, {4}).result(), kTiffOutLayout);
}

TEST(PipelineOutputsTest, MakesEachKindAndReportsUnopenableFiles) {
    ScratchFolder folder;
    PipelineOutputs outputs;
    ParaSetCL para;
    para.lineBytes = 4;
    para.outputLines = 2;
    PageRecord page;
    page.outputType = 1;
    page.hRes = page.vRes = 720;
    int created = 0;
    QhrOutputRequest null{QhrOutputKind::kNull, "null", 1, 32};
    // The null kind still makes an output object, so a null pointer from MakeOutput means failure
    // and not "no output wanted".
    EXPECT_NE(outputs.MakeOutput(null, para, page, &created), nullptr);
    QhrOutputRequest tiff{QhrOutputKind::kTiff, (folder / "x.tif").string(), 1, 32};
    auto made = outputs.MakeOutput(tiff, para, page, &created);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->Lines(), nullptr);
    page.outputType = 4;  // seven channels: no palette
    EXPECT_EQ(outputs.MakeOutput(tiff, para, page, &created), nullptr);
    // On a refusal the last argument carries the output's own result code, so the caller can tell
    // too many colours from a file that did not open.
    EXPECT_EQ(created, kTiffOutColours);
    QhrOutputRequest dump{QhrOutputKind::kHalftone, (folder / "no/such.h2o").string(), 1, 32};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(outputs.MakeOutput(dump, para, page, &created), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);
}

}  // namespace
}  // namespace front_test
