#pragma once
// The two resources of the lookup-table engine's printer-calibration stage, from readable sources: the
// index (resource 991, format 1) that says which printer values belong to which ink and which row a
// device reads, and the curve resource (the header row's STAGE number) that turns a printer value
// into a correction factor per dot-size column.
//
// Index (after "kind stage-index"):
//   geometry VALUES ROWS COLUMNS   values of one patch group, rows and columns of the value table
//   channels KIND CELLS [NAME]     opens the channel list of an ink kind (and ink-set name), with one
//                                  or two cells a channel
//   channel ID CELL [CELL]         a channel of the open list and its cell positions
//   device NAME ROW COLUMN         the row (and, for one bit per dot, the column) a device reads
//   device NAME off                the device prints uncalibrated
// Curves (after "kind stage-curves"):
//   line ID X0 Y0 X1 Y1            the next column of channel ID: a line through (X0, Y0) and
//                                  (X1, Y1), Y in 1/256 above the factor 0.5 (128 is the factor 1);
//                                  every channel needs the same number of columns

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct StageIndexSource {
    struct ChannelList {
        uint8_t inkKind = 0;
        uint8_t cells = 1;
        std::string name;
        std::vector<std::vector<uint8_t>> channels;  // id, then its cells
    };
    struct Device {
        std::string name;
        uint8_t selector = 0;  // high nibble column, low nibble row; 255 off
    };
    std::vector<uint8_t> geometry;
    std::vector<ChannelList> lists;
    std::vector<Device> devices;
};

struct StageCurvesSource {
    struct Channel {
        uint16_t id = 0;
        std::vector<std::array<uint16_t, 4>> lines;
    };
    std::vector<Channel> channels;
};

bool WriteStageIndex(const StageIndexSource& source, std::vector<uint8_t>* block, std::string* error);
Fields StageIndexFields(StageIndexSource* source);
bool WriteStageCurves(const StageCurvesSource& source, std::vector<uint8_t>* block, std::string* error);
Fields StageCurvesFields(StageCurvesSource* source);
