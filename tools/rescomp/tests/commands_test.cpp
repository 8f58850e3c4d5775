/*
 * Drives the rescomp command line in process through RunRescomp and judges it by exit code,
 * message text and the files it leaves. In these cases 0 means the output was written, 1 that an
 * input or output failed, and 2 that the command line itself was wrong. The fixture gives each
 * test its own empty folder for outputs and reads sample sources from the examples folder. The
 * packing test goes one step further and has the engine's unpacker restore the block.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "commands.h"
#include "engine/mem.h"
#include "engine/rc_unpack.h"

namespace {

namespace fs = std::filesystem;

class RescompTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) /
                  ("rescomp_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left; a stale file would upset the
        // checks that a refused command writes no output.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string Example(const std::string& name) { return std::string(RESCOMP_EXAMPLES) + "/" + name; }
    // Binary mode keeps the bytes exact for the comparisons; a file that cannot be opened comes
    // back as an empty vector.
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The stream is not reset between runs, so a search in messages_ sees the text of every
    // earlier run in the same test.
    int Run(const std::vector<std::string>& args) { return RunRescomp(args, messages_); }

    fs::path folder_;
    std::ostringstream messages_;
};

TEST_F(RescompTest, PackedLevelTableUnpacksToTheSameBlock) {
    ASSERT_EQ(Run({"level-table", Example("levels_kind0.txt"), Path("levels.bin")}), 0) << messages_.str();
    ASSERT_EQ(Run({"pack", Path("levels.bin"), Path("levels.packed")}), 0) << messages_.str();
    const std::vector<uint8_t> plain = Read(Path("levels.bin"));
    const std::vector<uint8_t> packed = Read(Path("levels.packed"));
    EXPECT_LT(packed.size(), plain.size());

    MemInit();
    RcUnpacker* unpacker = nullptr;
    ASSERT_EQ(RcUnpackerNew(&unpacker), 0);
    const uint8_t* out = nullptr;
    size_t length = 0;
    ASSERT_EQ(RcUnpackBlock(unpacker, packed.data(), packed.size(), &out, &length), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + length), plain);
    EXPECT_EQ(RcUnpackerDelete(unpacker), 0);
}

TEST_F(RescompTest, HeaderTableIsCheckedAndCopied) {
    ASSERT_EQ(Run({"header-table", Example("header_table.txt"), Path("Ves000.bin")}), 0) << messages_.str();
    EXPECT_EQ(Read(Path("Ves000.bin")), Read(Example("header_table.txt")));

    std::ofstream(Path("broken.txt")) << "no table here\n";
    EXPECT_EQ(Run({"header-table", Path("broken.txt"), Path("broken.bin")}), 1);
    EXPECT_NE(messages_.str().find("not a valid header table"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("broken.bin")));
}

TEST_F(RescompTest, BadCommandLinesAndInputs) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"level-table", "--planar", "a", "b"}), 2);
    EXPECT_EQ(Run({"compile", "a", "b"}), 2);
    EXPECT_EQ(Run({"pack", Path("missing.bin"), Path("out.bin")}), 1);
    std::ofstream(Path("plain.bin")) << "not a channel table";
    // Here --planar is accepted and the content is refused, hence 1; with level-table above the
    // same option is a command line error, hence 2.
    EXPECT_EQ(Run({"pack", "--planar", Path("plain.bin"), Path("out.bin")}), 1);
    EXPECT_FALSE(fs::exists(Path("out.bin")));
    // The folder "missing" is never created, so the source is good but the output cannot be
    // opened.
    EXPECT_EQ(Run({"level-table", Example("levels_kind0.txt"), Path("missing/out.bin")}), 1);
}

}  // namespace
