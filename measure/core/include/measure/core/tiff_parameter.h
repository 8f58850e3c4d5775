#pragma once
// The chart record's item list, built from the model folder's TiffSettings.ini (one
// section INFO<n> an item) and TiffGrad.txt (the colours of object n).

#include <cstdint>
#include <string>
#include <vector>

#include "common/chart_items.h"
#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"
#include "measure/core/ini_ctrl.h"

// The chart as the make-chart operation lays it out.
struct ChartLayout {
    int32_t chartPatchCount = 0;  // with the identification patches
    int16_t rowLength = 0;        // patches a run, with the identification patches
    int16_t firstRow = 0;
    int16_t secondOffset = 0;
    int16_t valueCount = 0;
    char colourCode[10] = {};  // one digit a patch of a ten-patch block
    std::string fieldSelection;
    int32_t valueBytes = 0;
    std::vector<int32_t> values;  // chartPatchCount x valueCount
    std::string chartImageFile;   // the picture pasted on the canvas
};

class CTiffParameter {
public:
    explicit CTiffParameter(const CIniCtrl& settings) : settings_(settings) {}
    virtual ~CTiffParameter() = default;

    // Builds the item list into items and fills the record (its item pointer points
    // into items). 0, -9, -11, -15 or a negative reader result. A failing item is
    // left out; the detail bits it set stay in the block.
    int Build(XCR_PARAM* param, CHART_TIFF_INFO* info, const std::string& localizePath,
              const std::string& modelFolder, const ChartLayout& layout, std::vector<uint8_t>& items);

private:
    struct Item;
    const CIniCtrl& settings_;
};
