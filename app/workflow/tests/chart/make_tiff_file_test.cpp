// The TIFF compositor: loading, scaling, growing, drawing each item kind and
// saving, through chart records as the road hands them over.

#include "workflow/chart/make_tiff_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "chart_test_items.h"
#include "chart_tiff_fixture.h"
#include "platform/disk_space.h"
#include "temp_folder.h"

namespace workflow::test {

using platform::test_support::TempFolder;
namespace {

// Gives each test its own folder and turns a few arguments into a complete chart record. The usual
// course is Template for the base image, Make for the compositor's return code, then ReadTiff or
// FileBytes on Output().
class CompositorTest : public ::testing::Test {
protected:
    // The path is the same on each call, so a second template in one test replaces the first.
    std::filesystem::path Template(const TiffSpec& spec = {}) {
        const auto path = folder_.path() / "template.tif";
        WriteTiff(path, spec);
        return path;
    }

    // Renders a record over the template with the given items.
    int Make(const std::filesystem::path& base, std::vector<uint8_t> items, uint16_t scaleX = 1,
             uint16_t scaleY = 1, uint16_t grow = 0) {
        CHART_TIFF_INFO chart;
        // Clearing the record leaves the fields not set below at zero. It also ends both paths
        // with a zero byte, since strncpy may fill at most all but the last byte.
        std::memset(&chart, 0, sizeof chart);
        std::strncpy(chart.basePath, base.c_str(), sizeof chart.basePath - 1);
        std::strncpy(chart.outputPath, Output().c_str(), sizeof chart.outputPath - 1);
        chart.scaleX = scaleX;
        chart.scaleY = scaleY;
        chart.growFlag = grow;
        // items is this call's own copy and outlives the Make call that reads it through a bare
        // pointer. Without spare capacity, a read past the last item leaves the heap block, where
        // a memory checker can notice it.
        items.shrink_to_fit();
        // An empty list is handed over as a null pointer with a length of 0.
        chart.items = items.empty() ? nullptr : items.data();
        chart.itemBytes = static_cast<int32_t>(items.size());
        return COTRXMakeTiff().Make(chart);
    }

    std::filesystem::path Output() const { return folder_.path() / "out" / "chart.tif"; }

    void SetUp() override { std::filesystem::create_directories(folder_.path() / "out"); }

    TempFolder folder_;
};

// Compares whole files, not just pixels. With equal sizes and exactly 24 changed bytes, all of
// them accounted for by the patches, the header, the tags and the strip layout must have come
// through as they were.
TEST_F(CompositorTest, UnscaledChartInsideItsTemplateIsTheTemplateWithNewPixels) {
    const TiffSpec spec{.width = 8, .length = 6, .rowsPerStrip = 2};
    const auto base = Template(spec);
    ASSERT_EQ(Make(base, ItemList(PatchBlock(2, 2, 3))), kChartOk);

    const std::vector<uint8_t> before = FileBytes(base);
    const std::vector<uint8_t> after = FileBytes(Output());
    ASSERT_EQ(after.size(), before.size());
    size_t changed = 0;
    // The comparison adds 0 or 1, so this counts the positions that differ.
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 4u * 3u * 2u);  // two 2x2 patches of three samples, all different from the pattern
    const TiffImage image = ReadTiff(Output());
    EXPECT_EQ(image.rowsPerStrip, 2u);  // the template's own strips
    // Pixel (1, 1) is the last of the first patch, (2, 0) the first of the second, whose sample 2
    // is 20 + 2. Pixel (4, 0) lies just right of both and keeps the pattern.
    EXPECT_EQ(image.At(1, 1, 0), 10);
    EXPECT_EQ(image.At(2, 0, 2), 22);
    EXPECT_EQ(image.At(4, 0, 0), PatternSample(4, 0, 0));
}

TEST_F(CompositorTest, TemplateWithScatteredStripsIsWrittenAnewWithTheSamePixels) {
    const auto base = Template({.stripsBackwards = true});
    ASSERT_EQ(Make(base, ItemList(PatchBlock(2, 2, 3))), kChartOk);
    const TiffImage image = ReadTiff(Output());
    // One row per strip, where the template has two, shows that the file was built anew and not
    // copied.
    EXPECT_EQ(image.rowsPerStrip, 1u);
    ASSERT_EQ(image.width, 8u);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            for (uint16_t s = 0; s < 3; ++s) {
                // The first patch covers columns 0 and 1, the second columns 2 and 3. The value
                // counts only for x below 4 and y below 2; elsewhere the comparison takes the
                // pattern.
                const uint16_t patch = x < 2 ? 10 + s : 20 + s;
                EXPECT_EQ(image.At(x, y, s), x < 4 && y < 2 ? patch : PatternSample(x, y, s))
                    << x << "," << y;
            }
}

TEST_F(CompositorTest, BothScaleFactorsAboveOneScaleAndEitherOneLeavesTheImage) {
    const auto base = Template({.width = 3, .length = 2, .resolution = 100});
    struct Case {
        uint16_t x, y;
        // The size expected in the output, not the size asked for.
        uint32_t width, length;
    };
    // In the first two cases one factor is 1, so the image stays 3 x 2 even though the other
    // factor is larger. Only {2, 3} scales, to 6 x 6.
    for (const Case c : {Case{2, 1, 3, 2}, Case{1, 3, 3, 2}, Case{2, 3, 6, 6}}) {
        ASSERT_EQ(Make(base, {}, c.x, c.y), kChartOk);
        const TiffImage image = ReadTiff(Output());
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.length, c.length);
        // The factors really applied, worked back from the expected size: 6 / 3 = 2 across and 6 /
        // 2 = 3 down, or 1 and 1 where nothing is scaled.
        const uint32_t fx = c.width / 3;
        const uint32_t fy = c.length / 2;
        // The resolution grows with the pixel count, so the printed size stays the same: 6 pixels
        // at 200 per inch are as wide as 3 at 100.
        EXPECT_FLOAT_EQ(image.xResolution, 100.0f * fx);
        EXPECT_FLOAT_EQ(image.yResolution, 100.0f * fy);
        // Scaling repeats pixels without blending. With factors 2 and 3, output pixel (5, 4) must
        // equal template pixel (2, 1).
        for (uint32_t y = 0; y < c.length; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(image.At(x, y, 1), PatternSample(x / fx, y / fy, 1));
    }
    // A factor of 0 is refused; it does not count as one of the factors that leave the image
    // alone.
    EXPECT_EQ(Make(base, {}, 0, 1), kChartBadRecord);
}

TEST_F(CompositorTest, PictureAtHalfTheResolutionIsDrawnAtTwiceItsPixelSize) {
    // The chart has four samples at 100 pixels per inch and the picture below three at 50, so each
    // picture pixel covers 100 / 50 = 2 chart pixels in both directions.
    const auto base = Template(
        {.width = 10, .length = 8, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .resolution = 100});
    const auto logo = folder_.path() / "logo.tif";
    // Each pixel holds ten times its index plus the sample number, so (1, 1) is 30, 31, 32. After
    // drawing, a value tells which source pixel and which sample it came from.
    WriteTiff(logo,
              {.width = 2, .length = 2, .samples = 3, .photometric = PHOTOMETRIC_SEPARATED, .resolution = 50},
              [](uint32_t x, uint32_t y, uint16_t s) { return static_cast<uint16_t>(10 * (2 * y + x) + s); });
    // At the bottom right (-1, -1), the picture's 2x2 pixels take 4x4.
    ASSERT_EQ(Make(base, ItemList(Picture(logo.string(), -1, -1))), kChartOk);
    const TiffImage image = ReadTiff(Output());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            // The enlarged picture is 4 x 4 and ends at the far corner, so it starts at (10 - 4, 8
            // - 4) = (6, 4). Pixels before that must keep the template's pattern.
            if (x < 6 || y < 4) {
                EXPECT_EQ(image.At(x, y, 0), PatternSample(x, y, 0));
                continue;
            }
            // Leads back to the picture's pixel index: chart pixel (9, 7) is 3 pixels into the
            // area both ways, 3 / 2 = 1, so the index is 2 * 1 + 1 = 3.
            const uint32_t pixel = 2 * ((y - 4) / 2) + (x - 6) / 2;
            EXPECT_EQ(image.At(x, y, 0), 10 * pixel);
            EXPECT_EQ(image.At(x, y, 2), 10 * pixel + 2);
            EXPECT_EQ(image.At(x, y, 3), 255);  // a sample the picture lacks
        }

    // A picture finer than the chart, or of another kind, does not fit; no path is skipped.
    WriteTiff(
        logo,
        {.width = 2, .length = 2, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .resolution = 200});
    EXPECT_EQ(Make(base, ItemList(Picture(logo.string(), 0, 0))), kChartPictureMismatch);
    // Resolution and sample count are those of the picture accepted above. What differs is the
    // photometric, RGB by default here, so that alone must cause the mismatch.
    WriteTiff(logo, {.width = 2, .length = 2, .samples = 3, .resolution = 50});
    EXPECT_EQ(Make(base, ItemList(Picture(logo.string(), 0, 0))), kChartPictureMismatch);
    EXPECT_EQ(Make(base, ItemList(Picture("", 0, 0))), kChartOk);
    EXPECT_EQ(Make(base, ItemList(Picture((folder_.path() / "none.tif").string(), 0, 0))), kChartCannotOpen);
}

// The label box ends at 30 mm, which is pixel 300, while the template is 200 wide, so the image
// must grow by 100 columns. The two cases check what a blank pixel is for a separated 8-bit image
// and for an RGB 16-bit image.
TEST_F(CompositorTest, GrowFlagWidensTheImageForALabelBoxBeyondTheRightEdgeWithBlankPixels) {
    struct Case {
        TiffSpec spec;
        // The samples expected in each pixel of the added columns. Ink samples are blank at 0 and
        // RGB samples at full scale; the extra sample is 255 in the separated case and 0 in the
        // RGB one.
        std::vector<uint16_t> blank;
    };
    const Case cases[] = {
        {{.width = 200, .length = 60, .samples = 5, .extraSamples = 1, .photometric = PHOTOMETRIC_SEPARATED},
         {0, 0, 0, 0, 255}},
        {{.width = 200, .length = 60, .bits = 16, .samples = 4, .extraSamples = 1}, {65535, 65535, 65535, 0}},
    };
    for (const Case& c : cases) {
        const auto base = Template(c.spec);
        // 254 pixels per inch: 10 pixels a millimetre. The box runs from 15 to 30 mm.
        ChartText label = Text("I");
        label.startUnit = kChartUnitMillimetres;
        label.startX = 15;
        label.startY = 1;
        label.boxUnit = kChartUnitMillimetres;
        label.boxWidth = 15;
        label.boxHeight = 4;
        // The colour covers the extra sample too, so its count follows the template's samples.
        label.valueCount = c.spec.samples;
        // 77 occurs neither in the pattern nor in a blank pixel, so it marks the text. The 16-bit
        // case expects it unscaled as well.
        label.colour[0] = 77;
        ASSERT_EQ(Make(base, ItemList(label), 1, 1, 1), kChartOk);
        const TiffImage image = ReadTiff(Output());
        ASSERT_EQ(image.width, 300u);
        ASSERT_EQ(image.length, 60u);
        int textPixels = 0;
        for (uint32_t y = 0; y < 60; ++y)
            for (uint32_t x = 0; x < 300; ++x) {
                // The single narrow letter stands at the left end of its box and does not reach
                // column 200, so the added columns must be blank throughout.
                if (x >= 200) {
                    for (uint16_t s = 0; s < c.spec.samples; ++s) ASSERT_EQ(image.At(x, y, s), c.blank[s]);
                } else if (image.At(x, y, 0) == 77) {
                    ++textPixels;
                    // The box in pixels: 15 mm is column 150, and 1 mm down with a height of 4 mm
                    // is rows 10 to 49.
                    EXPECT_TRUE(x >= 150 && y >= 10 && y < 50) << x << "," << y;
                } else {
                    EXPECT_EQ(image.At(x, y, 0), PatternSample(x, y, 0));
                }
            }
        // Without this count an image with no text at all would pass the pixel checks above.
        EXPECT_GT(textPixels, 20);
    }
}

TEST_F(CompositorTest, TextBoxesTurnWithTheTextAndAnchorAtTheirAlignedEdge) {
    CMakeTiffFile image;
    ASSERT_EQ(image.Load(Template({.width = 400, .length = 300}).string()), kChartOk);
    // The cases below derive their boxes from this measurement, so they do not depend on the exact
    // size the font gives the word.
    PixelRect upright;
    ASSERT_EQ(image.MeasureText(Text("Calibration"), upright), kChartOk);
    EXPECT_GT(upright.width, upright.height);
    EXPECT_EQ(upright.x, 0);

    struct Case {
        const char* name;
        std::function<void(ChartText&)> change;
        PixelRect rect;
    };
    // Each case changes one fresh label and names the rectangle MeasureText must report. Measuring
    // draws nothing, so all cases can share the loaded image.
    const Case cases[] = {
        {"quarter turn: the laid-out box turns",
         [](ChartText& t) { t.rotation = 1; },
         {0, 0, upright.height, upright.width}},
        {"half turn", [](ChartText& t) { t.rotation = 2; }, {0, 0, upright.width, upright.height}},
        {"far edges",
         [](ChartText& t) {
             // -1 places the box against the far edge: its right side at 400 and its bottom at
             // 300.
             t.startX = -1;
             t.startY = -1;
         },
         {400 - upright.width, 300 - upright.height, upright.width, upright.height}},
        {"right-aligned: x is the right edge",
         [](ChartText& t) {
             // The box reaches left from startX, so 250 with a width of 100 starts at 150.
             t.alignment = 1;
             t.startX = 250;
             t.boxWidth = 100;
             t.boxHeight = 60;
         },
         {150, 0, 100, 60}},
        {"right-aligned at the far edge",
         [](ChartText& t) {
             // The far edge is 400, so a box 100 wide starts at 300. No height is given, and the
             // measured one is used.
             t.alignment = 1;
             t.startX = -1;
             t.boxWidth = 100;
         },
         {300, 0, 100, upright.height}},
        {"a given box keeps its place on the image when turned",
         [](ChartText& t) {
             // Width and height stay 40 and 200 under rotation 3, whereas the box measured from
             // the text alone swaps its sides in the first case.
             t.rotation = 3;
             t.startY = 5;
             t.boxWidth = 40;
             t.boxHeight = 200;
         },
         {0, 5, 40, 200}},
    };
    for (const Case& c : cases) {
        ChartText text = Text("Calibration");
        c.change(text);
        PixelRect rect;
        ASSERT_EQ(image.MeasureText(text, rect), kChartOk) << c.name;
        EXPECT_EQ(std::tie(rect.x, rect.y, rect.width, rect.height),
                  std::tie(c.rect.x, c.rect.y, c.rect.width, c.rect.height))
            << c.name;
    }

    // Drawn turned, the text stays inside its measured box.
    ChartText turned = Text("Calibration");
    turned.rotation = 1;
    turned.startX = 30;
    turned.startY = 20;
    turned.valueCount = 3;
    // The pattern never goes below 200, so a middle sample of 5 identifies a pixel of the text.
    turned.colour[1] = 5;
    PixelRect rect;
    ASSERT_EQ(image.MeasureText(turned, rect), kChartOk);
    ASSERT_EQ(image.DrawText(turned), kChartOk);
    int drawn = 0;
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x) {
            // Rows are bytesPerLine apart in the buffer; within a row each pixel takes 3 bytes,
            // one for each sample.
            const uint8_t* pixel = image.pixels().data() + y * image.output().bytesPerLine + 3 * x;
            if (pixel[1] != 5) continue;
            ++drawn;
            // The colour's first sample was not set, and it must replace the pattern as 0 instead
            // of being left out.
            EXPECT_EQ(pixel[0], 0);
            EXPECT_TRUE(x >= 30 && x < 30 + rect.width && y >= 20 && y < 20 + rect.height) << x << "," << y;
        }
    // Guards against a drawing that leaves no pixels, which the loop above would accept.
    EXPECT_GT(drawn, 30);

    // Nothing to draw, no font, a bad rotation.
    EXPECT_EQ(image.DrawText(Text("")), kChartEmptyText);
    ChartText noSize = Text("x");
    noSize.fontSize = 0;
    EXPECT_EQ(image.DrawText(noSize), kChartFontFailed);
    ChartText badTurn = Text("x");
    // Rotations 1 to 3 are accepted above; 4 is refused, not wrapped round to upright.
    badTurn.rotation = 4;
    EXPECT_EQ(image.DrawText(badTurn), kChartBadRecord);
}

TEST_F(CompositorTest, UnitsConvertWithRoundingToTheNearestPixel) {
    struct Case {
        uint16_t unit;
        double value;
        double resolution;
        int64_t pixels;
    };
    // Lengths are rounded: 0.25 mm at 254 per inch is 2.5 pixels and gives 3, 0.24 mm is 2.4 and
    // gives 2, and half an inch at 101 is 50.5 and gives 51. A value already in pixels is cut
    // instead, so 2.9 gives 2.
    const Case cases[] = {
        {kChartUnitMillimetres, 10, 254, 100}, {kChartUnitMillimetres, 0.25, 254, 3},
        {kChartUnitMillimetres, 0.24, 254, 2}, {kChartUnitMillimetres, 25.4, 720, 720},
        {kChartUnitInches, 0.5, 101, 51},      {kChartUnitInches, 0.504, 100, 50},
        {kChartUnitPixels, 2.9, 720, 2},       {kChartUnitPixels, 7, 720, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartUnitsToPixels(c.unit, c.value, c.resolution), c.pixels) << c.unit << " " << c.value;
}

// The first sample of the patches' values is 'A' + patch index; the template is
// blank white. Rows of the table are what lines 0 and 2 (or 1) of the image hold.
TEST_F(CompositorTest, PatchEdgesComeFromTheBlocksGrid) {
    // Serves the refused blocks at the end. The accepted cases draw over white.tif, where 255 can
    // be read as blank.
    const auto base = Template({.width = 8, .length = 4});
    const auto white = folder_.path() / "white.tif";
    WriteTiff(white, {.width = 8, .length = 4}, [](uint32_t, uint32_t, uint16_t) { return uint16_t{255}; });
    struct Case {
        const char* name;
        // Applied to a block of five patches, three to a run, on a three-sample image. Unchanged,
        // its patches are 2 x 2 pixels: A, B and C on the first row, D and E on the second.
        std::function<void(ChartPatchBlock&)> change;
        const char* line0;
        const char* line2;
        // Row 2 is the first row of the second run when patches are two pixels high; a case may
        // look at another row.
        uint32_t secondLine = 2;
    };
    // With a width of 2.5 the edges fall at 0, 2.5, 5 and 7.5 and are cut to 0, 2, 5 and 7, so A
    // is two pixels wide, B three and C two. Adding up a rounded width would make all patches
    // equally wide and shift the later ones.
    const Case cases[] = {
        {"whole pixels", [](ChartPatchBlock&) {}, "AABBCC..", "DDEE...."},
        {"fractional pixels cut at each multiple", [](ChartPatchBlock& b) { b.patchWidth = 2.5; }, "AABBBCC.",
         "DDEEE..."},
        {"fractional millimetres from the first column",
         [](ChartPatchBlock& b) {
             // At 254 pixels per inch 0.25 mm is 2.5 pixels and 0.2 mm is 2, so the rows equal
             // those of the case before. With firstColumn at 1 the first patch still begins at
             // column 0.
             b.sizeUnit = kChartUnitMillimetres;
             b.patchWidth = 0.25;
             b.patchHeight = 0.2;
             b.firstColumn = 1;
         },
         "AABBBCC.", "DDEEE..."},
        {"gaps after patches and runs",
         [](ChartPatchBlock& b) {
             // One blank column follows each patch. The run occupies rows 0 and 1 and its gap is
             // row 2, so the second line is empty.
             b.gapAfterPatch = 1;
             b.gapAfterRun = 1;
         },
         "AA.BB.CC", "........"},
        {"columns from the last", [](ChartPatchBlock& b) { b.orderX = 1; }, "CCBBAA..", "..EEDD.."},
        {"rows from the last", [](ChartPatchBlock& b) { b.orderY = 1; }, "DDEE....", "AABBCC.."},
        {"values column by column",
         [](ChartPatchBlock& b) {
             // With two patches to a column, A and B fill the first column, C and D the second,
             // and E begins the third.
             b.runsAreRows = 0;
             b.runLength = 2;
         },
         "AACCEE..", "BBDD...."},
        {"outline of one pixel",
         [](ChartPatchBlock& b) {
             // Rows 0 and 2 are the top and bottom edges of the 3 x 3 frames, so both are solid. C
             // starts at column 6 and loses its last column to the image edge.
             b.patchWidth = 3;
             b.patchHeight = 3;
             b.fill = 0;
             b.outlineWidth = 1;
         },
         "AAABBBCC", "AAABBBCC", 2},
        {"outline inside",
         [](ChartPatchBlock& b) {
             // Row 1 crosses the hollow middle, where only the left and right edges are drawn. C's
             // right edge would be column 8, outside the image.
             b.patchWidth = 3;
             b.patchHeight = 3;
             b.fill = 0;
             b.outlineWidth = 1;
         },
         "AAABBBCC", "A.AB.BC.", 1},
        {"cut at the right edge", [](ChartPatchBlock& b) { b.startX = 4; }, "....AABB", "....DDEE"},
    };
    for (const Case& c : cases) {
        ChartPatchBlock block = PatchBlock(3, 5, 3);
        // Each patch has three values, so its first sample is at 3 * p; the other two keep what
        // PatchBlock gave them.
        for (int32_t p = 0; p < 5; ++p) block.values[3 * p] = 'A' + p;
        c.change(block);
        ASSERT_EQ(Make(white, ItemList(block)), kChartOk) << c.name;
        const TiffImage image = ReadTiff(Output());
        std::string line0;
        std::string line2;
        for (uint32_t x = 0; x < 8; ++x) {
            line0 += image.At(x, 0, 0) == 255 ? '.' : static_cast<char>(image.At(x, 0, 0));
            const uint16_t v = image.At(x, c.secondLine, 0);
            line2 += v == 255 ? '.' : static_cast<char>(v);
        }
        EXPECT_EQ(line0, c.line0) << c.name;
        EXPECT_EQ(line2, c.line2) << c.name;
    }

    // Blocks the compositor cannot draw.
    const std::function<void(ChartPatchBlock&)> bad[] = {
        [](ChartPatchBlock& b) {
            // 20 is five patches of four values, so the list agrees with its own count and the
            // clash with the three-sample template remains.
            b.valueCount = 4;
            b.values.resize(20);
        },
        [](ChartPatchBlock& b) { b.fill = 0; },
        [](ChartPatchBlock& b) { b.patchWidth = 0; },
    };
    // Each change starts from a block that is otherwise drawable. Turning fill off without setting
    // an outline width is refused, as is a patch of no width.
    for (const auto& change : bad) {
        ChartPatchBlock block = PatchBlock(3, 5, 3);
        change(block);
        EXPECT_EQ(Make(base, ItemList(block)), kChartBadRecord);
    }
}

TEST_F(CompositorTest, RecolourReplacesTheKeyColourInsideTheChosenRectangleOnly) {
    const auto base = folder_.path() / "flat.tif";
    // Even columns hold 9, the colour to be found, and odd columns 8, so a recolour that ignores
    // the key would show at once.
    WriteTiff(base, {.width = 6, .length = 3},
              [](uint32_t x, uint32_t, uint16_t) { return static_cast<uint16_t>(x % 2 == 0 ? 9 : 8); });
    ChartRecolour item;
    item.chosenEntry = 1;
    item.entries.resize(2);
    // Taken after the resize, since growing the vector later would leave this reference dangling.
    ChartRecolourEntry& entry = item.entries[1];
    entry.startX = 2;
    entry.startY = 1;
    entry.width = -1;  // to the right edge
    entry.height = 1;
    entry.valueCount = 3;
    for (int s = 0; s < 3; ++s) {
        entry.findColour[s] = 9;
        entry.replaceColour[s] = 1;
    }
    // Differs from the chosen entry only in its row, so applying it by mistake would change the
    // first line of the result.
    item.entries[0] = entry;
    item.entries[0].startY = 0;  // not chosen
    ASSERT_EQ(Make(base, ItemList(item)), kChartOk);
    const TiffImage image = ReadTiff(Output());
    // Turns sample 2 of the 18 pixels into digits. In row 1 the rectangle starts at column 2, so
    // the 9 in column 0 stays and those in columns 2 and 4 become 1.
    std::string lines;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; ++x) lines += static_cast<char>('0' + image.At(x, y, 2));
    EXPECT_EQ(lines,
              "989898"
              "981818"
              "989898");
}

// A chart's values are ink amounts on every sample; a separated image keeps its extra samples
// complemented (255 is no ink), as its blank pixels are, so a patch, a recolour key and a blank pixel
// agree on what "no ink" is.
TEST_F(CompositorTest, ExtraSamplesOfASeparatedChartCarryTheInkComplemented) {
    const auto base = folder_.path() / "ten.tif";
    WriteTiff(
        base,
        {.width = 6, .length = 2, .samples = 10, .extraSamples = 6, .photometric = PHOTOMETRIC_SEPARATED},
        [](uint32_t, uint32_t, uint16_t s) { return static_cast<uint16_t>(s < 4 ? 0 : 255); });
    // One patch with ink 10 on the first sample up to 100 on the tenth, so a swapped or missed
    // sample shows.
    ChartPatchBlock patch = PatchBlock(1, 1, 10);
    for (int s = 0; s < 10; ++s) patch.values[static_cast<size_t>(s)] = 10 * (s + 1);
    // The blank pixels right of the patch, found as "no ink" and given ink 7 on every sample.
    ChartRecolour recolour;
    // The key colour and the chosen entry are not set here; the test relies on their initial
    // values standing for no ink and the first entry.
    recolour.entries.resize(1);
    ChartRecolourEntry& entry = recolour.entries[0];
    entry.startX = 2;
    entry.startY = 0;
    entry.width = -1;
    entry.height = 1;
    entry.valueCount = 10;
    for (int s = 0; s < 10; ++s) entry.replaceColour[s] = 7;
    ASSERT_EQ(Make(base, ItemList(patch, recolour)), kChartOk);
    const TiffImage image = ReadTiff(Output());
    for (uint16_t s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        const int amount = 10 * (s + 1);
        // The four ink samples store the amount itself and the six extra ones 255 less the amount:
        // sample 5 has 60 and is stored as 195, and recolour ink 7 is stored as 248.
        EXPECT_EQ(image.At(1, 1, s), s < 4 ? amount : 255 - amount);
        EXPECT_EQ(image.At(3, 0, s), s < 4 ? 7 : 248);
        EXPECT_EQ(image.At(3, 1, s), s < 4 ? 0 : 255);  // outside the recolour's rectangle
    }
}

TEST_F(CompositorTest, TemplateTagsThatAreMissingOrUnsupportedGiveTheirCodes) {
    struct Case {
        TiffSpec spec;
        int code;
    };
    // Each spec departs from a template that is accepted elsewhere in these tests. The last row
    // shows that compression as such is no obstacle: LZW loads where PackBits is refused.
    const Case cases[] = {
        {{.samples = 1, .photometric = PHOTOMETRIC_MINISBLACK}, kChartBadPhotometric},
        {{.bits = 32}, kChartBadBitsPerSample},
        {{.planar = PLANARCONFIG_SEPARATE}, kChartBadPlanarConfig},
        {{.withResolutionUnit = false}, kChartNoResolutionUnit},
        {{.compression = COMPRESSION_PACKBITS}, kChartBadCompression},
        {{.compression = COMPRESSION_LZW}, kChartOk},
    };
    for (const Case& c : cases) {
        const auto base = Template(c.spec);
        // No items are passed, so the code can only come from the template or the output.
        EXPECT_EQ(Make(base, {}), c.code) << c.spec.photometric << " " << c.spec.bits;
    }
    EXPECT_EQ(Make(folder_.path() / "missing.tif", {}), kChartCannotOpen);
    CHART_TIFF_INFO chart;
    std::memset(&chart, 0, sizeof chart);
    // Zero factors would give kChartBadRecord, so they are set to 1 and the empty paths are what
    // is reported.
    chart.scaleX = chart.scaleY = 1;
    EXPECT_EQ(COTRXMakeTiff().Make(chart), kChartPathMissing);
}

TEST_F(CompositorTest, NewImageNeedsItsBytesAndOneMebibyteFree) {
    const auto base = Template({.width = 10, .length = 4, .samples = 3});
    // 480 bytes of samples plus 1048576, so 1049056 in all.
    const uint64_t needed = 20 * 8 * 3 + 1048576;  // the template scaled to 20 x 8
    uint64_t free = 0;
    // The hook captures free by reference, so each assignment below changes what the next Make is
    // told.
    platform::SetFreeDiskBytesForTesting([&](const std::filesystem::path&) { return free; });
    EXPECT_EQ(Make(base, {}, 2, 1), kChartOk);  // unscaled: the template's copy takes the new pixels
    // Removes the result of the first call; otherwise the check for a missing output would find
    // that file.
    std::filesystem::remove(Output());
    // One byte short must fail and leave no output, while the exact amount further down is enough.
    free = needed - 1;
    EXPECT_EQ(Make(base, {}, 2, 2), kChartDiskFull);
    EXPECT_FALSE(std::filesystem::exists(Output()));
    free = needed;
    EXPECT_EQ(Make(base, {}, 2, 2), kChartOk);
    // The hook refers to a local variable and would outlive this test, so it has to be reset here.
    // The checks above use EXPECT, which lets a failing one still reach this line.
    platform::SetFreeDiskBytesForTesting({});
}

}  // namespace
}  // namespace workflow::test
