/*
 * Checks the readers of the text chart files: colour charts, multi-object charts, identification
 * layouts and measurement targets. Read selects columns by name and returns 0, a set of flags, or
 * a negative code when the file cannot be opened; MapErrorFlags turns flags into a detail word.
 * Header and rows are fetched afterwards, and only then are row counts compared. The text builders
 * below supply well-formed files, so a case needs to spell out just the part it breaks.
 */
#include "measure/core/meas_file.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

// Selections are separated by tabs, although the files' own format lines use blanks.
constexpr const char* kLab = "LAB_L\tLAB_A\tLAB_B";

// The rows must end with a line break, because END_DATA follows directly. The set count is
// independent of the rows, so a test can make the two disagree.
std::string GradText(const std::string& format, const std::string& rows, int sets = 2) {
    return "NUMBER_OF_SETS " + std::to_string(sets) + "\nNUMBER_OF_GRAD 4\nINK_TYPE 1\nBEGIN_DATA_FORMAT\n" +
           format + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows + "END_DATA\n";
}

// The format also names SAMPLE_ID, which kLab does not select, so a reader that took columns by
// position would return the sample number as L*.
std::string TargetText(const std::string& source, const std::string& rows = "1 90.5 -1 2\n2 50 3.25 -4\n") {
    return "INSTRUMENTATION \"Eye-One\"\nNUMBER_OF_SETS 2\nLGOROWLENGTH 2\nMEASUREMENT_SOURCE " + source +
           "\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows +
           "END_DATA\n";
}

template <typename Reader>
int ReadText(Reader& reader, const std::string& text, const char* selection) {
    // The folder lives only for this call, so whatever a test fetches later comes from the
    // reader's memory.
    TempFolder folder;
    return reader.Read(folder.Write("f.txt", text).c_str(), selection);
}

TEST(MapErrorFlags, FlagsBecomeDetailBitsAndMinus15) {
    struct Case {
        int flags;
        int32_t detail;
    };
    // Each flag moves up five bits, and flags combine: 3 becomes 0x20 | 0x40 = 0x60.
    const Case cases[] = {{1, 0x20},     {2, 0x40},     {4, 0x80}, {8, 0x100},
                          {0x10, 0x200}, {0x20, 0x400}, {3, 0x60}};
    CGradFile grad;
    for (const Case& c : cases) {
        int32_t detail = 0;
        EXPECT_EQ(grad.MapErrorFlags(c.flags, &detail), -15) << c.flags;
        EXPECT_EQ(detail, c.detail) << c.flags;
    }
    int32_t detail = 0;
    EXPECT_EQ(grad.MapErrorFlags(0, &detail), 0);
    // A negative value is already an error code. It passes through unchanged and leaves the detail
    // alone.
    EXPECT_EQ(grad.MapErrorFlags(-4, &detail), -4);
    EXPECT_EQ(detail, 0);

    // The flags specific to this reader move down one bit, so 0x10000 becomes 0x8000. The common
    // flags keep their place, and 0x10001 gives 0x8020.
    const Case tiffCases[] = {{0x10000, 0x8000}, {0x20000, 0x10000}, {0x40000, 0x20000}, {0x10001, 0x8020}};
    CTiffGradFile tiff;
    for (const Case& c : tiffCases) {
        detail = 0;
        EXPECT_EQ(tiff.MapErrorFlags(c.flags, &detail), -15);
        EXPECT_EQ(detail, c.detail) << c.flags;
    }
}

TEST(CGradFile, ReadsSelectedColumnsAndHeader) {
    CGradFile grad;
    // Blanks and commas both separate values, and a plus sign is accepted.
    ASSERT_EQ(ReadText(grad, GradText("C M Y K", "0 10 - +5\n255,0,0,0\n"), "C M Y K"), 0);
    GradHeader header;
    ASSERT_EQ(grad.GetHeader(&header), 0);
    EXPECT_EQ(header.numberOfSets, 2);
    EXPECT_EQ(header.numberOfGrad, 4);
    EXPECT_EQ(header.inkType, 1);
    EXPECT_EQ(header.selectedCount, 4);
    std::vector<GradRow> rows;
    ASSERT_EQ(grad.GetRows(rows), 0);
    EXPECT_EQ(rows[0][1], 10);
    EXPECT_EQ(rows[0][2], 0);  // "-" passes the integer test and reads 0
    EXPECT_EQ(rows[0][3], 5);
    EXPECT_EQ(rows[1][0], 255);
}

TEST(CGradFile, FlagsOfBadFiles) {
    struct Case {
        const char* name;
        std::string text;
        int flags;
    };
    const std::string seventeen = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n";
    // Flag 2 stands for bad data and 3 for a format section that is missing, empty or does not
    // match, so 1 | 3 is simply 3. GradText announces two sets while these cases hold one row;
    // Read does not object to that.
    const Case cases[] = {
        {"format of five names for four", GradText("A B C D E", "1 2 3 4 5\n"), 1 | 3},
        {"seventeen numbers", GradText("C M Y K", seventeen), 2},
        {"non-numeric value", GradText("C M Y K", "1 x 3 4\n"), 2},
        {"empty format section", "BEGIN_DATA_FORMAT\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3 4\nEND_DATA\n", 3},
        {"no format section", "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 2 3 4\nEND_DATA\n", 3},
        {"ends in the data", "BEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3 4\n", 2},
        {"ends in the header", "NUMBER_OF_SETS 1\n", 3},
        {"no data line", "BEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n", 2},
    };
    for (const Case& c : cases) {
        CGradFile grad;
        EXPECT_EQ(ReadText(grad, c.text, "C M Y K"), c.flags) << c.name;
    }
    CGradFile grad;
    EXPECT_EQ(grad.Read("/nonexistent/Grad.txt", "C"), kMeasOpenFailed);
    // A row count that differs from the rows read.
    ASSERT_EQ(ReadText(grad, GradText("C M Y K", "1 2 3 4\n", 3), "C M Y K"), 0);
    std::vector<GradRow> rows;
    // One row against three announced: the mismatch shows up here, not in Read. An announced count
    // of 0 gets its own value, 4, further down.
    EXPECT_EQ(grad.GetRows(rows), 2);
    ASSERT_EQ(ReadText(grad, GradText("C M Y K", "1 2 3 4\n", 0), "C M Y K"), 0);
    EXPECT_EQ(grad.GetRows(rows), 4);
}

TEST(CTiffGradFile, BlocksAccumulateRowsAndObjects) {
    // Only the first block has a format section; the later blocks use it too. Rows are numbered
    // across blocks, so object 2 starts at row 2 after the two rows of object 1.
    const std::string text =
        "NUMBER_OF_OBJECTS 3\nOBJECT_INFO 1\nCOLOR_NUM 2\nBEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\n"
        "BEGIN_DATA\n1 0 0 0\n2 0 0 0\nEND_DATA\n"
        "OBJECT_INFO 2\nCOLOR_NUM 1\nBEGIN_DATA\n3 0 0 0\nEND_DATA\n"
        "OBJECT_INFO 4\nCOLOR_NUM 1\nBEGIN_DATA\n4 0 0 0\nEND_DATA\n";
    CTiffGradFile tiff;
    ASSERT_EQ(ReadText(tiff, text, "C M Y K"), 0);
    TiffGradObject object;
    ASSERT_EQ(tiff.FindObject(&object, 2), 0);
    EXPECT_EQ(object.firstRow, 2);
    EXPECT_EQ(object.colourCount, 1);
    std::vector<GradRow> rows;
    ASSERT_EQ(tiff.GetObjectRows(rows, object.firstRow, object.colourCount), 0);
    EXPECT_EQ(rows[0][0], 3);
    // Rows 3 and 4 are asked for, but the last row is 3.
    EXPECT_EQ(tiff.GetObjectRows(rows, 3, 2), 2);
    TiffGradObject untouched{7, 7, 7};
    // An unknown number is not an error once there are objects. The caller's record stays as it
    // was, so a return of 0 does not prove a match.
    EXPECT_EQ(tiff.FindObject(&untouched, 9), 0);
    EXPECT_EQ(untouched.number, 7);

    CTiffGradFile empty;
    // An empty file reads without error; the lack of objects is reported by FindObject.
    EXPECT_EQ(ReadText(empty, "", "C M Y K"), 0);
    EXPECT_TRUE(empty.Objects().empty());
    EXPECT_EQ(empty.FindObject(&object, 1), kMeasFlagObjects);
}

TEST(CChartIDFile, ReadsSettingsAndMissingOnesStayMinus99) {
    CChartIDFile file;
    ASSERT_EQ(ReadText(file,
                       "NUMBER_OF_GRAD 1\nID_ROW_POS -1\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K\n"
                       "END_DATA_FORMAT\nBEGIN_DATA\n1 2 3 4\nEND_DATA\n",
                       "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K"),
              0);
    ChartIdHeader header;
    ASSERT_EQ(file.GetIDHeader(&header), 0);
    EXPECT_EQ(header.numberOfGrad, 1);
    EXPECT_EQ(header.idRowPos, -1);
    // A setting that is absent reads -99, because -1 is a legitimate value, as ID_ROW_POS shows.
    EXPECT_EQ(header.idThreshold, -99);
    std::vector<GradRow> rows;
    EXPECT_EQ(file.GetRows(rows), 0);
}

TEST(CMeasFile, ReadsLabColumnsAndMeasurementSource) {
    CMeasFile file;
    ASSERT_EQ(
        ReadText(file, TargetText("\"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=No\""), kLab), 0);
    MeasHeader header;
    file.GetHeader(&header);
    // The quotation marks are part of the stored text, so comparisons must allow for them.
    EXPECT_STREQ(header.instrument, "\"Eye-One\"");
    EXPECT_EQ(header.rowLength, 2);
    EXPECT_EQ(header.sourceSeen, 1);
    EXPECT_EQ(header.illumination, 0);
    EXPECT_EQ(header.observer, 0);
    EXPECT_EQ(header.whiteBase, 0);
    EXPECT_EQ(header.filter, 1);
    std::vector<LabValue> rows;
    ASSERT_EQ(file.GetRows(rows), 0);
    // The second row's LAB_A, the third column of the file.
    EXPECT_DOUBLE_EQ(rows[1][1], 3.25);
}

TEST(CMeasFile, SourceValues) {
    struct Case {
        const char* source;
        int whiteBase;
        int filter;
    };
    // Abs, Absolute and Automatic all give 0 and Relative gives 1. A Filter without an equals sign
    // stays -1 and does not take the value of the item after it.
    const Case cases[] = {
        {"WhiteBase=Automatic Filter=UVcut", 0, 0},
        {"WhiteBase=Relative Filter=Unknown", 1, 0},
        {"WhiteBase=Absolute Filter", 0, -1},
        {"Filter WhiteBase=Abs", 0, -1},
    };
    for (const Case& c : cases) {
        CMeasFile file;
        ASSERT_EQ(ReadText(file, TargetText(c.source), kLab), 0) << c.source;
        MeasHeader header;
        file.GetHeader(&header);
        EXPECT_EQ(header.whiteBase, c.whiteBase) << c.source;
        EXPECT_EQ(header.filter, c.filter) << c.source;
    }
}

TEST(CMeasFile, ExponentFailsTheRealTest) {
    CMeasFile file;
    // 1e3 is a valid number to most parsers, but here it makes the row bad data.
    EXPECT_EQ(ReadText(file, TargetText("Filter=No", "1 1e3 0 0\n2 1 2 3\n"), kLab), 2);
}

TEST(CMeasFile, LongInstrumentTextIsCut) {
    CMeasFile file;
    // The 3 comes from the missing format and data sections. The header is still filled with what
    // was read before the end.
    ASSERT_EQ(ReadText(file, "INSTRUMENTATION " + std::string(100, 'i') + "\n", kLab), 3);
    MeasHeader header;
    file.GetHeader(&header);
    // 63 characters remain of the 100.
    EXPECT_EQ(std::string(header.instrument), std::string(63, 'i'));
}

}  // namespace
