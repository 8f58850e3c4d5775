// Runs the spooler records' fuzz entry over the committed corpus and a bounded set
// of deterministic mutations of it, and pins what the readers take from the corpus.

#include <gtest/gtest.h>

#include <string>

#include "fuzz_corpus.h"
#include "spooler_backends.h"
#include "spooler_records_fuzz.h"

namespace platform::spooler {
namespace {

constexpr int kMutations = 3000;
const std::filesystem::path kCorpus = SPOOLER_RECORDS_FUZZ_CORPUS;

std::string Text(const char* name) {
    const test_support::FuzzInput bytes = test_support::LoadCorpusFile(kCorpus / name);
    return std::string(bytes.begin(), bytes.end());
}

TEST(SpoolerRecordsFuzz, ReadersSurviveCorpusAndMutations) {
    const test_support::Mutator mutator({.bytes = {'\n', '\r', '=', ':', '/', 0, 0xFF}}, /*copyChunks=*/true);
    test_support::RunMutations(test_support::LoadCorpus(kCorpus), kMutations, 20261218, mutator,
                               FuzzSpoolerRecords);
}

TEST(SpoolerRecordsFuzz, CorpusFilesReadAsWritten) {
    PrinterInfo queue;
    ASSERT_TRUE(ParseQueue(Text("queue_crlf.txt"), queue));
    EXPECT_EQ(queue.driverName, "ORVEX Lumino 7100");
    EXPECT_EQ(queue.portName, "unix:/srv/root/devices/printer-sim/printer.sock");
    EXPECT_FALSE(ParseQueue(Text("queue_without_driver.txt"), queue));

    local::JobRecord record;
    ASSERT_TRUE(local::ParseJobRecord(Text("job_record.txt"), 12, record));
    EXPECT_EQ(record.printerName, "Lumino");
    EXPECT_EQ(record.documentName, "ORVEX Tresselon");
    EXPECT_EQ(record.state, "completed");
    EXPECT_FALSE(local::ParseJobRecord(Text("job_record_torn.txt"), 12, record));
}

}  // namespace
}  // namespace platform::spooler
