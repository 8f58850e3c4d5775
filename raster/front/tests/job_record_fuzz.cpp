#include "job_record_fuzz.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "common/prnfile_info.h"
#include "front_test_support.h"
#include "htsv.h"
#include "plugin/result_codes.h"
#include "prn_size.h"

namespace {

// Free bytes the scratch volume reports: a record whose print file would take
// more is refused before anything is written, which keeps every run small.
constexpr uint64_t kScratchFreeBytes = 4 << 20;

class JobSandbox {
public:
    JobSandbox() {
        SetFreeSpaceQueryForTesting([](const std::string&) { return kScratchFreeBytes; });
    }
    ~JobSandbox() { SetFreeSpaceQueryForTesting(nullptr); }

    // Fresh contents: the chart (the given bytes or the built-in one) and an
    // empty calibration file.
    void Prepare(const uint8_t* chart, size_t size) {
        Clear();
        if (size > 0) {
            std::ofstream(folder_ / "chart.tif", std::ios::binary)
                .write(reinterpret_cast<const char*>(chart), static_cast<std::streamsize>(size));
        } else {
            front_test::WriteChart(folder_ / "chart.tif",
                                   {.width = 8, .length = 4, .xResolution = 180, .yResolution = 180});
        }
        std::ofstream(folder_ / "cal.clb", std::ios::binary);
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    void Clear() {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    front_test::ScratchFolder folder_;
};

JobSandbox& Sandbox() {
    static JobSandbox sandbox;
    return sandbox;
}

// A text field names a file of the scratch folder when it holds no separator
// before its terminator (or its end, for a field without one).
template <size_t N>
bool StaysInFolder(const char (&field)[N]) {
    const size_t length = strnlen(field, N);
    return std::memchr(field, '/', length) == nullptr;
}

// Runs in the scratch folder and returns to the current one on every path.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

}  // namespace

int RunJobRecordInput(const uint8_t* data, size_t size) {
    // The record on the heap at its exact size, so a read past it is caught.
    auto record = std::make_unique<PRNFILE_INFO>();
    std::memset(record.get(), 0, sizeof(PRNFILE_INFO));
    std::memcpy(record.get(), data, std::min(size, sizeof(PRNFILE_INFO)));
    if (!StaysInFolder(record->inputPath) || !StaysInFolder(record->prnFilePath) ||
        !StaysInFolder(record->calibPath)) {
        return 0;
    }

    JobSandbox& sandbox = Sandbox();
    if (size > sizeof(PRNFILE_INFO)) {
        sandbox.Prepare(data + sizeof(PRNFILE_INFO), size - sizeof(PRNFILE_INFO));
    } else {
        sandbox.Prepare(nullptr, 0);
    }
    const std::set<std::string> before = sandbox.Names();
    int result = 0;
    {
        InFolder inFolder(sandbox.path());
        result = MakePrnFileIn(record.get(), HALFTONE_A1_FOLDER, "HalftoneA1.so");
    }
    // A failed job leaves nothing behind that was not there before it.
    if (result != kRasterOk && result != kRasterPrintedUncalibrated) {
        for (const std::string& name : sandbox.Names()) {
            if (before.count(name) == 0) std::abort();
        }
    }
    sandbox.Clear();
    return result;
}

int FuzzJobRecord(const uint8_t* data, size_t size) {
    RunJobRecordInput(data, size);
    return 0;
}
