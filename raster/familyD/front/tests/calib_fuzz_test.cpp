// The calibration-file reader over a committed corpus and deterministic mutations.

#include <gtest/gtest.h>

#include <vector>

#include "familyD/front/calib_table.h"
#include "fuzz_corpus.h"

namespace familyD {

// Loads the input as a calibration file and, when it loads, calibrates two lines with it.
int FuzzCalibrationFile(const uint8_t* data, size_t size) {
    CalibTable table;
    if (table.Load(data, size) != 0) return 0;
    std::vector<uint8_t> line(8 * 24);
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 37);
    table.ApplyLine(line.data(), 0, line.size(), 8);
    table.ApplyLine(line.data(), 7, line.size(), 8);
    return 0;
}

namespace {

using platform::test_support::InterestingValues;
using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(CalibrationFuzz, Corpus) {
    const InterestingValues values{{0, 1, 8, 12, 16, 17, 0xFF}, {0, 1, 256, 0xFFF0, 0xFFFF},
                                   {0, 12, 256, 400, 508, 4224, 0x7FFFFFFF, 0xFFFFFFFFu}};
    RunMutations(LoadCorpus(CALIB_CORPUS), 1500, 4, Mutator(values), FuzzCalibrationFile);
}

}  // namespace
}  // namespace familyD
