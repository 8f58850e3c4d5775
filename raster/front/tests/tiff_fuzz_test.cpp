// Runs the TIFF reading fuzz entry over the committed corpus and a bounded set of
// deterministic mutations of it. Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tiff_fuzz.h"

namespace front_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kMutations = 3000;

std::vector<Bytes> Corpus() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TIFF_FUZZ_CORPUS))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

// Flips, replaces, truncates and inserts bytes; writes 16- and 32-bit words that matter
// in a directory (counts, types, offsets, sizes).
void Mutate(Bytes& bytes, std::mt19937& random) {
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6) {
            case 0:
                if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                if (!bytes.empty()) bytes[at] = static_cast<uint8_t>(random());
                break;
            case 2: {
                static const uint16_t kShorts[] = {0, 1, 2, 3, 4, 5, 8, 12, 13, 16, 0x7FFF, 0xFFFF};
                if (bytes.size() >= 2) {
                    const uint16_t word = kShorts[random() % std::size(kShorts)];
                    const size_t w = random() % (bytes.size() - 1);
                    bytes[w] = static_cast<uint8_t>(word);
                    bytes[w + 1] = static_cast<uint8_t>(word >> 8);
                }
                break;
            }
            case 3: {
                static const uint32_t kWords[] = {0, 1, 8, 256, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000, 131073};
                if (bytes.size() >= 4) {
                    const uint32_t word = kWords[random() % std::size(kWords)];
                    const size_t w = random() % (bytes.size() - 3);
                    for (int i = 0; i < 4; ++i) bytes[w + i] = static_cast<uint8_t>(word >> (8 * i));
                }
                break;
            }
            case 4:
                bytes.resize(at);
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
                break;
        }
    }
}

TEST(TiffFuzz, ReadingPathSurvivesCorpusAndMutations) {
    const std::vector<Bytes> corpus = Corpus();
    ASSERT_FALSE(corpus.empty());
    ::testing::internal::CaptureStderr();  // the source reports refused images
    for (const Bytes& input : corpus) {
        const Bytes copy = input;
        EXPECT_EQ(FuzzTiffRead(copy.data(), copy.size()), 0);
    }
    std::mt19937 random(20261216);
    for (int i = 0; i < kMutations; ++i) {
        Bytes mutated = corpus[i % corpus.size()];
        Mutate(mutated, random);
        mutated.shrink_to_fit();
        FuzzTiffRead(mutated.data(), mutated.size());
    }
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace front_test
