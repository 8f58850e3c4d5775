// The family-B front end on the job layer: the versions each plug-in accepts, the ten-ink modifier, the
// ten-sample chart check, and the parameter words the driver hands the engine.

#include <gtest/gtest.h>

#include "familyB/front/profiles.h"
#include "joblayer/data_input.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyB {
namespace {

using platform::test_support::TempFolder;

// Tries the B1 range at both ends, inside it and one step outside each end, so an off-by-one in
// either comparison shows up.
TEST(FamilyBFrontEndTest, VersionsOfEachPlugIn) {
    struct Case {
        const joblayer::JobProfile* profile;
        uint16_t version;
        bool accepted;
    } cases[] = {
        {&kHalftoneB1Profile, 0x210, true},  {&kHalftoneB1Profile, 0x21A, true},
        {&kHalftoneB1Profile, 0x220, true},  {&kHalftoneB1Profile, 0x20F, false},
        {&kHalftoneB1Profile, 0x221, false}, {&kHalftoneB2Profile, 0x220, true},
        {&kHalftoneB2Profile, 0x210, false}, {&kHalftoneB3Profile, 0x220, true},
        {&kHalftoneB3Profile, 0x21F, false},
    };
    // A failure prints the version in decimal, so 0x20F appears as 527.
    for (const Case& c : cases) EXPECT_EQ(c.profile->acceptsVersion(c.version), c.accepted) << c.version;
}

// Runs two pixels through the modifier in place. Prepare comes first, sized by the modifier's own
// output line.
TEST(FamilyBFrontEndTest, TenInkModifierReordersAndComplements) {
    joblayer::CDataModifyNtoM modifier(2, 10, 10, kTenInkChannelMoves);
    ASSERT_EQ(modifier.Prepare(modifier.GetOutLineSize()), kRasterOk);
    uint8_t line[20] = {};
    // The first pixel stays zero, so complemented channels show as 0xFF; the second gets a
    // different value per channel, 0x10 to 0xA0, so a wrong order shows as well.
    for (int c = 0; c < 10; ++c) line[10 + c] = static_cast<uint8_t>(0x10 * (c + 1));
    ASSERT_EQ(modifier.Apply(line), kRasterOk);
    // Output 1 takes source 4 complemented: 0x50 becomes 255 - 80 = 0xAF. Output 2 takes source 1
    // as it is, 0x20.
    const uint8_t expected[20] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0x10, 0xAF, 0x20, 0x9F, 0x30, 0x40, 0x8F, 0x7F, 0x6F, 0x5F};
    EXPECT_TRUE(std::equal(std::begin(line), std::end(line), expected));
}

// At 720 across, 360 down passes and 180 does not; eight samples fail even at a good resolution,
// since the profile asks for ten.
TEST(FamilyBFrontEndTest, ChartCheckOfTheTenSampleForm) {
    TempFolder folder;
    const auto path = folder.path() / "chart.tif";
    struct Case {
        uint16_t samples;
        float x, y;
        int result;
    } cases[] = {
        {10, 720, 720, kRasterOk},      {10, 720, 360, kRasterOk},      {10, 720, 180, kRasterInvalid},
        {8, 720, 720, kRasterInvalid},
    };
    for (const Case& c : cases) {
        joblayer_test::InkChart chart;
        chart.samples = c.samples;
        chart.xResolution = c.x;
        chart.yResolution = c.y;
        // Each case overwrites the same chart, so it must be read before the next one is written.
        joblayer_test::WriteInkChart(path, chart);
        joblayer::TiffInfo info;
        EXPECT_EQ(joblayer::ReadTiffInfo(path.c_str(), &info, kHalftoneB1Profile.input.samplesPerPixel),
                  c.result)
            << c.samples << " " << c.x << " x " << c.y;
    }
}

// Only the prefix differs between the plug-ins. The number is padded to the three digits set in
// the profile, so 12 becomes 012.
TEST(FamilyBFrontEndTest, EachPlugInReadsItsOwnResourceNames) {
    const std::filesystem::path folder = "/plugins/HalftoneB2/Resources";
    EXPECT_EQ(plugin::ResourceFile(folder, kHalftoneB1Profile.halftoneResources, 12), folder / "HT" / "Nir012.bin");
    EXPECT_EQ(plugin::ResourceFile(folder, kHalftoneB2Profile.halftoneResources, 12), folder / "HT" / "Vatu012.bin");
    EXPECT_EQ(plugin::ResourceFile(folder, kHalftoneB3Profile.halftoneResources, 12), folder / "HT" / "NirV012.bin");
}

}  // namespace
}  // namespace familyB
