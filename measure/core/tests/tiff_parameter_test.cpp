/*
 * Builds a chart's item list from a colour file, a settings file and a layout in a temporary
 * folder, then walks the resulting bytes with ChartItemWalker. The fixture holds a complete, valid
 * input, and a test changes one part of it before calling Build. The outcome is read from the
 * return code, the CHART_TIFF_INFO and the error detail in the XCR_PARAM.
 */
#include "measure/core/tiff_parameter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

// Only the first object names its colour fields, yet the values of objects 3 and 5 are read as
// well. Object numbers match INFO section numbers: object 5 supplies the colours for INFO5.
constexpr const char* kTiffGrad =
    "NUMBER_OF_OBJECTS 3\nOBJECT_INFO 2\nCOLOR_NUM 2\nBEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\n"
    "BEGIN_DATA\n1 0 0 0\n2 0 0 0\nEND_DATA\n"
    "OBJECT_INFO 3\nCOLOR_NUM 1\nBEGIN_DATA\n0 0 0 255\nEND_DATA\n"
    "OBJECT_INFO 5\nCOLOR_NUM 2\nBEGIN_DATA\n5 0 0 0\n6 0 0 0\nEND_DATA\n";

// INFO2 and INFO5 share IFNO and CBID and end up in one recolour item, so the six sections here
// give four items.
constexpr const char* kSettings =
    "NOIF=6\nPMID=P\nPRID=R\nLANG=en\nCTRV=v1\n"
    "[INFO1]\nIFNO=0\nCBID=0\nUNNO=1\nPTSX=12.7\nPTSY=12.7\nPTUN=1\nPATW=6\nPATH=6\nFILL=1\nDIRS=1\n"
    "[INFO2]\nIFNO=2\nCBID=10\nRESX=360\nRESY=360\nWRTW=-1\nWRTH=5\n"
    "[INFO3]\nIFNO=1\nCBID=3\nFONS=9\nLOID=7,8\nWRTW=100\nWRTH=10\n"
    "[INFO4]\nIFNO=5\nCBID=0\n"
    "[INFO5]\nIFNO=2\nCBID=10\nRESX=720\nRESY=720\nWRTW=-1\nWRTH=5\n"
    "[INFO6]\nIFNO=3\nCBID=5\nWRSX=-1\nWRSY=3\n";

struct ChartFixture {
    TempFolder folder{"tiff_parameter"};
    CIniCtrl settings;
    XCR_PARAM param{};
    CHART_TIFF_INFO info{};
    ChartLayout layout;
    // Backing store of the item list: info.items points into this vector, so the list is readable
    // only while the vector lives and is left unchanged.
    std::vector<uint8_t> items;

    ChartFixture() {
        folder.Write("TiffGrad.txt", kTiffGrad);
        folder.Write("TiffSettings.ini", kSettings);
        folder.Write("Localize.ini", "00000007=Titles\n00000008=Check\n");
        std::strcpy(param.chartImagePath, "/model/i1.tif");
        std::strcpy(param.calibIndex, "000123");
        layout.chartPatchCount = 4;
        layout.rowLength = 2;
        layout.valueCount = 4;
        layout.fieldSelection = "C M Y K";
        // 4 patches of 4 values make 16 values, and at 4 bytes each they fill the 64 bytes given
        // below. The two must agree or Build refuses the layout.
        for (int i = 0; i < 16; ++i) layout.values.push_back(i);
        layout.valueBytes = 64;
        layout.chartImageFile = "/x/Checkchart.tif";
    }
    int Build() {
        // The builder ends with this call; what the tests read afterwards lives in the fixture.
        CTiffParameter chart(settings);
        return chart.Build(&param, &info, (folder.path() / "Localize.ini").string(), folder.path().string(),
                           layout, items);
    }
};

TEST(CTiffParameter, ItemsByteForByte) {
    ChartFixture f;
    ASSERT_EQ(f.Build(), 0);
    ASSERT_EQ(f.info.items, f.items.data());
    ASSERT_EQ(f.info.itemBytes, static_cast<int32_t>(f.items.size()));
    EXPECT_STREQ(f.info.basePath, "/model/i1.tif");
    EXPECT_EQ(f.info.scaleX, 1);
    EXPECT_EQ(f.info.growFlag, 0);

    ChartItemWalker walker(f.info.items, f.info.itemBytes);
    ChartItem item;
    // Patch block: 74 + 16 values.
    ASSERT_EQ(walker.Next(item), 1);
    EXPECT_EQ(item.type, kChartItemPatchBlock);
    // nextOffset counts from the start of the list, not from the item, so a later item's size is
    // nextOffset minus offset. This item starts at 0 and ends at 138.
    EXPECT_EQ(item.nextOffset, 74 + 64);
    EXPECT_EQ(item.patchBlock.startX, 12.0);
    EXPECT_EQ(item.patchBlock.startY, 12.7);
    EXPECT_EQ(item.patchBlock.runLength, 2);
    EXPECT_EQ(item.patchBlock.outlineWidth, 0);
    // Colour replacement of sections 2 and 5: one item of two entries.
    ASSERT_EQ(walker.Next(item), 1);
    EXPECT_EQ(item.type, kChartItemRecolour);
    EXPECT_EQ(item.nextOffset - item.offset, 10 + 170 * 2);
    ASSERT_EQ(item.recolour.entries.size(), 2u);
    EXPECT_EQ(item.recolour.entries[1].RESX, 720);
    EXPECT_EQ(item.recolour.entries[1].findColour[0], 5);
    EXPECT_EQ(item.recolour.entries[1].replaceColour[0], 6);
    // The title of a test chart: odd length, one pad byte.
    ASSERT_EQ(walker.Next(item), 1);
    EXPECT_EQ(item.type, kChartItemText);
    // The title joins text 7 of Localize.ini, a space, PMID, PRID, LANG, the calibration index and
    // CTRV: 19 characters, hence the pad byte that makes the size even.
    EXPECT_EQ(item.text.text, "Titles PRen000123v1");
    EXPECT_EQ(item.nextOffset - item.offset, 374 + 19 + 1);
    EXPECT_EQ(item.text.colour[3], 255);
    // The picture, last.
    ASSERT_EQ(walker.Next(item), 1);
    EXPECT_EQ(item.type, kChartItemPicture);
    EXPECT_EQ(item.picture.path, "/x/Checkchart.tif");
    // A nextOffset of 0 marks the last item, so its size has to be checked against the total: 28
    // bytes, a 17-character path and one pad byte.
    EXPECT_EQ(item.nextOffset, 0);
    EXPECT_EQ(item.offset + 28 + 17 + 1, f.info.itemBytes);
    EXPECT_EQ(walker.Next(item), 0);
}

TEST(CTiffParameter, CheckChartTitleAndEmptyList) {
    ChartFixture f;
    // With the flag set, the second number of LOID=7,8 is used, so the title starts with text 8,
    // "Check".
    f.param.checkChartFlag = 1;
    ASSERT_EQ(f.Build(), 0);
    ChartItemWalker walker(f.info.items, f.info.itemBytes);
    ChartItem item;
    // The text is the third item, so item holds it when the loop ends.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(walker.Next(item), 1);
    EXPECT_EQ(item.text.text, "Check PRen000123v1");

    ChartFixture empty;
    empty.folder.Write("TiffSettings.ini", "NOIF=0\n");
    ASSERT_EQ(empty.Build(), 0);
    // No sections is a success, not an error: the list is null with length 0, while the base path
    // is still filled in.
    EXPECT_EQ(empty.info.items, nullptr);
    EXPECT_EQ(empty.info.itemBytes, 0);
    EXPECT_STREQ(empty.info.basePath, "/model/i1.tif");
}

TEST(CTiffParameter, FailuresOfObjectsAndFiles) {
    ChartFixture f;
    // Object 3 missing: the text is left out, its detail bit stays, the build succeeds.
    f.folder.Write(
        "TiffGrad.txt",
        "NUMBER_OF_OBJECTS 2\nOBJECT_INFO 2\nCOLOR_NUM 2\nBEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\n"
        "BEGIN_DATA\n1 0 0 0\n2 0 0 0\nEND_DATA\nOBJECT_INFO 5\nCOLOR_NUM 2\nBEGIN_DATA\n5 0 0 0\n"
        "6 0 0 0\nEND_DATA\n");
    ASSERT_EQ(f.Build(), 0);
    EXPECT_EQ(f.param.errorDetail, 0x10000);
    ChartItemWalker walker(f.info.items, f.info.itemBytes);
    ChartItem item;
    int count = 0;
    while (walker.Next(item) == 1) ++count;
    // Patch block, recolour item and picture remain.
    EXPECT_EQ(count, 3);

    ChartFixture bad;
    bad.folder.Write("TiffGrad.txt", "BEGIN_DATA\n1 2 3 4\nEND_DATA\n");
    EXPECT_EQ(bad.Build(), -15);
    EXPECT_EQ(bad.param.errorDetail, 0x60);

    ChartFixture inconsistent;
    // 4 bytes cannot hold the layout's 16 values.
    inconsistent.layout.valueBytes = 4;
    EXPECT_EQ(inconsistent.Build(), kXcrInvalidCall);
}

}  // namespace
