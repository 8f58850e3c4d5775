// HalftoneA1, the first family-A model.

#include <iterator>

#include "create_prn_file.h"
#include "family_a_model.h"

namespace {

// A job must match a row on media id and both resolutions. Id 11 at 1440 x 720 gives media 142,
// output type 9, 2 bits and size16; at 2880 x 1440 it gives 1 bit and size18. Id 38 has a row for
// 2880 x 1440 alone.
constexpr MediaModeRow kMediaModes[] = {
    {11, 1440, 720, 142, 9, 2, "size16"},  {11, 2880, 1440, 142, 9, 1, "size18"},
    {12, 1440, 720, 142, 9, 2, "size16"},  {12, 2880, 1440, 142, 9, 1, "size18"},
    {13, 1440, 720, 142, 9, 2, "size16"},  {13, 2880, 1440, 142, 9, 1, "size18"},
    {38, 2880, 1440, 158, 9, 1, "size18"}, {26, 1440, 720, 150, 9, 2, "size16"},
    {26, 2880, 1440, 150, 9, 1, "size18"}, {15, 720, 720, 144, 9, 2, "size17"},
    {15, 1440, 720, 144, 9, 2, "size16"},  {15, 2880, 1440, 144, 9, 1, "size18"},
    {25, 1440, 720, 144, 9, 2, "size16"},  {25, 2880, 1440, 144, 9, 1, "size18"},
    {39, 1440, 720, 153, 9, 2, "size16"},  {39, 2880, 1440, 153, 9, 1, "size18"},
    {16, 1440, 720, 107, 9, 2, "size16"},  {16, 2880, 1440, 107, 9, 1, "size18"},
};

std::unique_ptr<FamilyAWriter> MakeWriter() {
    return std::make_unique<CCreatePrnFile>();
}

// With no key rows, a job is matched by media id alone. estimatePageSize makes CHTSV::Execute hand
// the page size to the writer before the header is written.
const FamilyAModel kModel{
    .modes = kMediaModes,
    .keyModes = {},
    .resources = {{"", ""}, {"Ves", "Ves"}},
    .paperPathKeys = false,
    .estimatePageSize = true,
    .makeWriter = &MakeWriter,
    .rasterizer = {},
    .interleaveFolder = nullptr,
};

}  // namespace

const FamilyAModel& HalftoneA1Model() {
    return kModel;
}
