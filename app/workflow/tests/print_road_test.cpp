// The print road: the job record, the raw-job transfer and the print run with its
// service-mode pauses and temporary files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "common/calib_file.h"
#include "common/strings.h"
#include "platform/machine_root.h"
#include "platform/registry.h"
#include "plugin/result_codes.h"
#include "print_test_support.h"
#include "road_test_support.h"
#include "scoped_env.h"
#include "workflow/print/user_temp_folder.h"

namespace workflow::test {
namespace {

using platform::test_support::ScopedEnv;

// Runs the print road with its surroundings replaced: the chart maker and the rasterizer are
// lambdas, and the spooler, host, progress box and message boxes are recording objects. Data
// passes through files in the temporary folder: the chart lambda writes the chart image, the
// rasterizer lambda writes the print file, and SpoolPrintFile sends that file to the spooler. The
// steps add their names to the shared log_, so a test can compare the order of a whole run.
// SpoolTest starts later in the road, with a print file already in place.
class PrintRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TMPDIR already points at this folder, so it has to exist before a test asks for the
        // user's temporary folder.
        std::filesystem::create_directories(root_.path() / "tmp");
        models_.emplace(SHIPPED_RESOURCES_DIR, [](int32_t id) { return "T" + std::to_string(id); });
        ASSERT_EQ(models_->LoadModelTable(), kTrue);
        model_ = models_->GetModelIndex(kShippedModel);
        // Giving all media the same source mask keeps the tests independent of the masks in the
        // shipped table.
        for (models::MEDIA_INFO& media : models_->Model(model_).media) media.paperSourceMask = 1;

        host_.log = &log_;
        // The spooler gets the progress box so that a test can have Cancel pressed after a chosen
        // write.
        spooler_.progress = &progress_;
        context_.chart.models = &*models_;
        context_.chart.model = model_;
        context_.chart.programFolder = root_.path() / "program";
        context_.chart.ui = &ui_;
        context_.title = "ORVEX Tresselon";
        context_.currentPrinter = "Lumino Queue";
        context_.currentDriver = kShippedModel;
        context_.host = &host_;
        context_.progress = &progress_;
        context_.spooler = &spooler_;
        // The temporary folder is read when the lambda runs, because the fixture does not set it
        // and it is not known yet here. top and left may be null: OnMakeAllCharts passes null for
        // both.
        context_.makeChartImage = [this](const MeasureContext&, const LIST_DATA& entry, const std::string&,
                                         CalibDateTime*, int32_t* top, int32_t* left) {
            log_.push_back("chart " + std::to_string(entry.info.calibIndexId));
            WriteBytes(context_.tempFolder + kTempChartName, {1, 2, 3});
            if (top != nullptr) *top = 3;
            if (left != nullptr) *left = 5;
            return kTrue;
        };
        // Keeps the library path for a later check and writes the print file where the job record
        // says, so a wrong path in the record leaves the transfer without its file. The value 0
        // means success; the failure tests return other codes.
        context_.runRasterizer = [this](const std::filesystem::path& library, PRNFILE_INFO& record) {
            log_.push_back("prn");
            library_ = library;
            WriteBytes(record.prnFilePath, printFile_);
            return std::optional<int32_t>(0);
        };
        // Hands the run the list of indexes to print. Tests that leave indexIds_ empty still get
        // one chart, as the uncalibrated-chart test shows by expecting exactly one print file.
        context_.fillEntry = [this](LIST_DATA&, std::vector<int32_t>& ids) { ids = indexIds_; };
        context_.manage = &manage_;
        context_.entries = &entries_;

        auto entry = std::make_unique<LIST_DATA>();
        // Clears the whole entry, so dirty, the dates and the path start at zero and a later
        // change to them comes from the road.
        std::memset(entry.get(), 0, sizeof *entry);
        entry->info.calibIndexId = 1521;
        StrCpyS(entry->info.driverName, sizeof entry->info.driverName, kShippedModel);
        entries_.push_back(std::move(entry));
    }

    // Returns a reference into the loaded table, so a test can change an index in place. An
    // unknown id throws, which fails the test at the mistake itself.
    models::CALIB_INDEX& Index(int32_t id) {
        for (models::CALIB_INDEX& index : models_->Model(model_).calibIndexes)
            if (index.id == id) return index;
        throw std::runtime_error("no such index");
    }

    // Sets the registry value, or deletes it when no value is given, to test the case where it is
    // absent. The result of the deletion is ignored because the value may not exist yet. A failing
    // ASSERT leaves this helper but not the calling test.
    static void SetNotDelTemp(std::optional<uint32_t> value) {
        platform::registry::Key key;
        ASSERT_EQ(platform::registry::CreateKey(platform::registry::Root::LocalMachine, kProductKey,
                                                platform::registry::Access::ReadWrite, key),
                  0);
        if (value) {
            key.SetDword(kNotDelTempValue, *value);
        } else {
            key.DeleteValue(kNotDelTempValue);
        }
    }

    // Lists the leftovers in a fixed order, chart, print file, then printer data as "dat", which
    // the expected lists must follow.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const char* name : {kTempChartName, kPrintFileName})
            if (std::filesystem::exists(context_.tempFolder + name)) names.push_back(name);
        if (std::filesystem::exists(context_.tempFolder + kShippedModel + ".dat")) names.push_back("dat");
        return names;
    }

    // The order of the members matters: the two environment settings build their paths from root_,
    // and scopedClock_ refers to clock_. Destruction runs in reverse, so what depends on the
    // folder or the clock goes first.
    TempFolder root_;
    ScopedEnv tmpdir_{"TMPDIR", (root_.path() / "tmp").string()};
    ScopedEnv machineRoot_{"TRESSELON_MACHINE_ROOT", (root_.path() / "machine").string()};
    PauseRecordingClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    // Optional because the table is built in SetUp; the context keeps a pointer to it, so it must
    // not be replaced afterwards without setting that pointer again.
    std::optional<models::CModelTable> models_;
    uint16_t model_ = 0;
    RecordingUi ui_;
    FakeProgress progress_;
    FakeHost host_;
    FakeSpooler spooler_;
    std::vector<std::string> log_;
    std::vector<int32_t> indexIds_;
    std::vector<uint8_t> printFile_ = std::vector<uint8_t>(3000, 0x5A);
    std::filesystem::path library_;
    ManageContext manage_;
    CalibEntries entries_;
    PrintContext context_;
};

// ---- Job record ----

TEST_F(PrintRoadTest, JobRecordFor1440x720CarriesTheTabledBytes) {
    struct Case {
        const char* name;
        bool precision;
        uint16_t mode;
        int16_t rowSelector;
        int16_t nozzleCheck;
        uint32_t flags;
        std::string calibPath;  // "<temp>" stands for the temporary folder
    };
    // The flags add up by bits: 0x01 for the nozzle check, 0x08 for precision, 0x10 for the mode C
    // data file and 0x20 for row selector 1. Precision with a nozzle check is thus 0x09, and mode
    // C with one is 0x11. When precision and mode C meet, precision wins: the record has 0x08
    // without 0x10 and names the entry's own calibration file.
    const Case cases[] = {
        {"normal", false, 0, 0, 1, 0x01, ""},
        {"no nozzle check", false, 0, 0, 0, 0x00, ""},
        {"precision", true, 0, 0, 1, 0x09, "/data/dat00001.clb"},
        {"precision in mode C", true, kOperationModeC, 0, 0, 0x08, "/data/dat00001.clb"},
        {"mode C", false, kOperationModeC, 0, 1, 0x11, "<temp>ORVEX Lumino 7100.dat"},
        {"row selector 1", false, 0, 1, 0, 0x20, ""},
    };
    // The trailing slash is needed, because file names are appended to the folder as plain text.
    context_.tempFolder = "/tmp/tresselon-1/";
    context_.settings.paperSourceId = 1;
    context_.settings.paperCode = 257;
    context_.settings.autoCut = 1;
    // A media key above 0x7FFF must not be sign-extended.
    Index(1521).mediaId = 0x9001;
    // The medium's key is changed together with the index's, so that the two still match. The
    // driver's id for the medium is a separate value and stays 15 in the record.
    for (models::MEDIA_INFO& media : models_->Model(model_).media)
        if (media.mediaId == 15) media.mediaId = 0x9001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context_.chart.precisionCheckMode = c.precision;
        context_.chart.operationMode = c.mode;
        Index(1521).rowSelector = c.rowSelector;
        models_->Model(model_).nozzleCheck = c.nozzleCheck;
        // A copy, so that the path set for this test does not reach the shared entry.
        LIST_DATA entry = *entries_[0];
        StrCpyS(entry.path, sizeof entry.path, "/data/dat00001.clb");

        PRNFILE_INFO record;
        // Filling the record with 0xEE makes a forgotten byte visible: the zeros expected below,
        // after the path's terminator and at the end, would come out as 0xEE.
        std::memset(&record, 0xEE, sizeof record);
        FillJobRecord(context_, entry, 12, 7, record);
        // The fields are checked by byte offset and not by name, so a moved field or changed
        // padding in the structure fails here even if the code still compiles.
        std::vector<uint8_t> bytes(sizeof record);
        std::memcpy(bytes.data(), &record, sizeof record);

        EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[0]), "/tmp/tresselon-1/TempChart.tif");
        EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[1024]), "/tmp/tresselon-1/Chart.prn");
        EXPECT_EQ(U32At(bytes, 2048), 1440u);
        EXPECT_EQ(U32At(bytes, 2052), 720u);
        EXPECT_EQ(U32At(bytes, 2056), 15u);  // the driver's id of the media for the paper source
        EXPECT_EQ(U32At(bytes, 2060), 1u);   // black ink of the index
        EXPECT_EQ(U32At(bytes, 2064), 4u);
        EXPECT_EQ(U32At(bytes, 2068), 1u);
        EXPECT_EQ(U32At(bytes, 2072), 1u);  // the model has an auto cutter
        EXPECT_EQ(U32At(bytes, 2076), 257u);
        // The 12 and 7 passed to FillJobRecord, in that order.
        EXPECT_EQ(U32At(bytes, 2080), 12u);
        EXPECT_EQ(U32At(bytes, 2084), 7u);
        EXPECT_EQ(U32At(bytes, 2088), 0u);
        EXPECT_EQ(U32At(bytes, 2092), c.flags);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2096, bytes.begin() + 2100),
                  (std::vector<uint8_t>{0x20, 0x02, 0x00, 0x00}));
        // Widened through a signed 16-bit type the key would read 0xFFFF9001.
        EXPECT_EQ(U32At(bytes, 2100), 0x9001u);
        std::string calibPath = c.calibPath;
        if (calibPath.starts_with("<temp>")) calibPath.replace(0, 6, context_.tempFolder);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[2104])), calibPath);
        std::vector<uint8_t> product(41, 0);
        std::memcpy(product.data(), "ORVEX Tresselon", 15);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3128, bytes.begin() + 3169), product);
        // Three zero bytes after offset 3169 also fix the size of the record at 3172 bytes.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3169, bytes.end()), std::vector<uint8_t>(3, 0));
        EXPECT_EQ(bytes[2104 + calibPath.size() + 1], 0);  // zeroed before it was filled
    }
}

// ---- Raw-job transfer ----

class SpoolTest : public PrintRoadTest {
protected:
    // The base set-up must run first, because it creates the folder that TMPDIR names, below which
    // UserTempFolder is then asked for one.
    void SetUp() override {
        PrintRoadTest::SetUp();
        context_.tempFolder = UserTempFolder();
        ASSERT_FALSE(context_.tempFolder.empty());
        file_.resize(0x280000);  // 2.5 MiB
        // i * 31 alone repeats after 256 bytes, so a piece sent twice or in the wrong place would
        // look right. The added i >> 16 changes the pattern every 64 KiB: bytes one mebibyte apart
        // differ by 16.
        for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<uint8_t>(i * 31 + (i >> 16));
        WriteBytes(context_.tempFolder + kPrintFileName, file_);
    }
    std::vector<uint8_t> file_;
};

TEST_F(SpoolTest, SendsTheWholeFileInPiecesOfAtMostOneMebibyte) {
    ASSERT_EQ(SpoolPrintFile(context_), kTrue);
    EXPECT_EQ(spooler_.printer, "Lumino Queue");
    EXPECT_EQ(spooler_.documentName, "ORVEX Tresselon");
    // 0x280000 bytes make two full pieces of 0x100000 and a last one of 0x80000.
    EXPECT_EQ(spooler_.writeSizes, (std::vector<size_t>{0x100000, 0x100000, 0x80000}));
    EXPECT_EQ(spooler_.bytes, file_);
    EXPECT_TRUE(spooler_.ended);
    EXPECT_TRUE(spooler_.closed);
    EXPECT_EQ(spooler_.cancelledJob, 0);
    EXPECT_EQ(progress_.events.front(), "text 5003");
}

TEST_F(SpoolTest, PartialWritesAreContinuedFromWhereTheyEnded) {
    spooler_.acceptLimit = 300000;
    ASSERT_EQ(SpoolPrintFile(context_), kTrue);
    EXPECT_EQ(spooler_.bytes, file_);
    EXPECT_EQ(spooler_.writeSizes[0], 0x100000u);
    // After a short write the rest of the same piece is offered before the file is read on:
    // 1048576 bytes first, then 1048576 - 300000 = 748576.
    EXPECT_EQ(spooler_.writeSizes[1], 0x100000u - 300000);
    EXPECT_TRUE(spooler_.ended);
}

TEST_F(SpoolTest, AWriteThatTakesNothingFailsAndTheJobIsDeleted) {
    spooler_.acceptLimit = 300000;
    // The first two writes take 300000 bytes each and the third takes none. Trying again could go
    // on forever, so the transfer gives up at once: three writes, the job cancelled by its id, and
    // the printer closed without ending the document.
    spooler_.zeroAtWrite = 3;
    EXPECT_EQ(SpoolPrintFile(context_), kFalse);
    EXPECT_EQ(spooler_.writeSizes.size(), 3u);
    EXPECT_EQ(spooler_.cancelledJob, 41);
    EXPECT_FALSE(spooler_.ended);
    EXPECT_TRUE(spooler_.closed);
}

TEST_F(SpoolTest, CancelDuringTheTransferDeletesTheJobAndSendsNothingMore) {
    // Cancel comes during the first write, so the road has to look at the progress box before it
    // offers the next piece. As the last event shows, Cancel is switched off again on this way out
    // too.
    spooler_.cancelAfterWrite = 1;
    EXPECT_EQ(SpoolPrintFile(context_), kFalse);
    EXPECT_EQ(spooler_.writeSizes.size(), 1u);
    EXPECT_EQ(spooler_.writesAfterCancel, 0);
    EXPECT_EQ(spooler_.cancelledJob, 41);
    EXPECT_FALSE(spooler_.ended);
    EXPECT_EQ(progress_.events.back(), "cancel off");
}

TEST_F(SpoolTest, MissingFileOrQueueIsReportedWith718) {
    // The two causes are tested apart: first the queue cannot be opened while the file is there,
    // then the file is gone while the queue opens. Both show text 718.
    spooler_.openCode = 1801;
    EXPECT_EQ(SpoolPrintFile(context_), kFalse);
    std::filesystem::remove(context_.tempFolder + kPrintFileName);
    spooler_.openCode = 0;
    EXPECT_EQ(SpoolPrintFile(context_), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"error", 718, 0}, {"error", 718, 0}}));
    EXPECT_TRUE(spooler_.writeSizes.empty());
}

// ---- Print run ----

TEST_F(PrintRoadTest, RunPrintsEachIndexAndAsksReadinessOnlyAfterTheFirstPrintFile) {
    indexIds_ = {1511, 1521, 1531};
    ASSERT_EQ(PrintCharts(context_, 0), kTrue);
    // The printer is asked once, after the first print file exists and before it is sent; the
    // later charts go out without asking.
    EXPECT_EQ(log_, (std::vector<std::string>{"chart 1511", "prn", "ready", "chart 1521", "prn", "chart 1531",
                                              "prn"}));
    EXPECT_EQ(spooler_.bytes.size(), 3 * printFile_.size());
    EXPECT_EQ(library_, root_.path() / "program" / "PlugIns" / "HTSV" / "HalftoneA1.so");
    // The single entry is reused for the three charts and ends with the last index printed.
    EXPECT_EQ(entries_[0]->info.calibIndexId, 1531);
    EXPECT_EQ(entries_[0]->dirty, 1);
    EXPECT_EQ(entries_[0]->info.printDate.year, 2026);
    EXPECT_EQ(progress_.events.front(), "start 5002 cancel");
    EXPECT_EQ(progress_.events.back(), "finish");
    EXPECT_TRUE(clock_.Pauses().empty());
}

// The entries belong to the thread that dispatches messages, whose drying timer walks and changes
// them meanwhile: the worker's stores are made on that thread (the thread sanitizer build sees
// any access from the worker).
TEST_F(PrintRoadTest, TheWorkerStoresEntriesOnTheThreadThatDispatchesMessages) {
    indexIds_ = {1511, 1521, 1531};
    // Changes the entries from the dispatching thread while the worker runs, as the drying timer
    // does, so a store made by the worker itself would be a data race.
    progress_.onDispatch = [&] {
        for (auto& entry : entries_) entry->info.applied = entry->dirty;
    };
    ASSERT_EQ(PrintCharts(context_, 0), kTrue);
    EXPECT_EQ(entries_[0]->info.calibIndexId, 1531);
    EXPECT_EQ(entries_[0]->dirty, 1);
    // The run must not leave its pointer behind, since the object it refers to serves just that
    // run.
    EXPECT_EQ(context_.ownerCalls, nullptr);

    // From here OwnerThreadCalls is tested by itself. This thread creates it and so owns it; a
    // call from the worker waits until the owner runs it in RunPending.
    OwnerThreadCalls calls;
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        calls.Run([&] { ranOn = std::this_thread::get_id(); });
        // The exception has to come out of RunPending on the owner's side. In the worker nothing
        // catches it, and it would end the program.
        calls.Run([] { throw 3; });
        done = true;
    });
    int thrown = 0;
    // The catch sits inside the loop so that polling goes on after the throw until the worker has
    // finished; otherwise join could wait for a worker that is never released.
    while (!done) {
        try {
            calls.RunPending();
        } catch (int code) {
            thrown = code;
        }
    }
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(thrown, 3) << "a call that throws still releases its worker";
    bool inPlace = false;
    // If the owner's call were queued it would wait for itself, as no other thread runs the
    // pending calls.
    calls.Run([&] { inPlace = true; });
    EXPECT_TRUE(inPlace) << "the owner's own call runs at once";
}

// The new entry's file cannot be made: the box names the folder and the cause, and no entry is added.
TEST_F(PrintRoadTest, ANewEntryWhoseFolderCannotBeMadeIsNamedWithTheCause) {
    // Nothing can be made below the data folder while "Data" is a file.
    const std::filesystem::path dataRoot = root_.path() / "data";
    std::filesystem::create_directories(dataRoot);
    WriteBytes(dataRoot / "Data", {1});
    manage_.files.dataFolder = dataRoot;
    manage_.currentSerial = "TS00000001";
    context_.fillEntry = [](LIST_DATA& entry, std::vector<int32_t>& ids) {
        StrCpyS(entry.info.driverName, sizeof entry.info.driverName, kShippedModel);
        ids = {1521};
    };
    // -1 asks for a new entry, where the other tests pass 0 for the existing one.
    EXPECT_EQ(PrintCharts(context_, -1), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"file", kTextFileWriteFailed, ENOTDIR}}));
    ASSERT_EQ(ui_.filePlaces.size(), 1u);
    // rfind with position 0 checks the beginning only; the reported path may go on below "Data".
    EXPECT_EQ(ui_.filePlaces[0].rfind((dataRoot / "Data").string(), 0), 0u) << ui_.filePlaces[0];
    EXPECT_EQ(entries_.size(), 1u);
}

TEST_F(PrintRoadTest, ANotReadyPrinterStopsTheRunAfterTheFirstPrintFile) {
    indexIds_ = {1511, 1521};
    host_.ready = kFalse;
    // The second index is not started and nothing is sent, which shows that the question comes
    // before the transfer.
    EXPECT_EQ(PrintCharts(context_, 0), kFalse);
    EXPECT_EQ(log_, (std::vector<std::string>{"chart 1511", "prn", "ready"}));
    EXPECT_TRUE(spooler_.writeSizes.empty());
}

TEST_F(PrintRoadTest, ServiceModesPauseInsteadOfPrinting) {
    struct Case {
        uint16_t mode;
        std::vector<std::string> log;
        size_t pauses;
    };
    // With two indexes, modes 3, 5 and 6 pause twice per index, in place of making the chart and
    // of sending it. Mode 4 does make the files and pauses once per index in place of sending.
    const Case cases[] = {
        {3, {"ready"}, 4},
        {4, {"chart 1511", "prn", "ready", "chart 1521", "prn"}, 2},
        {5, {"ready"}, 4},
        {6, {"ready"}, 4},
    };
    indexIds_ = {1511, 1521};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        log_.clear();
        // A fresh clock for each mode, so that the pauses of the mode before are not counted.
        PauseRecordingClock clock;
        platform::ScopedClock scoped(clock);
        context_.chart.operationMode = c.mode;
        ASSERT_EQ(PrintCharts(context_, 0), kTrue);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(clock.Pauses(), std::vector<uint32_t>(c.pauses, 5000));
        EXPECT_TRUE(spooler_.writeSizes.empty());
    }
}

TEST_F(PrintRoadTest, NotDelTempOfOneKeepsTheTemporaryFiles) {
    struct Case {
        std::optional<uint32_t> value;
        bool kept;
    };
    // The value is compared with 1 and not taken as true or false: 2 deletes the files just as 0
    // or an absent value does.
    const Case cases[] = {{std::nullopt, false}, {1, true}, {0, false}, {2, false}};
    // Mode C is used because it also writes the printer data, the third temporary file.
    context_.chart.operationMode = kOperationModeC;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(99));
        SetNotDelTemp(c.value);
        ASSERT_EQ(PrintCharts(context_, 0), kTrue);
        const std::vector<std::string> all{kTempChartName, kPrintFileName, "dat"};
        EXPECT_EQ(TempFiles(), c.kept ? all : std::vector<std::string>{});
        // The case with value 1 leaves its files behind; without this they could be taken for
        // those of the next case.
        for (const char* name : {kTempChartName, kPrintFileName}) std::filesystem::remove(context_.tempFolder + name);
        std::filesystem::remove(context_.tempFolder + kShippedModel + ".dat");
    }
}

TEST_F(PrintRoadTest, TemporaryFilesGoAlsoAfterAFailedRun) {
    context_.runRasterizer = [this](const std::filesystem::path&, PRNFILE_INFO& record) {
        // The print file is written before the failure is returned, so there is something for the
        // road to clear away.
        WriteBytes(record.prnFilePath, printFile_);
        return std::optional<int32_t>(-3);
    };
    EXPECT_EQ(PrintCharts(context_, 0), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"plugin", -3, 0}}));
    EXPECT_TRUE(TempFiles().empty());
}

// A rasterizer that printed the chart without the entry's damaged calibration file says so; the road
// tells the operator and goes on with the printed chart.
TEST_F(PrintRoadTest, AChartPrintedUncalibratedIsSentWithAWarning) {
    context_.runRasterizer = [this](const std::filesystem::path&, PRNFILE_INFO& record) {
        log_.push_back("prn");
        WriteBytes(record.prnFilePath, printFile_);
        return std::optional<int32_t>(kRasterPrintedUncalibrated);
    };
    EXPECT_EQ(PrintCharts(context_, 0), kTrue);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"warning", kTextNotCalibFile, 0}}));
    EXPECT_EQ(spooler_.bytes, printFile_);
}

// A rasterizer that refuses the precision chart for want of a required file: when the entry's
// calibration file is damaged the operator learns that, else that the installation misses a file.
TEST_F(PrintRoadTest, ARefusedChartNamesTheDamagedCalibrationFile) {
    const std::string path = (root_.path() / "dat00000.clb").string();
    const int32_t inkCodes[2] = {1, 2};
    const CALIB_LUT_HEADER header = BuildCalibHeader(1, 2, inkCodes);
    CALIB_INFO info{};
    info.version = kCalibVersion;
    info.patchCount = 1;
    const double measured[3] = {50, 0, 0};
    const std::vector<uint16_t> tables(2 * kCalibTableEntries, 0);
    // A complete, valid calibration file with one patch and two inks; the damaged one below is the
    // same file with its last 100 bytes cut off.
    const std::vector<uint8_t> whole = EncodeCalibFile(&header, info, measured, tables.data());
    context_.runRasterizer = [](const std::filesystem::path&, PRNFILE_INFO&) {
        return std::optional<int32_t>(kRasterMissing);
    };
    context_.chart.precisionCheckMode = true;
    StrCpyS(entries_[0]->path, sizeof entries_[0]->path, path.c_str());
    struct Case {
        size_t bytes;
        RecordingUi::Shown shown;
    };
    // The rasterizer returns the same code both times, so the road must read the calibration file
    // itself to tell the two causes apart.
    const Case cases[] = {{whole.size() - 100, {"error", kTextNotCalibFile, 0}},
                          {whole.size(), {"plugin", kRasterMissing, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(c.bytes)));
        ui_.shown.clear();
        EXPECT_EQ(PrintCharts(context_, 0), kFalse);
        EXPECT_EQ(ui_.shown, std::vector<RecordingUi::Shown>{c.shown});
    }
}

TEST_F(PrintRoadTest, MissingRasterizerLibraryShows700) {
    context_.runRasterizer = nullptr;  // the real loader, over a program folder without plug-ins
    EXPECT_EQ(PrintCharts(context_, 0), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"error", 700, 0}}));
}

TEST_F(PrintRoadTest, PrinterDataOfModeCIsTheType32Record) {
    context_.chart.operationMode = kOperationModeC;
    context_.tempFolder = UserTempFolder();
    ASSERT_EQ(SavePrinterData(context_), kTrue);
    std::vector<uint8_t> expected(64);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(ReadBytes(context_.tempFolder + kShippedModel + ".dat"), expected);
    EXPECT_EQ(host_.requestedHeader, 1);
    EXPECT_EQ(host_.channelCloses, 1);

    // No type 32 answer gives printer error 7 and a missing engine gives error 1. They are tested
    // one after the other, so the list below also shows that each failure is reported once.
    host_.type32Answer = 0;
    EXPECT_EQ(SavePrinterData(context_), kFalse);
    host_.engine = false;
    EXPECT_EQ(SavePrinterData(context_), kFalse);
    EXPECT_EQ(host_.printerErrors, (std::vector<int32_t>{7, 1}));
    // Outside mode C the call succeeds although the engine is still missing, so it does not need
    // the printer there.
    context_.chart.operationMode = 0;
    EXPECT_EQ(SavePrinterData(context_), kTrue);
}

TEST_F(PrintRoadTest, MakeAllChartsCoversEveryDeviceAndIndexAndStopsAtTheFirstFailure) {
    models_->Model(model_).devices = {{"Meter A", "MeterA.so", 1, {}}, {"Meter B", "MeterB.so", 1, {}}};
    std::vector<std::string> made;
    // 0 never matches, as made holds at least one name when it is compared; the first pass
    // therefore has no failure.
    int failAt = 0;
    context_.makeChartImage = [&](const MeasureContext&, const LIST_DATA& entry, const std::string& dll,
                                  CalibDateTime* advance, int32_t* top, int32_t* left) {
        EXPECT_EQ(entry.info.state, -1);
        EXPECT_TRUE(advance == nullptr && top == nullptr && left == nullptr);
        made.push_back(dll + " " + entry.info.deviceName + " " + std::to_string(entry.info.calibIndexId));
        return static_cast<int>(made.size()) == failAt ? kFalse : kTrue;
    };
    ASSERT_EQ(OnMakeAllCharts(context_), kTrue);
    const size_t indexCount = models_->GetCalibIndexCount(model_);
    ASSERT_EQ(made.size(), 2 * indexCount);
    // The first and last names show the order of the loops: the devices outside and the indexes
    // inside.
    EXPECT_EQ(made.front(), "MeterA.so Meter A 1511");
    EXPECT_EQ(made.back(), "MeterB.so Meter B 3830");
    EXPECT_EQ(progress_.events, (std::vector<std::string>{"start 5002", "finish"}));

    made.clear();
    failAt = 3;
    EXPECT_EQ(OnMakeAllCharts(context_), kFalse);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(PrintRoadTest, UserTempFolderIsPrivateAndNeverALink) {
    const std::string folder = UserTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(root_.path() / "elsewhere");
    // The trailing slash is cut off because the link itself must take the folder's name. A link
    // there is refused with an empty result even though its target is a usable directory.
    std::filesystem::create_directory_symlink(root_.path() / "elsewhere", folder.substr(0, folder.size() - 1));
    EXPECT_EQ(UserTempFolder(), "");
}

// Two programs of the user on two machine roots write the same names: each has a folder of its own.
TEST_F(PrintRoadTest, EachMachineRootHasItsOwnTempFolder) {
    // The machine root is changed just for the call: machineRoot goes out of scope on return,
    // after the folder name has been worked out.
    const auto folderOf = [&](const char* root) {
        const platform::test_support::ScopedEnv machineRoot(platform::kMachineRootVariable,
                                                            (root_.path() / root).string());
        return UserTempFolder();
    };
    const std::string first = folderOf("first root");
    const std::string second = folderOf("second root");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(folderOf("first root"), first) << "the same root, the same folder";
    std::filesystem::remove_all(first);
    std::filesystem::remove_all(second);
}

// What a killed run left of its chart image and print file goes at the next start; a running
// program's temporaries stay.
TEST_F(PrintRoadTest, StartRemovesTheTemporariesOfKilledRuns) {
    const pid_t gone = fork();
    // The child ends at once to provide the id of a process that is gone. _exit skips the exit
    // handlers copied from the test program, and waitpid below is needed because an unreaped child
    // would still hold its id.
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string folder = UserTempFolder();
    // The process id after the file name decides: the two names with the dead child's id must go,
    // and the one with this program's id must stay. The parts after the id differ on purpose and
    // must not matter.
    const std::string dead = "." + std::string(kPrintFileName) + "." + std::to_string(gone) + ".3.1a2b3c4d.tmp";
    const std::string deadChart = "." + std::string(kTempChartName) + "." + std::to_string(gone) + ".0.5.tmp";
    const std::string live = "." + std::string(kPrintFileName) + "." + std::to_string(getpid()) + ".4.99.tmp";
    for (const std::string& name : {dead, deadChart, live}) WriteBytes(folder + name, {1});
    RemoveStalePrintTemporaries();
    EXPECT_FALSE(std::filesystem::exists(folder + dead));
    EXPECT_FALSE(std::filesystem::exists(folder + deadChart));
    EXPECT_TRUE(std::filesystem::exists(folder + live));
}

}  // namespace
}  // namespace workflow::test
