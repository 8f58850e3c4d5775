// The input pipeline: the converter-chain decision, each converter on a few pixels,
// vertical scaling, and the line sources.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "front_test_support.h"
#include "input/converters.h"
#include "input/ink_limit.h"
#include "input/input_chain.h"
#include "input/make_input.h"
#include "input/sources.h"
#include "tiff_test_support.h"

namespace front_test {
namespace {

using Bytes = std::vector<uint8_t>;

// A source of fixed lines: `pixels` repeated, or zeros with the first byte set to the
// line number.
class FakeSource final : public InSrcCL {
public:
    // Sets the InSrcCL fields by hand in place of a file reader. Both lines_ and remaining_ start
    // at the line count, and ReadLine() works out the current line number from their difference.
    FakeSource(int type, int bytesPerPixel, int width, int lines, Bytes pixels = {})
        : pixels_(std::move(pixels)) {
        inputType_ = type;
        bytesPerPixel_ = bytesPerPixel;
        width_ = width;
        lines_ = remaining_ = lines;
        // Bit images are packed eight pixels to a byte and rounded up, so 3 pixels take (3 + 7) /
        // 8 = 1 byte and 13 pixels take 2. Other types leave rawLineBytes_ alone.
        if (type == kInputBitBlackZero || type == kInputBitWhiteZero) rawLineBytes_ = (width + 7) / 8;
    }
    // Writes lineBytes() bytes, so the caller's buffer must hold a whole source line, not just a
    // line of the pipeline's final width. Returns false once remaining_ reaches 0 and then leaves
    // the buffer untouched.
    bool ReadLine(uint8_t* line) override {
        if (remaining_ <= 0) return false;
        const size_t bytes = static_cast<size_t>(lineBytes());
        // The empty check comes before the modulo, which would otherwise divide by zero. A short
        // pattern repeats: {10, 200} over four bytes gives 10, 200, 10, 200.
        for (size_t i = 0; i < bytes; ++i) line[i] = pixels_.empty() ? 0 : pixels_[i % pixels_.size()];
        if (pixels_.empty()) line[0] = static_cast<uint8_t>(lines_ - remaining_);
        --remaining_;
        return true;
    }

private:
    Bytes pixels_;
};

// Bytes per pixel that go with an input type. Grey, one-channel and both bit types fall to the
// default of 1; for the bit types the packed size comes from rawLineBytes_ instead.
int BytesOf(int type) {
    switch (type) {
        case kInputRgb:
            return 3;
        case kInputCmyk:
            return 4;
        case kInputSixChannel:
            return 6;
        case kInputEightChannel:
            return 8;
        default:
            return 1;
    }
}

// Everything make_input_chain() takes, kept together so that a test can change fields before
// Build() and look at them afterwards. The call also writes to these records: page.inputLayout and
// the expand factors in para are read back as results.
struct ChainSetup {
    ParaSetCL para;
    PageRecord page;
    ColorRecord color;
    InputChainCL chain;
    std::string printed;

    // Starts from a plain job of 720 dpi both ways, one output bit and a TIFF input kind. The
    // source is already in the chain here, so its type and width are fixed before the options are
    // set.
    ChainSetup(int outputType, int inputType, int width = 4, int lines = 2) {
        page.htType = 1;
        page.outputType = outputType;
        page.hRes = page.vRes = 720;
        page.outputBits = 1;
        para.inputKind = kInputTiff;
        chain.SetSource(std::make_unique<FakeSource>(inputType, BytesOf(inputType), width, lines));
    }
    // Stores the digits as numbers, so "15263478" becomes 1, 5, 2, 6, 3, 4, 7, 8 with length 8.
    // The length is not checked here, which lets a case pass a wrong count such as "123456" and
    // see it refused by Build().
    void Cnv4n(const char* digits) {
        para.channelOrderMode = 2;
        para.channelOrderLength = static_cast<int>(std::strlen(digits));
        for (int i = 0; digits[i] != '\0'; ++i) para.channelOrder[i] = digits[i] - '0';
    }
    int Build() {
        ::testing::internal::CaptureStderr();
        // The capture encloses this one call, so printed holds the messages of the chain decision
        // and nothing from the setup.
        const int result = make_input_chain(chain, para, page, color);
        printed = ::testing::internal::GetCapturedStderr();
        return result;
    }
    // Names the converters in pipeline order, so a comparison checks their sequence as well as
    // their presence.
    std::vector<std::string> Converters() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < chain.converterCount(); ++i) {
            // typeid needs the object itself, through a reference, to give its run-time type;
            // applied to a pointer it would give the pointer type. The match is exact, so a class
            // derived from a listed one is not taken for its base.
            const IbModCL& c = *chain.converter(i);
            if (typeid(c) == typeid(Rgb2Mono256CL))
                names.push_back("Rgb2Mono256CL");
            else if (typeid(c) == typeid(BitMap2Gray256CL))
                names.push_back("BitMap2Gray256CL");
            else if (typeid(c) == typeid(BitMap2Rgb24CL))
                names.push_back("BitMap2Rgb24CL");
            else if (typeid(c) == typeid(Mono256MinBlack2RgbCL))
                names.push_back("Mono256MinBlack2RgbCL");
            else if (typeid(c) == typeid(XExpandCL))
                names.push_back("XExpandCL");
            else if (typeid(c) == typeid(DpiXExpandCL))
                names.push_back("DpiXExpandCL");
            else if (typeid(c) == typeid(Fn4to6CL))
                names.push_back("Fn4to6CL");
            else if (typeid(c) == typeid(OrderChangeCL))
                names.push_back("OrderChangeCL");
            else if (typeid(c) == typeid(InkLimitCL))
                names.push_back("InkLimitCL");
            else if (typeid(c) == typeid(CmykExtRgb))
                names.push_back("CmykExtRgb");
            else
                names.push_back("?");
        }
        // A converter that is not in the list shows up as "?" and makes the comparison fail,
        // rather than dropping out of sight.
        return names;
    }
};

TEST(InputChainTest, ConverterChoiceByOutputAndInputType) {
    // One row of the decision table: the output type, the input type and the options, then what
    // Build() must return, choose and print.
    struct Case {
        int o;
        int t;
        const char* cnv4n;  // null: none given
        int cnv46Mode;      // 0 digits, 1 "func"
        int inputCmyk;
        int result;
        int layout;
        std::vector<std::string> converters;
        const char* message;  // part of what is printed
    };
    const int bitB = kInputBitBlackZero, bitW = kInputBitWhiteZero, grey = kInputGrey;
    // A refused row has result 1 and layout -1 with no converters; those last two are placeholders
    // that are not compared. Several rows differ in one option alone, such as output 0 with CMYK:
    // "1" is accepted, no digits and six digits are refused.
    const Case cases[] = {
        {9, kInputRgb, nullptr, 0, 0, 0, 1, {}, ""},
        {0, kInputRgb, nullptr, 0, 0, 0, 0, {"Rgb2Mono256CL"}, ""},
        {0, kInputCmyk, "1", 0, 0, 0, 0, {"OrderChangeCL"}, ""},
        {0, kInputCmyk, nullptr, 0, 0, 1, -1, {}, "use cnv4n"},
        {0, kInputCmyk, "123456", 0, 0, 1, -1, {}, "1, 6 or 8 characters; it has 6"},
        {0, bitB, nullptr, 0, 0, 0, 0, {"BitMap2Gray256CL"}, ""},
        {0, grey, nullptr, 0, 0, 0, 0, {}, ""},
        {0, kInputSixChannel, nullptr, 0, 0, 1, -1, {}, "OUTPUT_MONO not support input_type 0x6"},
        {3, kInputCmyk, nullptr, 0, 0, 0, 6, {"OrderChangeCL"}, ""},
        {3, kInputCmyk, nullptr, 1, 0, 0, 6, {"Fn4to6CL"}, ""},
        {3, kInputCmyk, "123400", 0, 0, 0, 6, {"OrderChangeCL"}, ""},
        {3, kInputCmyk, "15263478", 0, 0, 1, -1, {}, "it has 8"},
        {8, bitW, nullptr, 0, 0, 0, 1, {"BitMap2Rgb24CL"}, ""},
        {3, kInputSixChannel, nullptr, 0, 0, 0, 6, {}, ""},
        {3, kInputEightChannel, nullptr, 0, 0, 1, -1, {}, "OUTPUT_CMYK not support input_type 8"},
        {4, kInputCmyk, "15263478", 0, 0, 1, -1, {}, "cnv4n names a channel"},
        {6, kInputCmyk, "12340000", 0, 0, 0, 8, {"OrderChangeCL"}, ""},
        {4, grey, nullptr, 0, 0, 0, 1, {"Mono256MinBlack2RgbCL"}, ""},
        {7, kInputEightChannel, nullptr, 0, 0, 0, 8, {}, ""},
        {4, kInputSixChannel, nullptr, 0, 0, 1, -1, {}, "OUTPUT_CcMmYKDY not support input_type 6"},
        {9, kInputCmyk, "15263478", 0, 0, 0, 9, {"OrderChangeCL"}, ""},
        {10, kInputEightChannel, nullptr, 0, 0, 0, 9, {}, ""},
        {9, kInputSixChannel, nullptr, 0, 0, 1, -1, {}, "o_type 9 not support input_type 6"},
        {1, kInputCmyk, nullptr, 0, 0, 0, 4, {}, ""},
        {1, kInputCmyk, nullptr, 0, 1, 0, 4, {"InkLimitCL"}, ""},
        {5, kInputRgb, nullptr, 0, 0, 0, 1, {}, ""},
        {2, kInputEightChannel, nullptr, 0, 0, 1, -1, {}, "OUTPUT_CMYK not support input_type 8"},
        {2, kInputCmyk, nullptr, 0, 3, 0, 1, {"CmykExtRgb"}, ""},
        {9, kInputRgb, nullptr, 0, 1, 1, -1, {}, "input_cmyk == 1 ERROR. Input data not CMYK"},
        {11, kInputRgb, nullptr, 0, 0, 1, -1, {}, "Unkown output_type 11"},
        {4, kInputOneChannel, nullptr, 0, 0, 1, -1, {}, "not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "o " << c.o << " t 0x" << std::hex << c.t);
        ChainSetup s(c.o, c.t);
        if (c.cnv4n != nullptr) s.Cnv4n(c.cnv4n);
        // Overrides the mode set by Cnv4n() with the same value 2 when digits are given. Otherwise
        // the row's own mode applies: 0 for no channel order, 1 for the function that splits four
        // channels into six.
        s.para.channelOrderMode = c.cnv4n != nullptr ? 2 : c.cnv46Mode;
        s.para.inputCmyk = c.inputCmyk;
        EXPECT_EQ(s.Build(), c.result);
        // An empty message is found at position 0 of whatever was printed, so rows without a
        // message make no demand on the output.
        EXPECT_NE(s.printed.find(c.message), std::string::npos) << s.printed;
        // After a refusal the layout and the converter list are not part of the expected result.
        if (c.result != 0) continue;
        EXPECT_EQ(s.page.inputLayout, c.layout);
        EXPECT_EQ(s.Converters(), c.converters);
    }
}

// Runs one converter over one line of the given bytes.
Bytes Convert(std::unique_ptr<IbModCL> converter, int type, int bytesPerPixel, int width, Bytes line) {
    // The pipeline is built in the order it needs: source, converter, buffer, then one line. Width
    // counts pixels, so a bit source of width 3 is fed by one packed byte.
    InputChainCL chain;
    auto source = std::make_unique<FakeSource>(type, bytesPerPixel, width, 1, line);
    chain.SetSource(std::move(source));
    chain.AddConverter(std::move(converter));
    EXPECT_TRUE(chain.AllocBuffer());
    EXPECT_TRUE(chain.NextLine());
    // Copies the result out, because the chain and its buffer end with this function. The length
    // is that of the converted line: 9 RGB bytes in give 3 grey bytes out.
    return Bytes(chain.buffer(), chain.buffer() + chain.bytesPerLine());
}

// Each converter runs alone on a single line, so a wrong byte points at that converter and not at
// the choice of the chain.
TEST(InputChainTest, ConvertersOnPixelsWorkedOutByHand) {
    // The expected values fit weights of 0.3, 0.6 and 0.1 with the fraction cut off: red gives
    // 76.5, hence 76, green gives 153, and (10, 20, 30) gives 3 + 12 + 3 = 18.
    EXPECT_EQ(Convert(std::make_unique<Rgb2Mono256CL>(), kInputRgb, 3, 3, {255, 0, 0, 0, 255, 0, 10, 20, 30}),
              (Bytes{76, 153, 18}));
    // Bits 1, 0, 1 of the top of the byte; 255 where the bit differs from the bit value.
    EXPECT_EQ(Convert(std::make_unique<BitMap2Gray256CL>(0), kInputBitBlackZero, 1, 3, {0xA0}),
              (Bytes{255, 0, 255}));
    // The top two bits of 0x80 are 1 and 0. With a bit value of 1 the first pixel matches and
    // becomes 0, the second differs and becomes 255, and each result fills three bytes.
    EXPECT_EQ(Convert(std::make_unique<BitMap2Rgb24CL>(1), kInputBitWhiteZero, 1, 2, {0x80}),
              (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(Convert(std::make_unique<Mono256MinBlack2RgbCL>(), kInputGrey, 1, 2, {10, 200}),
              (Bytes{10, 10, 10, 200, 200, 200}));
    // Whole pixels are repeated, not single bytes: 1, 2, 3 comes out three times before 4, 5, 6
    // begins.
    EXPECT_EQ(Convert(std::make_unique<XExpandCL>(3), kInputRgb, 3, 2, {1, 2, 3, 4, 5, 6}),
              (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
    // The factor is the first resolution over the second: 720 / 180 = 4 copies of each pixel.
    EXPECT_EQ(Convert(std::make_unique<DpiXExpandCL>(720, 180), kInputGrey, 1, 2, {7, 9}),
              (Bytes{7, 7, 7, 7, 9, 9, 9, 9}));
    // With the resolutions the other way round, one pixel in four is kept. Eight pixels shrink to
    // two, the first of each group (1 and 5), with no averaging.
    EXPECT_EQ(Convert(std::make_unique<DpiXExpandCL>(180, 720), kInputGrey, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
              (Bytes{1, 5}));
    // C 200 -> (144, 0), M 100 -> (0, 200); Y and K pass.
    EXPECT_EQ(Convert(std::make_unique<Fn4to6CL>(), kInputCmyk, 4, 1, {200, 100, 30, 40}),
              (Bytes{144, 0, 0, 200, 30, 40}));
    // cnv4n 15263478 on CMYK: C, 0, M, 0, Y, K, 0, 0.
    const int order[] = {1, 5, 2, 6, 3, 4, 7, 8};
    // Entry i of the order names the source channel, counted from 1, that goes to output i. Output
    // 1 asks for channel 5, which CMYK does not have, and so gets 0.
    EXPECT_EQ(Convert(std::make_unique<OrderChangeCL>(8, 8, order, true), kInputCmyk, 4, 1, {10, 20, 30, 40}),
              (Bytes{10, 0, 20, 0, 30, 40, 0, 0}));
    // Channels from the fifth on are inverted first.
    const int straight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Channels 5 and 6 become 255 - 5 = 250 and 255 - 6 = 249. Outputs 7 and 8 have no source
    // channel and stay 0; they are not inverted to 255.
    EXPECT_EQ(Convert(std::make_unique<OrderChangeCL>(8, 8, straight, true), kInputSixChannel, 6, 1,
                      {1, 2, 3, 4, 5, 6}),
              (Bytes{1, 2, 3, 4, 250, 249, 0, 0}));
    // The constructor refuses by throwing an int, so code that creates this converter must be
    // ready to catch one. The two counts differ in both calls here, while the accepted calls above
    // pass 8 and 8.
    EXPECT_THROW(OrderChangeCL(4, 8, order, true), int);
    EXPECT_THROW(OrderChangeCL(8, 6, straight, true), int);
}

// The lines the pipeline delivers: the first byte of each (the source line number).
std::vector<int> Deliveries(InputChainCL& chain) {
    // Relies on a FakeSource without pixels, whose first byte is the line number, and on
    // converters that leave that byte alone. AllocBuffer() must have been called, and the chain is
    // used up on return.
    std::vector<int> lines;
    while (chain.HasLine()) {
        EXPECT_TRUE(chain.NextLine());
        lines.push_back(chain.buffer()[0]);
    }
    return lines;
}

TEST(InputChainTest, Scaling) {
    {
        SCOPED_TRACE("expand 4");
        ChainSetup s(9, kInputRgb, 100, 2);
        // Four times in both directions: 100 pixels become 400 and 2 lines become 8. The width
        // grows through a converter, the height by delivering the same line again.
        s.para.expandX = s.para.expandY = 4;
        ASSERT_EQ(s.Build(), 0);
        EXPECT_EQ(s.Converters(), std::vector<std::string>{"XExpandCL"});
        EXPECT_EQ(s.chain.pixelsPerLine(), 400);
        EXPECT_EQ(s.chain.OutputLineCount(), 8);
        ASSERT_TRUE(s.chain.AllocBuffer());
        EXPECT_EQ(Deliveries(s.chain), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
        // The first pass has consumed every line. Rewind() must restore the source lines and the
        // vertical repeats together, and the buffer stays usable without another AllocBuffer().
        s.chain.Rewind();
        EXPECT_EQ(Deliveries(s.chain).size(), 8u);
    }
    {
        SCOPED_TRACE("tst180 at 720 dpi");
        ChainSetup s(9, kInputRgb, 10, 2);
        // In mode 3 the ratio is page resolution over conversion value, 720 / 180 = 4, for both
        // the 10 pixels and the 2 lines. The expand factors are not set here.
        s.para.resCnvMode = 3;
        s.para.resCnvValue = 180;
        ASSERT_EQ(s.Build(), 0);
        EXPECT_EQ(s.Converters(), std::vector<std::string>{"DpiXExpandCL"});
        EXPECT_EQ(s.chain.pixelsPerLine(), 40);
        ASSERT_TRUE(s.chain.AllocBuffer());
        EXPECT_EQ(Deliveries(s.chain), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    }
    {
        SCOPED_TRACE("sdpi with a TIFF input scales by the expand factors");
        ChainSetup s(9, kInputRgb, 10, 2);
        // The conversion value of 180 would also give a ratio of 4, but in this mode a TIFF uses
        // expandX. That is why XExpandCL is expected and not DpiXExpandCL.
        s.para.resCnvMode = 2;
        s.para.resCnvValue = 180;
        s.para.expandX = 2;
        ASSERT_EQ(s.Build(), 0);
        EXPECT_EQ(s.Converters(), std::vector<std::string>{"XExpandCL"});
    }
    {
        SCOPED_TRACE("a conversion value of 0 has no ratio");
        ChainSetup s(9, kInputRgb, 10, 2);
        s.para.resCnvMode = 3;
        // The ratio would divide 720 by 0, so the job has to be refused while the chain is being
        // built.
        s.para.resCnvValue = 0;
        EXPECT_EQ(s.Build(), 1);
    }
    {
        SCOPED_TRACE("fit to A4");
        // f = min(720 * 764 / 1000 / 100, 720 * 1024 / 500 / 100) = min(5, 14) = 5; c = 1: x = 2, f = 4.
        ChainSetup s(9, kInputRgb, 1000, 500);
        s.para.resCnvMode = 4;
        s.page.hConversion = 1;
        ASSERT_EQ(s.Build(), 0);
        // The chosen factors are written back into para, where later code can read them. The
        // horizontal factor is half the vertical one, and the result is 1000 * 2 = 2000 pixels by
        // 500 * 4 = 2000 lines.
        EXPECT_EQ(s.para.expandX, 2);
        EXPECT_EQ(s.para.expandY, 4);
        EXPECT_EQ(s.chain.pixelsPerLine(), 2000);
        EXPECT_EQ(s.chain.OutputLineCount(), 2000);
    }
    {
        SCOPED_TRACE("fit to A4 of an image too large");
        // By the sum in the case above, 720 * 764 / 100000 / 100 comes to 0 in whole numbers. No
        // factor of at least 1 fits the page, so the build is refused with a message.
        ChainSetup s(9, kInputRgb, 100000, 500);
        s.para.resCnvMode = 4;
        EXPECT_EQ(s.Build(), 1);
        EXPECT_NE(s.printed.find("A4"), std::string::npos);
    }
    {
        SCOPED_TRACE("a line beyond any job is refused before allocation");
        ChainSetup s(9, kInputRgb, 100000, 2);
        // 100000 pixels * 1000 * 3 bytes is 300 million bytes for one line. Build() accepts the
        // factors; the size limit is enforced in AllocBuffer(), so its result has to be checked as
        // well.
        s.para.expandX = 1000;
        ASSERT_EQ(s.Build(), 0);
        EXPECT_FALSE(s.chain.AllocBuffer());
    }
}

TEST(InputChainTest, NarrowingConverterGetsTheWideSourceLine) {
    // The buffer holds the RGB source line although the pipeline ends with one byte per pixel.
    ChainSetup s(0, kInputRgb, 50, 1);
    ASSERT_EQ(s.Build(), 0);
    // The final line is 50 bytes, but the source writes 50 * 3 = 150 into the buffer. Sizing the
    // buffer from bytesPerLine() alone would let the source write 100 bytes past the end.
    EXPECT_EQ(s.chain.bytesPerLine(), 50);
    ASSERT_TRUE(s.chain.AllocBuffer());
    EXPECT_TRUE(s.chain.NextLine());
}

TEST(InputSourceTest, TiffSources) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        TiffLayout layout;
        int type;
        const char* message;
    };
    // A non-empty message also means that the source must end in error. The type of such a row is
    // not compared.
    const Case cases[] = {
        {"rgb", {5, 3}, kInputRgb, ""},
        {"cmyk", {5, 3, PHOTOMETRIC_SEPARATED, 8, 4}, kInputCmyk, ""},
        {"grey", {5, 3, PHOTOMETRIC_MINISBLACK, 8, 1}, kInputGrey, ""},
        {"bits", {13, 3, PHOTOMETRIC_MINISWHITE, 1, 1}, kInputBitWhiteZero, ""},
        {"lab", {5, 3, PHOTOMETRIC_CIELAB, 8, 3}, kInputUnknown, "tag 0x106 data error"},
        {"cmyk 16", {5, 3, PHOTOMETRIC_SEPARATED, 16, 4}, kInputCmyk, "Tiff Error Tag mismatch"},
        {"rgb with alpha",
         {5, 3, PHOTOMETRIC_RGB, 8, 4},
         kInputRgb,
         "Tiff Error Unspported Params (tag) ExtraSamples"},
        {"palette", {5, 3, PHOTOMETRIC_PALETTE, 8, 1}, kInputUnknown, "Tiff Error Unspported Params"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "in.tif";
        // Each case writes over the same path. The source of the previous case has gone out of
        // scope by then.
        WriteTiff(path, c.layout);
        ::testing::internal::CaptureStderr();
        // The file is examined in the constructor, so the messages appear here and the outcome is
        // kept in error() for the caller to ask.
        TiffInputCL source(path.c_str());
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(source.error(), c.message[0] != '\0');
        if (source.error()) continue;
        EXPECT_EQ(source.inputType(), c.type);
        // The buffer is sized by the source itself, which matters for packed bits: 13 pixels need
        // 2 bytes, not 13.
        std::vector<uint8_t> line(static_cast<size_t>(source.lineBytes()));
        for (uint32_t y = 0; y < c.layout.height; ++y) {
            ASSERT_TRUE(source.ReadLine(line.data()));
            EXPECT_EQ(line, PatternRow(y, line.size()));
        }
        // Reading past the last row must report the end by returning false.
        EXPECT_FALSE(source.ReadLine(line.data()));
    }
    ::testing::internal::CaptureStderr();
    // A file that cannot be opened does not throw; the object is created with its error set.
    TiffInputCL absent((folder / "absent.tif").c_str());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);
    EXPECT_TRUE(absent.error());
}

TEST(InputSourceTest, ChannelFilesBesideTheFirst) {
    ScratchFolder folder;
    for (int i = 0; i < 8; ++i) {
        // File 1 alone has the opposite photometric meaning, so that the inversion of a single
        // channel can be told apart from its neighbours.
        const uint16_t photometric = i == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
        WriteTiff(folder / ("chart" + std::to_string(i) + ".tif"), {6, 2, photometric, 8, 1});
    }
    const std::string first = (folder / "chart0.tif").string();
    // The name of the first file stands for the whole set: the 0 in chart0 is replaced by the
    // channel number, up to chart7 for eight channels.
    TiffNCmykCL eight(first.c_str(), 8);
    ASSERT_FALSE(eight.error());
    EXPECT_EQ(eight.inputType(), kInputEightChannel);
    Bytes line(6 * 8);
    ASSERT_TRUE(eight.ReadLine(line.data()));
    const uint8_t value = PatternByte(0, 1);  // pixel 1 of row 0
    // The line is interleaved with 8 bytes per pixel, so index 8 + k is channel k of pixel 1, read
    // from file k.
    EXPECT_EQ(line[8 + 0], value);
    EXPECT_EQ(line[8 + 1], 255 - value);  // file 1 is black-is-zero and inverted
    EXPECT_EQ(line[8 + 7], value);

    // Six output colours take the first six files; a count without a type is refused, as
    // is a set with a file missing or a name without "0".
    EXPECT_FALSE(TiffNCmykCL(first.c_str(), 6).error());
    EXPECT_TRUE(TiffNCmykCL(first.c_str(), 7).error());
    // This has to follow the six-channel check, which needs chart5. From here on, a set of eight
    // is incomplete.
    std::filesystem::remove(folder / "chart5.tif");
    EXPECT_TRUE(TiffNCmykCL(first.c_str(), 8).error());
    WriteTiff(folder / "chart.tif", {6, 2, PHOTOMETRIC_MINISWHITE, 8, 1});
    EXPECT_TRUE(TiffNCmykCL((folder / "chart.tif").c_str(), 4).error());
    // Only the file name is numbered, never a folder above it.
    for (int i = 0; i < 4; ++i) {
        // All four folders hold a valid chart.tif, so numbering the folder name would find a
        // complete set of four. The refusal below can therefore come only from leaving folder
        // names alone.
        std::filesystem::create_directory(folder / ("set" + std::to_string(i)));
        WriteTiff(folder / ("set" + std::to_string(i)) / "chart.tif", {6, 2, PHOTOMETRIC_MINISWHITE, 8, 1});
    }
    EXPECT_TRUE(TiffNCmykCL((folder / "set0" / "chart.tif").c_str(), 4).error());
}

TEST(InputSourceTest, MakeInputSourceByKind) {
    ScratchFolder folder;
    WriteTiff(folder / "chart.tif", {5, 3});
    struct Case {
        int kind;
        std::vector<std::string> names;
        bool ok;
        int type;
        const char* message;
    };
    // A constant lists its colour values first and then width and height. Five names make three
    // values, hence RGB; seven values are taken as eight-channel, and five are refused. In the
    // pattern row the bad size is reported although the file is absent too.
    const Case cases[] = {
        {kInputTiff, {(folder / "chart.tif").string()}, true, kInputRgb, ""},
        {kInputTiff, {(folder / "absent.tif").string()}, false, 0, "given wrongly"},
        {kInputConstant, {"10", "20", "30", "7", "2"}, true, kInputRgb, ""},
        {kInputConstant, {"1", "2", "3", "4", "5", "6", "7", "7", "2"}, true, kInputEightChannel, ""},
        {kInputConstant, {"1", "2", "3", "4", "5", "4", "2"}, false, 0, "given wrongly"},
        {kInputConstant,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "4", "2"},
         false,
         0,
         "too large"},
        {kInputConstant, {"300", "0", "0", "4", "2"}, false, 0, "outside -255 to 255"},
        {kInputConstant, {"1", "2", "3", "-4", "2"}, false, 0, "0 or less"},
        {kInputPattern, {(folder / "absent.pat").string(), "-1", "4"}, false, 0, "0 or less"},
        {kInputNone, {}, false, 0, "internal error"},
    };
    for (const Case& c : cases) {
        // The last row has no names, and indexing an empty vector would be undefined.
        SCOPED_TRACE(c.names.empty() ? "none" : c.names[0]);
        ParaSetCL para;
        para.inputKind = c.kind;
        para.inputNames = c.names;
        // A new chain for each row keeps the source of an accepted row from being seen by the
        // next.
        InputChainCL chain;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(make_input_source(para, chain, 8), c.ok);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // The type is compared for accepted rows alone; a refused row carries 0 as a filler.
        if (c.ok) {
            EXPECT_EQ(chain.source()->inputType(), c.type);
        }
    }
}

TEST(InputSourceTest, ConstantColourLimitedOnce) {
    // CMYK constant with output type 1 and input_cmyk 1: the limit runs once on the values
    // and is not added to the pipeline.
    ParaSetCL para;
    para.inputKind = kInputConstant;
    // Four ink values, then 3 pixels by 1 line. Black alone is set, at 200.
    para.inputNames = {"0", "0", "0", "200", "3", "1"};
    para.inputCmyk = 1;
    PageRecord page;
    page.outputType = 1;
    page.outputBits = 1;
    page.htType = 1;
    ColorRecord color;
    InputChainCL chain;
    ASSERT_TRUE(make_input_source(para, chain, 4));
    ASSERT_EQ(make_input_chain(chain, para, page, color), 0);
    // A TIFF source with the same output type and input_cmyk does get an InkLimitCL, as the
    // decision table shows. Here the pipeline must stay empty, or the colour would be limited a
    // second time.
    EXPECT_EQ(chain.converterCount(), 0u);
    ASSERT_TRUE(chain.AllocBuffer());
    ASSERT_TRUE(chain.NextLine());
    // Black 200 becomes 209 on the density curve, the value the single limiter also gives for it.
    // Without the limit the bytes would still be 200.
    EXPECT_EQ(Bytes(chain.buffer(), chain.buffer() + 8), (Bytes{0, 0, 0, 209, 0, 0, 0, 209}));
}

TEST(InkLimitChoiceTest, VariableDotPairFromResourceZero) {
    // The two rows differ in halftone name and in the final pair, so 999 999 would show that the
    // wrong row was taken. The names used in the rows are listed after the end mark, where ht1 is
    // entry 1 and matches htType 1.
    const std::string resource =
        "//1 colour tables\r\nrow\r\n"
        "//3 ink limits\r\n"
        "// name media h v mode cm bits ...\r\n"
        "r x ht0 med0 1440 720 mode0 0 2 a b c d e f g h i 999 999\r\n"
        "r x ht1 med0 1440 720 mode0 0 2 a b c d e f g h i 400 150\r\n"
        "/end\r\n"
        "ht0 ht1\r\nmed0 med1\r\nmode0\r\n";
    PageRecord page;
    page.htType = 1;
    page.hRes = 1440;
    page.vRes = 720;
    // Has to equal the bits column of the rows, just as hRes and vRes have to equal the resolution
    // columns.
    page.outputBits = 2;
    ColorRecord color;
    std::pair<int, int> pair;
    ASSERT_TRUE(FindInkLimitPair(resource, page, color, &pair));
    EXPECT_EQ(pair, std::make_pair(400, 150));
    // No row has 1440 by 1440, so the search reports failure instead of settling for a near match.
    page.vRes = 1440;
    EXPECT_FALSE(FindInkLimitPair(resource, page, color, &pair));

    // Through make_ink_limit: the resource is read from the resource folder.
    ScratchFolder folder;
    WriteFile(folder / "zavoc000.hrc", resource);
    ParaSetCL para;
    // The folder is given with its closing slash, as in the second setting below.
    para.rcDir = folder.path().string() + "/";
    para.inputCmyk = 1;
    // Puts back the resolution that the failed search above had changed; otherwise no row would
    // match.
    page.vRes = 720;
    page.outputType = 1;
    InputChainCL chain;
    chain.SetSource(std::make_unique<FakeSource>(kInputCmyk, 4, 2, 1));
    std::pair<int, int> used;
    ASSERT_TRUE(make_ink_limit(page, para, chain, color, &used));
    EXPECT_EQ(used, std::make_pair(400, 150));
    // On success the limiter is appended to the chain, and the pair it uses is handed back through
    // the last argument.
    EXPECT_EQ(chain.converterCount(), 1u);

    // The folder does not exist, so the resource cannot be read. The call must fail with a message
    // rather than go on with a default pair.
    para.rcDir = (folder / "none").string() + "/";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(make_ink_limit(page, para, chain, color, &used));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("resource 000 error"), std::string::npos);
}

}  // namespace
}  // namespace front_test
