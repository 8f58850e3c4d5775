// The printer models we ship fit what their rasterizer can print: every
// calibration index names a media, print mode and black ink that the model's
// media offer, and a job made from it finds a row in the rasterizer's media table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "models/model_table.h"

namespace models {
namespace {

// (driver media id, horizontal dpi, vertical dpi) rows that each bundled rasterizer prints.
using PrintRows = std::set<std::tuple<int, int, int>>;
const PrintRows kFamilyBRows = {{1, 720, 720},  {1, 1440, 720}, {1, 1440, 1440}, {1, 720, 1440},
                                {1, 2880, 1440}, {2, 720, 720},  {2, 1440, 720},  {2, 2880, 720},
                                {2, 720, 1440},  {3, 720, 720},  {3, 1440, 720}};
const std::map<std::string, PrintRows> kRasterizerRows = {
    {"HalftoneA1",
     {
         {11, 1440, 720}, {11, 2880, 1440}, {12, 1440, 720}, {12, 2880, 1440}, {13, 1440, 720},
         {13, 2880, 1440}, {38, 2880, 1440}, {26, 1440, 720}, {26, 2880, 1440}, {15, 720, 720},
         {15, 1440, 720}, {15, 2880, 1440}, {25, 1440, 720}, {25, 2880, 1440}, {39, 1440, 720},
         {39, 2880, 1440}, {16, 1440, 720}, {16, 2880, 1440},
     }},
    // The [PrintMode] rows of its PrintSettings.ini, each for both black inks.
    {"HalftoneA5",
     {{15, 720, 720}, {15, 1440, 720}, {15, 2880, 1440}, {11, 1440, 720}, {11, 2880, 1440}}},
    // The rows of their media tables that the Lumino 2200 and 6000 offer.
    {"HalftoneA2",
     {{2, 720, 720}, {2, 1440, 720}, {2, 2880, 1440}, {12, 720, 720}, {12, 1440, 720}, {12, 2880, 1440},
      {10, 1440, 720}, {10, 2880, 1440}}},
    // The rows of their media tables that the Lumino 3800 and 3850 offer.
    {"HalftoneA3", {{15, 1440, 720}, {25, 1440, 720}, {25, 2880, 1440}, {11, 1440, 720}, {11, 2880, 1440}}},
    {"HalftoneA4", {{15, 1440, 720}, {25, 1440, 720}, {25, 2880, 1440}, {11, 1440, 720}, {11, 2880, 1440}}},
    // Its compiled print modes with black ink 1 that the Lumino 4600 offers.
    {"HalftoneC1",
     {{15, 720, 720}, {15, 1440, 720}, {15, 2880, 1440}, {25, 1440, 720}, {25, 2880, 1440}, {16, 1440, 720},
      {16, 2880, 1440}}},
    {"HalftoneA6",
     {{2, 720, 720}, {2, 1440, 720}, {2, 2880, 1440}, {12, 720, 720}, {12, 1440, 720}, {12, 2880, 1440},
      {10, 1440, 720}, {10, 2880, 1440}}},
    // The rows of their compiled print modes that the Lumino 4400 and 4450 offer.
    {"HalftoneD1", {{11, 1440, 720}, {11, 2880, 1440}, {29, 1440, 720}, {15, 2880, 1440}}},
    {"HalftoneD2", {{11, 1440, 720}, {11, 2880, 1440}, {29, 1440, 720}, {15, 2880, 1440}}},
    // The [PrintMode] rows of their PrintSettings.ini (the ten-ink Lumino 10000, 10200 and 10400): media 1
    // with the lookup-table engine, media 2 (two bits) and 3 (one bit) with the method-2 engine.
    {"HalftoneB1", kFamilyBRows},
    {"HalftoneB2", kFamilyBRows},
    {"HalftoneB3", kFamilyBRows},
    // The [PrintMode] rows of its PrintSettings.ini, each for both black inks (the Lumino 4900).
    {"HalftoneE1", {{11, 720, 720}, {11, 1440, 720}, {11, 720, 1440}, {11, 1440, 1440}, {11, 2880, 1440}}},
};

TEST(ShippedModelsTest, EveryCalibrationIndexCanBePrintedAndMeasured) {
    CModelTable table(SHIPPED_RESOURCES_DIR, [](int32_t id) { return std::to_string(id); });
    ASSERT_EQ(table.LoadModelTable(), kTrue);
    ASSERT_GE(table.modelCount(), 1);
    std::set<std::string> rasterizersUsed;
    for (uint16_t model = 0; model < table.modelCount(); ++model) {
        const MODEL_INFO& info = table.Model(model);
        SCOPED_TRACE(info.driverName);
        EXPECT_EQ(info.driverName.rfind("ORVEX ", 0), 0u);
        EXPECT_FALSE(info.engineName.empty());
        ASSERT_TRUE(kRasterizerRows.contains(info.rasterizerName)) << info.rasterizerName;
        const PrintRows& rows = kRasterizerRows.at(info.rasterizerName);
        rasterizersUsed.insert(info.rasterizerName);
        ASSERT_FALSE(info.paperSources.empty());
        ASSERT_FALSE(info.calibIndexes.empty());

        for (const CALIB_INDEX& index : info.calibIndexes) {
            SCOPED_TRACE(index.id);
            EXPECT_EQ(table
                          .GetModeName(model, index.mediaId, index.horizontalResolution,
                                       index.verticalResolution, index.modeValue3)
                          .empty(),
                      false);
            std::vector<std::string> inks;
            table.GetBlackInkList(model, index.mediaId, inks);
            EXPECT_NE(std::find(inks.begin(), inks.end(),
                                std::to_string(index.blackInk) + ",50" + std::to_string(3 + index.blackInk)),
                      inks.end());
            for (const PAPER_SOURCE_INFO& source : info.paperSources) {
                const int driverMedia = table.GetDriverMediaId(model, index.mediaId, source.id);
                EXPECT_TRUE(rows.count(
                    {driverMedia, index.horizontalResolution, index.verticalResolution}))
                    << "paper source " << source.id;
            }
        }
        for (const MEDIA_INFO& media : info.media) {
            SCOPED_TRACE(media.mediaId);
            EXPECT_NE(table.GetBaseMediaId(model, media.baseMediaId), 0) << "base media is listed";
            // Every mode offered can be calibrated with a black ink the media supports.
            for (const MODE_INFO& mode : media.modes) {
                bool found = false;
                for (int16_t ink : {0, 1}) {
                    if (media.blackInkSupport != 2 && media.blackInkSupport != ink) continue;
                    found |= table.FindCalibIndex(model, media.mediaId, mode.value1, mode.value2, mode.value3,
                                                  ink) != 0;
                }
                EXPECT_TRUE(found) << mode.value1 << "x" << mode.value2;
            }
        }
        // Each base media's first mode names the calibration index sent to the
        // measuring plug-ins.
        std::vector<std::string> bases;
        table.GetBaseMediaModes(model, bases);
        ASSERT_FALSE(bases.empty());
        for (const std::string& base : bases) {
            int media = 0, h = 0, v = 0, third = 0;
            ASSERT_EQ(std::sscanf(base.c_str(), "%d,%d,%d,%d", &media, &h, &v, &third), 4);
            bool found = false;
            for (int16_t ink : {0, 1}) found |= table.FindCalibIndex(model, media, h, v, third, ink) != 0;
            EXPECT_TRUE(found) << base;
        }
        for (const APPLY_CALIB_INDEX& apply : info.applyCalibIndexes) {
            CALIB_INDEX from, to;
            EXPECT_EQ(table.GetCalibIndex(model, apply.id, from, false), kTrue);
            EXPECT_EQ(table.GetCalibIndex(model, apply.appliedId, to, false), kTrue);
        }
    }
    EXPECT_EQ(rasterizersUsed.size(), kRasterizerRows.size()) << "a bundled rasterizer prints for no model";
}

}  // namespace
}  // namespace models
