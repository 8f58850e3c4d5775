// The raw-job transfer against real queues: a machine-root queue on the simulated
// printer's Unix socket and a private CUPS server's queue on its TCP port, both
// served by a running printer-sim daemon.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "devices/printer_sim/printer_sim.h"
#include "job_bytes.h"
#include "platform/spooler.h"
#include "print_test_support.h"
#include "printer_sim_daemon.h"
#include "private_cupsd.h"
#include "road_test_support.h"
#include "scoped_env.h"
#include "temp_machine_root.h"
#include "workflow/print/user_temp_folder.h"
#include "workflow_test_support.h"

namespace workflow::test {
namespace {

using platform::test_support::FreshMachineRoot;
using platform::test_support::PrinterSimDaemon;
using platform::test_support::PrivateCupsd;
using platform::test_support::ScopedEnv;
using printer_sim_test::Append;
using printer_sim_test::Bytes;
using printer_sim_test::Esc;
using printer_sim_test::Le32;

constexpr const char* kTitle = "ORVEX Tresselon";
constexpr const char* kLocalQueue = "Sim Socket";
constexpr const char* kCupsQueue = "SimCups";

// A one-page job of about 2.5 MiB: the small job's set-up, then uncompressed blocks
// of random raster rows, each starting further down, then the small job's end.
Bytes LargeJob() {
    const Bytes small = printer_sim_test::SmallJob("large");
    const Bytes blockStart = {0x1B, 'i', 0x02};
    const auto raster = std::search(small.begin(), small.end(), blockStart.begin(), blockStart.end());
    const auto formFeed = std::find(raster, small.end(), uint8_t{0x0C});
    Bytes job(small.begin(), raster);
    std::mt19937 random(18);
    constexpr int kRowBytes = 90, kRows = 240;
    while (job.size() < 0x280000) {
        Append(job, Esc('$', Le32(72)));
        Append(job, Esc('v', Le32(kRows)));
        Append(job, {0x1B, 'i', 0x02, 0, 1, kRowBytes, 0, kRows, 0});
        for (int i = 0; i < kRowBytes * kRows; ++i) job.push_back(static_cast<uint8_t>(random()));
    }
    job.insert(job.end(), formFeed, small.end());
    return job;
}

// What the printer makes of bytes, with the lines that name the job's number and
// source left out: equal texts mean the printer took the same commands and dots.
std::string PrintedContent(const std::string& log) {
    std::string kept;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        if (line.rfind("job=", 0) != 0 && line.rfind("port=", 0) != 0 && line.rfind("queue=", 0) != 0 &&
            line.rfind("document=", 0) != 0 && line.rfind("sheet=", 0) != 0)
            kept += line;
        start = end;
    }
    return kept;
}

std::string ValueOf(const std::string& log, const std::string& key) {
    const size_t at = log.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    return log.substr(start, log.find('\n', start) - start);
}

// The platform spooler as the print road gets it, recording the pieces and the
// job id. Writes can be made to take at most acceptLimit bytes, and the write
// numbered zeroAtWrite (from 1) to take none.
class RecordingPort : public SpoolerPort {
public:
    int32_t Open(std::string_view name) override { return real_->Open(name); }
    int32_t StartDocRaw(std::string_view name, int32_t& jobId) override {
        const int32_t result = real_->StartDocRaw(name, jobId);
        this->jobId = jobId;
        return result;
    }
    int32_t Write(const void* data, size_t size, size_t& written) override {
        writeSizes.push_back(size);
        written = 0;
        if (writeSizes.size() == zeroAtWrite) return 0;
        const int32_t result = real_->Write(data, std::min(size, acceptLimit), written);
        if (progress != nullptr && writeSizes.size() == cancelAfterWrite) progress->cancelled = true;
        return result;
    }
    int32_t EndDoc() override { return real_->EndDoc(); }
    int32_t CancelJob(int32_t id) override { return real_->CancelJob(id); }
    void Close() override { real_->Close(); }

    size_t acceptLimit = SIZE_MAX;
    size_t zeroAtWrite = 0;
    size_t cancelAfterWrite = 0;
    FakeProgress* progress = nullptr;
    std::vector<size_t> writeSizes;
    int32_t jobId = 0;

private:
    std::unique_ptr<SpoolerPort> real_ = MakePlatformSpooler();
};

// One machine root, one simulated printer and one private CUPS server for the suite.
class PrintQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new FreshMachineRoot;
        sim_ = new PrinterSimDaemon(PRINTER_SIM_PATH);
        if (PrivateCupsd::Available()) cupsd_ = new PrivateCupsd;
        largeJob_ = new Bytes(LargeJob());
    }
    static void TearDownTestSuite() {
        delete largeJob_;
        delete cupsd_;
        delete sim_;
        delete root_;
        cupsd_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(sim_->running());
        ASSERT_EQ(platform::spooler::AddPrinter({kLocalQueue, "ORVEX Sim", sim_->UnixPort()}), 0);
        queues_ = {kLocalQueue};
        if (cupsd_ != nullptr) {
            ASSERT_TRUE(cupsd_->running()) << cupsd_->ErrorLog();
            cupsServer_.emplace("CUPS_SERVER", cupsd_->socket().string());
            ASSERT_EQ(cupsd_->AddQueue(kCupsQueue, sim_->TcpUri(), cupsd_->WritePpd("ORVEX Sim")), 0);
            queues_.push_back(kCupsQueue);
        }
        context_.chart.ui = &ui_;
        context_.title = kTitle;
        context_.host = &host_;
        context_.tempFolder = UserTempFolder();
        ASSERT_FALSE(context_.tempFolder.empty());
    }

    // Sends bytes as the print file through the queue with a fresh progress box.
    Bool16 Spool(const std::string& queue, const Bytes& bytes, RecordingPort& port) {
        WriteBytes(context_.tempFolder + kPrintFileName, bytes);
        progress_ = std::make_unique<FakeProgress>();
        port.progress = progress_.get();
        context_.progress = progress_.get();
        context_.spooler = &port;
        context_.currentPrinter = queue;
        return SpoolPrintFile(context_);
    }

    // The document name the queue's back-end kept for the job.
    static std::string DocumentName(const std::string& queue, int32_t jobId) {
        if (queue == kLocalQueue)
            return ValueOf("\n" + PrinterSimDaemon::Read(platform::spooler::JobFolder() /
                                                         (std::to_string(jobId) + ".job")),
                           "document");
        cups_job_t* jobs = nullptr;
        cupsSetServer(nullptr);
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        std::string title;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == jobId) title = jobs[i].title;
        cupsFreeJobs(count, jobs);
        return title;
    }

    static std::string ExpectedContent(const Bytes& bytes) {
        const FreshFolder folder;
        devices::printer_sim::PrinterSim sim(folder.path);
        uint32_t job = 0;
        EXPECT_EQ(sim.PrintJob({}, bytes.data(), bytes.size(), job), 0);
        return PrintedContent(PrinterSimDaemon::Read(sim.JobLogPath(job)));
    }

    struct FreshFolder {
        TempFolder folder{"tresselon_sim"};
        std::filesystem::path path = folder.path();
    };

    static inline FreshMachineRoot* root_ = nullptr;
    static inline PrinterSimDaemon* sim_ = nullptr;
    static inline PrivateCupsd* cupsd_ = nullptr;
    static inline Bytes* largeJob_ = nullptr;

    platform::test_support::PrivateTempFolder temp_;
    std::optional<ScopedEnv> cupsServer_;
    std::vector<std::string> queues_;
    RecordingUi ui_;
    FakeHost host_;
    std::unique_ptr<FakeProgress> progress_;
    PrintContext context_;
};

TEST_F(PrintQueueTest, PrintFileReachesThePrinterByteForByteInPiecesOfAtMostOneMebibyte) {
    const std::string expected = ExpectedContent(*largeJob_);
    ASSERT_NE(expected.find("error=\n"), std::string::npos) << expected;
    for (const std::string& queue : queues_) {
        for (const size_t acceptLimit : {SIZE_MAX, size_t{300000}}) {
            SCOPED_TRACE(queue + " taking at most " + std::to_string(acceptLimit) + " bytes a write");
            const unsigned before = sim_->JobCount();
            RecordingPort port;
            port.acceptLimit = acceptLimit;
            ASSERT_EQ(Spool(queue, *largeJob_, port), kTrue);
            ASSERT_FALSE(port.writeSizes.empty());
            EXPECT_EQ(*std::max_element(port.writeSizes.begin(), port.writeSizes.end()), 0x100000u);
            if (acceptLimit != SIZE_MAX) {
                EXPECT_EQ(port.writeSizes[1], 0x100000u - acceptLimit);
            }

            const std::string log = sim_->WaitForJobLog(before + 1);
            EXPECT_EQ(PrintedContent(log), expected) << log << "\nprinter's job count: " << sim_->JobCount()
                                                     << "\nserver's log:\n"
                                                     << (cupsd_ != nullptr ? cupsd_->ErrorLog() : "");
            EXPECT_EQ(DocumentName(queue, port.jobId), kTitle);
        }
    }
}

// A zero write and a Cancel both end the transfer with FALSE and delete the job: of
// its bytes nothing reaches the printer afterwards. A CUPS job never starts, a
// machine-root job's connection is cut after what was written; the next job then
// prints as the next one.
TEST_F(PrintQueueTest, ZeroWriteOrCancelDeletesTheJobAndNothingMoreReachesThePrinter) {
    const Bytes next = printer_sim_test::SmallJob("next");
    for (const std::string& queue : queues_) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(queue + (cancel ? " cancelled" : " zero write"));
            const unsigned before = sim_->JobCount();
            RecordingPort port;
            if (cancel) {
                port.cancelAfterWrite = 1;
            } else {
                port.zeroAtWrite = 2;
            }
            EXPECT_EQ(Spool(queue, *largeJob_, port), kFalse);
            EXPECT_EQ(port.writeSizes.size(), cancel ? 1u : 2u);

            RecordingPort nextPort;
            ASSERT_EQ(Spool(queue, next, nextPort), kTrue);
            unsigned nextJob = before + 1;
            if (queue == kLocalQueue) {
                const std::string cut = sim_->WaitForJobLog(before + 1);
                EXPECT_LE(std::stoul(ValueOf(cut, "bytes")), 0x100000u) << cut;
                nextJob = before + 2;
            }
            EXPECT_EQ(ValueOf(sim_->WaitForJobLog(nextJob), "job-name"), "next");
            EXPECT_EQ(sim_->JobCount(), nextJob);
        }
    }
}

}  // namespace
}  // namespace workflow::test
