/*
 * Checks how CSerialCache reads, changes and saves the file that pairs printer names with serial
 * numbers. Tests build fixed-size records by hand, put them in the file or store them through the
 * cache, then compare the cache's answers or the raw bytes of the file. Loading fills the cache
 * from the file, and saving merges what the instance has stored into the records the file holds at
 * that moment. The later tests rest on that merge: a cache that never loaded, or loaded before
 * another instance saved, must still keep the other records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_processes.h"
#include "models/serial_info.h"
#include "platform/atomic_file.h"
#include "temp_machine_root.h"

namespace models {
namespace {

// The fixture's root_ stands in for the machine's root, so SerialInfoPath() leads into it and
// tests may write the file freely.
class SerialCacheTest : public platform::test_support::TempMachineRootTest {
protected:
    std::string ReadFile() const {
        std::ifstream in(SerialInfoPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder must exist first, because an ofstream creates no directories. The temporary
    // stream closes at the end of its statement, so the bytes are in the file when this returns.
    void WriteFile(const std::string& bytes) const {
        std::filesystem::create_directories(DataFolder());
        std::ofstream(SerialInfoPath(), std::ios::binary) << bytes;
    }
    // Builds the record layout: the serial at byte 0 in 11 bytes, the printer name at byte 11 in
    // the other 221. Each replace swaps as many bytes as it inserts, so the size stays
    // kSerialInfoSize as long as the texts fit, and unused bytes stay zero.
    static std::string Record(const std::string& serial, const std::string& printer) {
        std::string bytes(kSerialInfoSize, '\0');
        bytes.replace(0, serial.size(), serial);
        bytes.replace(11, printer.size(), printer);
        return bytes;
    }
};

TEST_F(SerialCacheTest, DataFolderLiesUnderCommonAppData) {
    EXPECT_EQ(SerialInfoPath(), root_ / "ProgramData" / "ORVEX" / "ORVEX Tresselon" / "SerialInfo.dat");
}

// A started record counts as a whole one: 232 + 68 = 300 bytes give two records, and so do 232 + 5
// = 237. In the latter the cut comes before byte 11, so the name is empty.
TEST_F(SerialCacheTest, ReadsWholeAndShortRecords) {
    const std::string first = Record("1234567890", "Queue A");
    const std::string second = Record("55", "Queue B");
    const struct {
        std::string bytes;
        size_t records;
        std::string secondName;
    } cases[] = {
        {first + second, 2, "Queue B"},
        {first + second.substr(0, 68), 2, "Queue B"},  // the second zero-filled after 68 bytes
        {first + second.substr(0, 5), 2, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        WriteFile(c.bytes);
        CSerialCache cache;
        cache.LoadSerialInfo();
        ASSERT_EQ(cache.serials().size(), c.records) << c.bytes.size();
        // The empty file gives no records to index.
        if (c.records < 2) continue;
        EXPECT_STREQ(cache.serials()[0].serial, "1234567890");
        EXPECT_STREQ(cache.serials()[1].printerName, c.secondName.c_str());
    }
}

TEST_F(SerialCacheTest, TextsWithoutTheirZeroAreTerminatedInsideTheirField) {
    // Every byte set: no field of the file ends in a zero.
    WriteFile(std::string(kSerialInfoSize, 'A'));
    CSerialCache cache;
    cache.LoadSerialInfo();
    ASSERT_EQ(cache.serials().size(), 1u);
    EXPECT_EQ(std::string(cache.serials()[0].serial), std::string(10, 'A'));
    EXPECT_EQ(std::string(cache.serials()[0].printerName), std::string(220, 'A'));
    // The lookup in small letters also shows that names match without regard to case at the full
    // 220 characters.
    EXPECT_EQ(cache.GetSerialByPrinter(std::string(220, 'a').c_str()), std::string(10, 'A'));
}

// The cache holds an unsaved entry and no file was written, so a load that cleared the cache
// before opening the file would fail here.
TEST_F(SerialCacheTest, MissingFileLeavesTheCacheAsItIs) {
    CSerialCache cache;
    ASSERT_EQ(cache.StorePrinterSerial("Queue", "1"), kTrue);
    cache.LoadSerialInfo();
    EXPECT_EQ(cache.serials().size(), 1u);
}

TEST_F(SerialCacheTest, StoreReplacesByNameWithoutRegardToCase) {
    CSerialCache cache;
    ASSERT_EQ(cache.StorePrinterSerial("Queue A", "1111111111"), kTrue);
    ASSERT_EQ(cache.StorePrinterSerial("Queue B", "22"), kTrue);
    ASSERT_EQ(cache.StorePrinterSerial("QUEUE a", "3"), kTrue);
    ASSERT_EQ(cache.serials().size(), 2u);
    EXPECT_STREQ(cache.serials()[0].printerName, "Queue A");  // the stored name stays
    EXPECT_EQ(cache.GetSerialByPrinter("queue a"), "3");
    // The old serial's tail is cleared, not left behind the new zero.
    EXPECT_EQ(std::string(cache.serials()[0].serial, sizeof cache.serials()[0].serial),
              std::string("3") + std::string(10, '\0'));
    EXPECT_EQ(cache.GetSerialByPrinter("Queue C"), "");
}

// The fields hold 11 and 221 bytes with their zero, so 10 and 220 characters are the longest that
// fit. A text one longer is refused whole, not cut, and adds no entry.
TEST_F(SerialCacheTest, TextsThatDoNotFitAreRefused) {
    CSerialCache cache;
    EXPECT_EQ(cache.StorePrinterSerial("Queue", std::string(11, '9').c_str()), kFalse);
    EXPECT_EQ(cache.StorePrinterSerial(std::string(221, 'q').c_str(), "1"), kFalse);
    EXPECT_TRUE(cache.serials().empty());
    EXPECT_EQ(cache.StorePrinterSerial(std::string(220, 'q').c_str(), std::string(10, '9').c_str()), kTrue);
}

TEST_F(SerialCacheTest, SaveWritesRecordsInCacheOrder) {
    CSerialCache cache;
    cache.StorePrinterSerial("Queue A", "1234567890");
    cache.StorePrinterSerial("Queue B", "55");
    ASSERT_EQ(cache.SaveSerialInfo(), kTrue);
    EXPECT_EQ(ReadFile(), Record("1234567890", "Queue A") + Record("55", "Queue B"));

    CSerialCache again;
    again.LoadSerialInfo();
    EXPECT_EQ(again.GetSerialByPrinter("Queue B"), "55");
}

// The write time is compared as well as the bytes, since rewriting the same content would pass the
// first check alone.
TEST_F(SerialCacheTest, SavingAnEmptyCacheLeavesTheFileUntouched) {
    WriteFile("odd bytes");
    const auto before = std::filesystem::last_write_time(SerialInfoPath());
    CSerialCache cache;
    cache.SaveSerialInfo();
    EXPECT_EQ(ReadFile(), "odd bytes");
    EXPECT_EQ(std::filesystem::last_write_time(SerialInfoPath()), before);
}

// The merged file needs two records, 2 x 232 = 464 bytes, which is over the limit of 300. The
// failed save must leave the new entry in the cache, because the second save, without the limit,
// still has to write it.
TEST_F(SerialCacheTest, FailedSaveIsReportedAndKeepsThePreviousFile) {
    WriteFile(Record("1", "Old"));
    CSerialCache cache;
    cache.StorePrinterSerial("New", "2");
    // The disk takes no more than 300 bytes per file: the new file cannot be written.
    EXPECT_EQ(platform::test_support::RunWithFileSizeLimit(300, [&cache] { return cache.SaveSerialInfo(); }),
              kFalse);
    EXPECT_EQ(ReadFile(), Record("1", "Old"));
    EXPECT_EQ(cache.SaveSerialInfo(), kTrue);
    EXPECT_EQ(ReadFile(), Record("1", "Old") + Record("2", "New"));
}

TEST_F(SerialCacheTest, SaveKeepsWhatAnotherInstanceSavedMeanwhile) {
    WriteFile(Record("1", "Shared") + Record("5", "Queue A"));
    CSerialCache first, second;
    first.LoadSerialInfo();
    second.LoadSerialInfo();
    // Differs from the file's name in case, so it updates that record, which keeps its place and
    // its spelling "Shared".
    first.StorePrinterSerial("shared", "2");
    first.StorePrinterSerial("Queue B", "3");
    ASSERT_EQ(first.SaveSerialInfo(), kTrue);
    second.StorePrinterSerial("Queue C", "4");
    ASSERT_EQ(second.SaveSerialInfo(), kTrue);
    // The second instance's own "Shared" is older than the file's and stays unsaved.
    EXPECT_EQ(ReadFile(), Record("2", "Shared") + Record("5", "Queue A") + Record("3", "Queue B") +
                              Record("4", "Queue C"));
}

// Two instances storing serial numbers and saving at once, many times over: every
// read finds whole records, none is ever lost, and all are in the file at the end.
TEST_F(SerialCacheTest, TwoInstancesSavingAtOnceLoseNothing) {
    WriteFile(Record("0", "Shared"));
    constexpr int kSaves = 60;
    const auto save = [](int writer) {
        CSerialCache cache;
        cache.LoadSerialInfo();
        for (int i = 0; i < kSaves; ++i) {
            const std::string name = "Queue " + std::to_string(writer) + "-" + std::to_string(i);
            cache.StorePrinterSerial(name.c_str(), std::to_string(i).c_str());
            // Only writer 0 changes the shared record, so its last value is known: 59. Writer 1
            // may hold an older one from its load and must not write it back.
            if (writer == 0) cache.StorePrinterSerial("Shared", std::to_string(i).c_str());
            if (cache.SaveSerialInfo() != kTrue) return 1;
        }
        return 0;
    };
    int torn = 0, lost = 0;
    size_t records = 0;
    // Counts a read as torn if it fails or its size is no multiple of the record size. The file is
    // seeded before the writers start, so a missing file counts too. A read is lost when it has
    // fewer records than the highest count seen so far: 1, 5, 4 adds one.
    const auto watch = [&] {
        std::vector<uint8_t> bytes;
        if (platform::ReadWholeFile(SerialInfoPath(), bytes) != 0 || bytes.size() % kSerialInfoSize != 0) {
            ++torn;
            return;
        }
        const size_t now = bytes.size() / kSerialInfoSize;
        lost += now < records;
        records = std::max(records, now);
    };
    ASSERT_TRUE(platform::test_support::RunWriterProcesses(2, save, watch));
    // One more look after the writers have ended, so the final file is checked too.
    watch();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lost, 0);
    CSerialCache result;
    result.LoadSerialInfo();
    // The seeded record plus 60 names from each writer: 121.
    ASSERT_EQ(result.serials().size(), 1u + 2 * kSaves);
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kSaves; ++i) {
            const std::string name = "Queue " + std::to_string(writer) + "-" + std::to_string(i);
            EXPECT_EQ(result.GetSerialByPrinter(name.c_str()), std::to_string(i)) << name;
        }
    }
    EXPECT_EQ(result.GetSerialByPrinter("Shared"), std::to_string(kSaves - 1));
}

}  // namespace
}  // namespace models
