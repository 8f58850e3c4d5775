/*
 * Drives the band loop of Oxht26 with a fake input, halftone method and output, so that the order
 * and number of lines can be checked. Each input line carries its own number in its bytes; the
 * fake method copies the first byte to its output line, and the output records it. The method
 * table and the fake's counters are process-wide, so the fixture resets the counters before each
 * test and puts the table back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/dispatch.h"
#include "engine/mem.h"
#include "input/input_chain.h"
#include "output/output.h"
#include "oxht.h"

namespace {

// Lines of three-byte pixels whose bytes hold the line number; line `unreadable` cannot be read.
class NumberedLines final : public InSrcCL {
public:
    explicit NumberedLines(int lines, int unreadable = -1) : unreadable_(unreadable) {
        inputType_ = kInputRgb;
        bytesPerPixel_ = 3;
        width_ = 4;
        lines_ = remaining_ = lines;
    }
    bool ReadLine(uint8_t* line) override {
        if (remaining_ == 0 || lines_ - remaining_ == unreadable_) return false;
        // 12 bytes are the four pixels of three bytes set in the constructor.
        std::fill(line, line + 12, static_cast<uint8_t>(lines_ - remaining_));
        --remaining_;
        return true;
    }

private:
    int unreadable_;
};

class RecordingOutput final : public OutputCL {
public:
    // buffer_ is declared before buffers_, so its storage exists when its address is taken here.
    explicit RecordingOutput(size_t bytes) : buffer_(bytes), buffers_{buffer_.data()} {}
    uint8_t** GetBuffer() override { return buffers_; }
    uint8_t** PutLine(uint8_t** buffers) override {
        // The first byte is the line number left by the fake method. Handing the same buffers back
        // lets the loop fill them again.
        lines.push_back(buffers[0][0]);
        return buffers;
    }
    void Close() override { ++closed; }

    std::vector<int> lines;
    int closed = 0;

private:
    std::vector<uint8_t> buffer_;
    uint8_t* buffers_[1];
};

// A halftone method that copies each input line's number into its output line.
struct FakeMethod {
    // The callbacks below capture nothing, so what they record and what they return has to live in
    // statics.
    static inline std::vector<int> counts;
    static inline int32_t status = 0;
    static HalftoneMethodOps Ops() {
        HalftoneMethodOps ops{};
        ops.create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first, void** object) {
            *first = kNoResource;
            *object = &counts;
            return int32_t{0};
        };
        ops.halftone = [](void*, const HalftoneBand& band) {
            counts.push_back(band.lineCount);
            for (int k = 0; k < band.lineCount; ++k) band.output[k][0] = band.input[k][0];
            return status;
        };
        ops.destroy = [](void*) { return int32_t{0}; };
        return ops;
    }
};

class HalftoneLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        saved_ = gHalftoneMethods;
        gHalftoneMethods[1] = FakeMethod::Ops();
        FakeMethod::counts.clear();
        FakeMethod::status = 0;
        para_.rcDir = A1_RESOURCES;
        para_.rcFname = "Ves";
        para_.rcExt = "bin";
        para_.lineBytes = 1;
        // Five lines in bands of two make three band calls, the last with only one real line.
        para_.linesPerCall = 2;
        page_ = {1, 0, 1, 9, 1440, 720, 2, 0, 0, 0, 4, 0};
        color_.mediaKind = 142;
        ASSERT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtOk);
        chain_.SetSource(std::make_unique<NumberedLines>(5));
        ASSERT_TRUE(chain_.AllocBuffer());
    }
    void TearDown() override {
        oxht_.Finish();
        gHalftoneMethods = saved_;
        MemTerm();
    }

    std::array<HalftoneMethodOps, kHalftoneMethodCount> saved_;
    Oxht26 oxht_;
    ParaSetCL para_;
    PageRecord page_;
    ColorRecord color_;
    InputChainCL chain_;
    RecordingOutput output_{64};
};

// Three runs of three bands give the nine calls expected below, yet only five lines per run may
// reach the output: the spare line of the last band must be dropped. The output is closed once,
// after the last run.
TEST_F(HalftoneLoopTest, OddImageWithTwoLineBandsIsWrittenAsOftenAsRepeated) {
    para_.repeatCount = 3;
    ASSERT_EQ(oxht_.Run(&chain_, &output_, para_, nullptr, 0), kOxhtOk);
    const std::vector<int> once = {0, 1, 2, 3, 4};
    std::vector<int> expected;
    for (int run = 0; run < 3; ++run) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(output_.lines, expected);
    // Every band call asks for two lines, also the last one of an odd image.
    EXPECT_EQ(FakeMethod::counts, std::vector<int>(9, 2));
    EXPECT_EQ(output_.closed, 1);
}

TEST_F(HalftoneLoopTest, DummyRunComesFirst) {
    para_.dmmyExec = 1;
    ASSERT_EQ(oxht_.Run(&chain_, &output_, para_, nullptr, 0), kOxhtOk);
    // Ten lines are two passes over the five-line image, so the lines of the dummy run reach the
    // output too.
    EXPECT_EQ(output_.lines.size(), 10u);
}

TEST_F(HalftoneLoopTest, LibraryFailureFailsTheRun) {
    FakeMethod::status = 512;
    EXPECT_EQ(oxht_.Run(&chain_, &output_, para_, nullptr, 0), kOxhtFailed);
    // The status is checked before the band is written, so even the first band leaves no line.
    EXPECT_TRUE(output_.lines.empty());
}

// A line the input cannot give fails the run instead of ending the page early.
TEST_F(HalftoneLoopTest, UnreadableInputLineFailsTheRun) {
    chain_.SetSource(std::make_unique<NumberedLines>(5, 3));
    ASSERT_TRUE(chain_.AllocBuffer());
    para_.repeatCount = 2;
    EXPECT_EQ(oxht_.Run(&chain_, &output_, para_, nullptr, 0), kOxhtReadFailed);
    EXPECT_EQ(output_.lines, (std::vector<int>{0, 1}));  // the first band only, and no second run
    EXPECT_EQ(output_.closed, 1);
}

TEST_F(HalftoneLoopTest, MissingHalftoneResourceFailsTheRun) {
    // SetUp has already finished the colour set-up, so the test relies on Run being the step that
    // calls create and loads the resource it asks for.
    gHalftoneMethods[1].create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first,
                                    void** object) {
        *first = 999;  // no such file
        *object = &FakeMethod::counts;
        return int32_t{0};
    };
    EXPECT_EQ(oxht_.Run(&chain_, &output_, para_, nullptr, 0), kOxhtFailed);
}

}  // namespace
