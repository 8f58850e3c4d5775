// The built OXTRi1 plug-in on the bundled data of the build's program folder: every
// bundled printer opens, and its chart is described for every media folder.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/chart_items.h"
#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"

namespace {

namespace fs = std::filesystem;

// Loads the built plug-in as a host program would, with dlopen and its one entry function, and
// drives it by operation codes and parameter blocks alone. Call turns the entry's result parameter
// into a return value, and Block makes a zeroed block for a printer. Every sequence starts with
// kXcrOpen and ends with kXcrClose on the same block, with the chart made in between where one is
// needed. The media to try are read from the resource folders, so a media folder added there is
// tested without a change here.
class BundledPlugIn : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes a missing symbol fail here and not in the middle of a test; RTLD_LOCAL
        // keeps the plug-in's symbols out of the test program's lookups.
        library_ = dlopen(OXTRI1_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        entry_ = reinterpret_cast<XCREntryFn>(dlsym(library_, kXcrEntryName));
        ASSERT_NE(entry_, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp stopped at a failed ASSERT, so the handle can
        // be null here.
        if (library_ != nullptr) dlclose(library_);
    }
    int Call(uint32_t operation, XCR_PARAM* param) {
        // A start value that no test expects, so an entry that returns without writing its result
        // is noticed.
        int32_t result = -99;
        entry_(operation, param, &result);
        return result;
    }
    static XCR_PARAM Block(const char* printer) {
        XCR_PARAM param{};
        param.blockSize = kXcrBlockSize;
        // One byte less than the field is copied; the zeroed block supplies the terminator even
        // for a name that is too long.
        std::strncpy(param.printerModel, printer, sizeof param.printerModel - 1);
        return param;
    }

    void* library_ = nullptr;
    XCREntryFn entry_ = nullptr;
};

TEST_F(BundledPlugIn, EveryBundledPrinterOpensAndDescribesItsChartForEveryMedia) {
    const fs::path resources = fs::path(OXTRI1_PATH).parent_path() / "OXTRi1" / "Resources";
    struct Printer {
        const char* name;
        const char* model;
        int channels;
        // Left at 0 except for the two Lumino8TopFeed printers, which give 7.
        int32_t topMargin = 0;  // millimetres: where the model's page puts the canvas
    };
    for (const Printer& printer :
         {Printer{"ORVEX Lumino 4000", "Lumino6", 4}, Printer{"ORVEX Lumino 7100", "Lumino8", 4},
          Printer{"ORVEX Lumino 9500", "Lumino8", 4}, Printer{"ORVEX Lumino 5000", "Lumino8Samples", 8},
          Printer{"ORVEX Lumino 2200", "Lumino8", 4}, Printer{"ORVEX Lumino 6000", "Lumino8Samples", 8},
          Printer{"ORVEX Lumino 3800", "Lumino8TopFeed", 4, 7},
          Printer{"ORVEX Lumino 3850", "Lumino8TopFeed", 4, 7},
          Printer{"ORVEX Lumino 4400", "Lumino8SamplesLLK", 8},
          Printer{"ORVEX Lumino 4450", "Lumino8SamplesLLK", 8},
          Printer{"ORVEX Lumino 4600", "Lumino8Samples", 8}, Printer{"ORVEX Lumino 10000", "Lumino10", 10},
          Printer{"ORVEX Lumino 10200", "Lumino10", 10}, Printer{"ORVEX Lumino 10400", "Lumino10", 10},
          Printer{"ORVEX Lumino 4900", "Lumino8SamplesLLK", 8}}) {
        SCOPED_TRACE(printer.name);
        std::vector<std::string> media;
        for (const auto& entry : fs::directory_iterator(resources / printer.model)) {
            if (entry.is_directory()) media.push_back(entry.path().filename().string());
        }
        // Without this an empty folder would let the loops below pass without checking anything.
        ASSERT_FALSE(media.empty());
        // One entry more than there are media folders; the last takes the index 009999, which must
        // come back as unsupported.
        std::vector<HOST_MEDIA_ENTRY> entries(media.size() + 1);
        for (size_t i = 0; i < media.size(); ++i) std::strcpy(entries[i].calibIndex, media[i].c_str());
        std::strcpy(entries.back().calibIndex, "009999");
        // The list only points into entries, and Open writes the supported marks there, so the
        // vector must not be resized until they have been checked.
        HOST_MEDIA_LIST list{static_cast<uint16_t>(entries.size()), entries.data()};

        // This first opening only checks the media list; each medium below gets its own block and
        // its own open and close.
        XCR_PARAM open = Block(printer.name);
        open.hostMediaList = &list;
        ASSERT_EQ(Call(kXcrOpen, &open), 0);
        EXPECT_EQ(open.magic, kXcrMagic);
        for (size_t i = 0; i < media.size(); ++i) EXPECT_EQ(entries[i].supported, 1) << media[i];
        EXPECT_EQ(entries.back().supported, 0);
        EXPECT_EQ(Call(kXcrClose, &open), 0);

        for (const std::string& index : media) {
            SCOPED_TRACE(index);
            // A fresh block for each medium, so that nothing from the previous chart can satisfy
            // the checks.
            XCR_PARAM param = Block(printer.name);
            std::strcpy(param.baseCalibIndex, index.c_str());
            std::strcpy(param.calibIndex, index.c_str());
            std::strcpy(param.printerSerial, "0000000000");
            param.blackInkFlag = 1;
            CHART_TIFF_INFO chart{};
            param.chartInfo = &chart;
            ASSERT_EQ(Call(kXcrOpen, &param), 0);
            ASSERT_EQ(Call(kXcrMakeChart, &param), 0) << std::hex << param.errorDetail;
            EXPECT_EQ(GetChannelCount(param.inkCountCode), printer.channels);
            // Ten patches for each channel. The chart's patch item below holds ten more than the
            // block reports: with 4 channels the block says 40 and the item 50.
            EXPECT_EQ(param.patchCount, printer.channels * 10);
            // The canvas lands where the model's page puts it; the raster starts 5 mm in.
            EXPECT_EQ(param.topMargin, printer.topMargin);
            EXPECT_EQ(param.leftMargin, 5);
            ChartItemWalker walker(chart.items, chart.itemBytes);
            ChartItem item;
            // The order of the items counts: the patch block comes first and the label text
            // second.
            ASSERT_EQ(walker.Next(item), 1);
            EXPECT_EQ(item.patchBlock.patchCount, printer.channels * 10 + 10);
            EXPECT_EQ(item.patchBlock.valueCount, printer.channels);
            ASSERT_EQ(walker.Next(item), 1);
            EXPECT_EQ(item.type, kChartItemText);
            EXPECT_EQ(item.text.colour[3], 255);  // the label prints in black ink
            EXPECT_EQ(Call(kXcrClose, &param), 0);
        }
    }
}

TEST_F(BundledPlugIn, MeasureBeforeTheChartIsRefused) {
    XCR_PARAM param = Block("ORVEX Lumino 7100");
    ASSERT_EQ(Call(kXcrOpen, &param), 0);
    EXPECT_EQ(param.instrumentGeneration, 1);
    // Opening alone is not enough for a measurement. The refused call leaves the block open, and
    // closing it must still succeed.
    EXPECT_EQ(Call(kXcrMeasure, &param), kXcrInvalidCall);
    EXPECT_EQ(Call(kXcrClose, &param), 0);
}

}  // namespace
