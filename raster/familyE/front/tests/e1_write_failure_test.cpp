// A HalftoneE1 job whose print-file writes start failing at one step of the job: the job ends with a
// write error, no print file nor temporary remains, and the library job is freed (the leak check of
// the sanitizer run covers the last).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "familyE/front/create_prn_brnt.h"
#include "familyE/front/profile_e.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyE {
namespace {

// The writing steps of a job, in the order the job reaches them.
enum Step { kHeader, kPrinterSetup, kRows, kLastPasses, kPageEnd, kJobEnd, kStepCount, kNoStep = kStepCount };

constexpr const char* kStepNames[] = {"header",      "printer set-up", "rows",
                                      "last passes", "page end",       "job end"};

// The writer of HalftoneE1 with its writes counted by step; from a chosen write of a chosen step on,
// every write comes short. The driver makes the writer through a plain factory, so the plan and what
// happened live in statics the test sets and reads.
class FailingWriter : public CCreatePrnBrnt {
public:
    using CCreatePrnBrnt::CCreatePrnBrnt;

    static inline Step failStep = kNoStep;
    static inline int64_t failFromWrite = 0;  // the step's writes before this one are taken
    static inline bool failOnce = false;      // only that one write comes short; later ones are taken
    static inline std::array<int64_t, kStepCount> writes{};
    static inline Step firstRefused = kNoStep;

    static void Plan(Step step, int64_t fromWrite, bool once = false) {
        failStep = step;
        failFromWrite = fromWrite;
        failOnce = once;
        writes.fill(0);
        firstRefused = kNoStep;
    }

    int StartRaster(const HalftoneParam* param, const joblayer::PrintModeRow* mode, float widthInches,
                    float lengthInches) override {
        step_ = kPrinterSetup;
        return CCreatePrnBrnt::StartRaster(param, mode, widthInches, lengthInches);
    }
    int WriteLine(const uint8_t* data, size_t count) override {
        step_ = kRows;
        return CCreatePrnBrnt::WriteLine(data, count);
    }
    int EndRaster() override {
        step_ = kLastPasses;
        return CCreatePrnBrnt::EndRaster();
    }

protected:
    void WritePreamble() override {
        step_ = kHeader;
        CCreatePrnBrnt::WritePreamble();
    }
    void WritePageEnd() override {
        step_ = kPageEnd;
        CCreatePrnBrnt::WritePageEnd();
    }
    void WriteJobEnd() override {
        step_ = kJobEnd;
        CCreatePrnBrnt::WriteJobEnd();
    }
    size_t PutBytes(const void* data, size_t count) override {
        if (step_ == kNoStep) return CCreatePrnBrnt::PutBytes(data, count);
        if (step_ == failStep && writes[step_] == failFromWrite) failing_ = true;
        ++writes[step_];
        if (!failing_) return CCreatePrnBrnt::PutBytes(data, count);
        failing_ = !failOnce;
        if (firstRefused == kNoStep) firstRefused = step_;
        return CCreatePrnBrnt::PutBytes(data, count / 2);
    }

private:
    Step step_ = kNoStep;
    bool failing_ = false;
};

class E1WriteFailure : public ::testing::Test {
protected:
    void SetUp() override {
        // Every ink graded across and down, taller than the line ring of the 1440 x 720 weave (717 rows)
        // so that passes leave the library while rows arrive.
        joblayer_test::InkChart chart{.width = 64, .height = kChartRows};
        chart.pixel = [](uint32_t x, uint32_t y, int c) {
            return joblayer_test::InkByte(
                c, static_cast<uint8_t>((x * 4 + y + 16 * static_cast<uint32_t>(c)) & 0xFF));
        };
        joblayer_test::WriteInkChart(chartPath, chart);
        profile.makeWriter =
            [](const PRNFILE_INFO* info,
               const std::filesystem::path& nozzlePattern) -> std::unique_ptr<joblayer::CCreatePrn> {
            return std::make_unique<FailingWriter>(info, nozzlePattern.parent_path());
        };
    }
    void TearDown() override { FailingWriter::Plan(kNoStep, 0); }
    PRNFILE_INFO Job(uint32_t flags) const {
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, 1440, 720);
        info.mediaId = 11;
        info.expand = 1;
        info.flags = flags;
        return info;
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr uint32_t kChartRows = 1024;
    joblayer::JobProfile profile = kHalftoneE1Profile;
    platform::test_support::TempFolder folder;
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "chart.prn";
};

TEST_F(E1WriteFailure, ShortWriteFailsTheJobAndLeavesNoFile) {
    for (const uint32_t flags : {0u, kPrnFlagNozzlePattern}) {
        // A job whose writes are all taken is whole; its writes by step place the failures below.
        FailingWriter::Plan(kNoStep, 0);
        ASSERT_EQ(joblayer::MakePrnFileIn(Job(flags), E1_RESOURCES, profile), kRasterOk) << flags;
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"chart.prn", "chart.tif"}));
        std::filesystem::remove(prnPath);
        const auto clean = FailingWriter::writes;
        for (int step = 0; step < kStepCount; ++step) ASSERT_GT(clean[step], 0) << kStepNames[step];
        ASSERT_GT(clean[kLastPasses], 1);

        struct Case {
            Step step;
            int64_t fromWrite;
        };
        const Case cases[] = {
            {kHeader, 0},
            {kPrinterSetup, 0},
            {kRows, clean[kRows] / 2},  // a band in the middle of the page
            {kLastPasses, 0},
            {kLastPasses, clean[kLastPasses] - 1},  // the very last write of the raster
            {kPageEnd, 0},
            {kJobEnd, 0},
        };
        for (const Case& c : cases)
            for (const bool once : {false, true}) {
                const std::string what = std::string(kStepNames[c.step]) +
                                         (once ? " write " : " from write ") + std::to_string(c.fromWrite) +
                                         " flags " + std::to_string(flags);
                FailingWriter::Plan(c.step, c.fromWrite, once);
                EXPECT_EQ(joblayer::MakePrnFileIn(Job(flags), E1_RESOURCES, profile), kRasterWriteError)
                    << what;
                EXPECT_EQ(FailingWriter::firstRefused, c.step) << what;
                EXPECT_EQ(FolderEntries(), std::vector<std::string>{"chart.tif"}) << what;
            }
    }
}

}  // namespace
}  // namespace familyE
