// HalftoneA2: the family-A front end with its own media table, resources named by black ink, and the
// writer that asks the printer for its nozzle check.

#include <array>
#include <iterator>

#include "a2_writer.h"
#include "family_a_models.h"

namespace family_a {

namespace {

struct Medium {
    int32_t id;
    int32_t code;
    bool at720;  // has a 720 x 720 row
};

constexpr Medium kMedia[] = {
    {2, 144, true},  {12, 144, true}, {38, 124, true},  {16, 124, true},  {4, 124, true},   {13, 124, true},
    {5, 124, true},  {14, 124, true}, {6, 124, true},   {15, 124, true},  {39, 124, true},  {17, 124, true},
    {40, 126, true}, {18, 126, true}, {50, 126, true},  {51, 126, true},  {41, 126, true},  {19, 126, true},
    {23, 126, true}, {24, 126, true}, {10, 145, false}, {63, 145, false}, {55, 153, false}, {52, 153, false},
    {67, 124, true}, {68, 124, true}, {56, 126, true},  {71, 124, true},  {74, 124, true},  {75, 124, true},
    {72, 124, true}, {73, 124, true},
};

// Every medium's print modes in this order; the media without a 720 x 720 row have the last two.
constexpr MediaModeRow kModes[] = {
    {0, 720, 720, 0, 9, 2, "size16"},
    {0, 1440, 720, 0, 9, 2, "size18"},
    {0, 2880, 1440, 0, 9, 1, "size5"},
};

constexpr size_t CountRows() {
    size_t rows = 0;
    for (const Medium& medium : kMedia) rows += medium.at720 ? 3 : 2;
    return rows;
}

constexpr auto kMediaModes = [] {
    std::array<MediaModeRow, CountRows()> rows{};
    size_t next = 0;
    for (const Medium& medium : kMedia) {
        for (size_t mode = medium.at720 ? 0 : 1; mode < std::size(kModes); ++mode) {
            rows[next] = kModes[mode];
            rows[next].mediaId = medium.id;
            rows[next].media = medium.code;
            ++next;
        }
    }
    return rows;
}();
static_assert(kMediaModes.size() == 92);

std::unique_ptr<FamilyAWriter> MakeWriter() {
    return std::make_unique<a2::CCreatePrnFile>();
}

const FamilyAModel kModel{
    .modes = kMediaModes,
    .keyModes = {},
    .resources = {{"Pk8", "Mk8"}, {"Dovpe", "Dovme"}},
    .paperPathKeys = false,
    .estimatePageSize = true,
    .makeWriter = &MakeWriter,
    .rasterizer = {},
    .interleaveFolder = nullptr,
};

}  // namespace

}  // namespace family_a

const FamilyAModel& HalftoneA2Model() {
    return family_a::kModel;
}
