/*
 * Writes each sample to a temporary file, reads it back through ReadTextLine until that returns
 * null, and compares the pieces. The file is opened in binary mode, so carriage returns reach the
 * reader unchanged. One TextLineBlock is passed to all the calls for a file.
 */
#include "measure/core/text_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"

using namespace std::string_literals;

namespace {

std::vector<std::string> Lines(const std::string& bytes, size_t size = 260) {
    platform::test_support::TempFolder folder;
    FILE* file = std::fopen(folder.Write("f.txt", bytes).c_str(), "rb");
    TextLineBlock block;
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    while (const char* line = ReadTextLine(buffer.data(), size, file, block)) lines.emplace_back(line);
    std::fclose(file);
    return lines;
}

TEST(ReadTextLine, SkipsEmptyLinesAndKeepsOneLineFeed) {
    EXPECT_EQ(Lines("A\r\n\r\nB"), (std::vector<std::string>{"A\n", "B"}));
    // The s suffix keeps the zero byte in the middle; a plain literal would end there when turned
    // into a string.
    EXPECT_EQ(Lines("\n\r\n\0X\n"s), (std::vector<std::string>{"X\n"}));
    EXPECT_TRUE(Lines("").empty());
}

TEST(ReadTextLine, LinesSpanBlocksAndLongLinesComeInPieces) {
    const std::string longLine(600, 'x');
    // A 260-byte buffer holds 259 characters and the terminator, so 600 come as 259 + 259 + 82,
    // and only the last piece has the line feed.
    EXPECT_EQ(Lines(longLine + "\nEND"),
              (std::vector<std::string>{std::string(259, 'x'), std::string(259, 'x'),
                                        std::string(82, 'x') + "\n", "END"}));
    // A line break run that starts a block ends the line of the block before.
    const std::string first(259, 'a');
    EXPECT_EQ(Lines(first + "b\n\nc"), (std::vector<std::string>{first, "b\n", "c"}));
}

}  // namespace
