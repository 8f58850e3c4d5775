// The fuzz entries over their committed corpora and a bounded number of mutations.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "printer_sim_fuzz.h"

namespace printer_sim_test {
namespace {

using platform::test_support::InterestingValues;
using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(PrinterSimFuzz, JobParserCorpus) {
    // The wider values sit on signed and unsigned edges: 0x7FFFFFFF is the largest signed 32-bit
    // number and 0x80000000 the next bit pattern.
    const Mutator mutator(InterestingValues{{0x00, 0x0C, 0x1B, 0x11, '(', 'i', 'R', 0x7F, 0x80, 0xFF},
                                            {0, 1, 0x7FFF, 0xFFFF},
                                            {0, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}},
                          true);
    // PRINTER_SIM_CORPUS must be a string literal, because the compiler joins it to the folder
    // name.
    RunMutations(LoadCorpus(PRINTER_SIM_CORPUS "/job"), 500, 18, mutator, FuzzJobParser);
}

TEST(PrinterSimFuzz, MaintenanceDocumentCorpus) {
    // The characters '@', 'K', 'J', 'L' and the line feed are those of the preamble's text lines,
    // so mutations can damage or rebuild that text.
    const Mutator mutator(InterestingValues{{0x00, 0x01, 0x1B, '@', 'K', 'J', 'L', '\n', '(', 'R', 0x7F, 0xFF},
                                            {0, 1, 0x7FFF, 0xFFFF},
                                            {0, 0x80000000u, 0xFFFFFFFFu}},
                          true);
    RunMutations(LoadCorpus(PRINTER_SIM_CORPUS "/maintenance"), 1500, 21, mutator, FuzzMaintenanceDocument);
}

TEST(PrinterSimFuzz, SheetReaderCorpus) {
    // The large counts, up to 0xFFFFFFFF, ask for far more data than a small file holds; the
    // reader has to refuse them without running past the input.
    const Mutator mutator(InterestingValues{{0, 1, 8, 9, 0xFF}, {0, 0xFFFF}, {0, 1, 0xFFFFFFFFu, 1u << 24}});
    RunMutations(LoadCorpus(PRINTER_SIM_CORPUS "/sheet"), 3000, 18, mutator, FuzzSheetReader);
}

TEST(PrinterSimFuzz, CommandInterpreterCorpus) {
    // ESC followed by '|' opens the long write packet that the agent test sends, and ESC '@' is
    // the printer reset.
    const Mutator mutator(InterestingValues{{0x00, 0x1B, '(', 'R', '|', '}', '@', 0x01, 0x7C, 0x80, 0xFF},
                                            {0, 1, 0x4F, 0xFFFF},
                                            {0, 0xFFFFFFFFu}},
                          true);
    RunMutations(LoadCorpus(PRINTER_SIM_CORPUS "/channel"), 2000, 19, mutator, FuzzCommandInterpreter);
}

TEST(PrinterSimFuzz, SnmpAgentCorpus) {
    // The values are chosen for BER, the encoding of SNMP messages: type tags such as 0x30 for a
    // sequence, and 0x81 and 0x82, which announce lengths of one and two further bytes.
    const Mutator mutator(InterestingValues{{0x30, 0x02, 0x04, 0x05, 0x06, 0xA0, 0x80, 0x81, 0x82, 0x00, 0xFF},
                                            {0x0130, 0x0002}},
                          true);
    RunMutations(LoadCorpus(PRINTER_SIM_CORPUS "/agent"), 3000, 20, mutator, FuzzSnmpAgent);
}

}  // namespace
}  // namespace printer_sim_test
