// Runs each fuzz entry over the committed corpus and a bounded set of deterministic mutations of it.
// Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/mem.h"
#include "engine_test_support.h"
#include "fuzz_targets.h"

namespace {

constexpr int kMutationsPerTarget = 3000;

std::vector<Bytes> Corpus(const std::string& target) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ENGINE_FUZZ_CORPUS) + "/" + target)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

void Mutate(Bytes& bytes, std::mt19937& random) {
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 7) {
            case 0:
                if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                if (!bytes.empty()) bytes[at] = static_cast<uint8_t>(random());
                break;
            case 2: {
                static const uint8_t kInteresting[] = {0,   1,   0x7F, 0x80, 0xFF, ' ',
                                                       '-', '@', '/',  '\n', 20,   21};
                if (!bytes.empty()) bytes[at] = kInteresting[random() % sizeof kInteresting];
                break;
            }
            case 3: {
                static const uint32_t kWords[] = {0, 1, 4, 256, 512, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
                if (bytes.size() >= 4) {
                    const uint32_t word = kWords[random() % 8];
                    const size_t w = random() % (bytes.size() - 3);
                    for (int i = 0; i < 4; ++i) bytes[w + i] = static_cast<uint8_t>(word >> (8 * i));
                }
                break;
            }
            case 4:
                bytes.resize(at);
                break;
            case 5:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
                break;
            default:
                if (!bytes.empty()) {
                    const size_t from = random() % bytes.size();
                    const size_t length = std::min<size_t>(random() % 16, bytes.size() - from);
                    const Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
                }
                break;
        }
    }
}

void RunTarget(const std::string& target, int (*entry)(const uint8_t*, size_t)) {
    const std::vector<Bytes> corpus = Corpus(target);
    ASSERT_FALSE(corpus.empty()) << target;
    testing::internal::CaptureStderr();  // the memory manager reports refused allocations
    for (const Bytes& input : corpus) {
        // A copy of exactly the input's size, so that a read past its end is caught.
        const Bytes copy = input;
        EXPECT_EQ(entry(copy.data(), copy.size()), 0);
    }
    std::mt19937 random(20261216);
    for (int i = 0; i < kMutationsPerTarget; ++i) {
        Bytes mutated = corpus[i % corpus.size()];
        Mutate(mutated, random);
        mutated.shrink_to_fit();
        entry(mutated.data(), mutated.size());
    }
    testing::internal::GetCapturedStderr();
    MemInit();
}

TEST(EngineFuzz, HeaderTable) {
    RunTarget("header_table", FuzzHeaderTable);
}
TEST(EngineFuzz, Unpack) {
    RunTarget("unpack", FuzzUnpack);
}
TEST(EngineFuzz, LevelTable) {
    RunTarget("level_table", FuzzLevelTable);
}

}  // namespace
