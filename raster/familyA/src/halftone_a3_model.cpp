// HalftoneA3 and HalftoneA4: the family-A front end with eighteen argument keys, a key table tried
// before the media table, resources named by black ink under HT, the usv print output, and a writer
// whose nozzle-pattern page lengths are the one difference between the two.

#include "a3_rasterizer.h"
#include "a3_writer.h"
#include "family_a_models.h"

namespace family_a {

namespace {

constexpr MediaModeRow Row(int32_t media, int32_t code, int32_t h, int32_t v) {
    return {media, h, v, code, 9, 2, "size16"};
}

constexpr MediaModeRow kMediaModes[] = {
    Row(15, 144, 1440, 720), Row(15, 144, 1440, 1440),                           //
    Row(25, 145, 1440, 720), Row(25, 145, 1440, 1440), Row(25, 145, 2880, 1440),  //
    Row(39, 153, 1440, 720), Row(39, 153, 1440, 1440), Row(39, 153, 2880, 1440),  //
    Row(16, 107, 1440, 720), Row(16, 107, 1440, 1440),                           //
    Row(11, 142, 1440, 720), Row(11, 142, 1440, 1440), Row(11, 142, 2880, 1440),  //
    Row(12, 142, 1440, 720), Row(12, 142, 1440, 1440), Row(12, 142, 2880, 1440),  //
    Row(38, 142, 1440, 720), Row(38, 142, 1440, 1440), Row(38, 142, 2880, 1440),  //
    Row(13, 142, 1440, 720), Row(13, 142, 1440, 1440), Row(13, 142, 2880, 1440),  //
    Row(3, 130, 2880, 1440),                                                     //
    Row(26, 150, 1440, 720), Row(26, 150, 1440, 1440),
};
static_assert(std::size(kMediaModes) == 25);

// Matched by the record's media key, not its media id.
constexpr MediaModeRow kKeyModes[] = {Row(352, 158, 2880, 1440)};

template <uint32_t At720, uint32_t At1440>
std::unique_ptr<FamilyAWriter> MakeWriter() {
    return std::make_unique<a3::CCreatePrnFile>(a3::PatternPageLengths{At720, At1440});
}

constexpr FamilyAModel ModelWith(std::unique_ptr<FamilyAWriter> (*makeWriter)()) {
    return {
        .modes = kMediaModes,
        .keyModes = kKeyModes,
        .resources = {{"HT/PK", "HT/MK"}, {"Wex", "Wex"}},
        .paperPathKeys = true,
        .estimatePageSize = false,
        .makeWriter = makeWriter,
        .rasterizer = {.keywords = KeywordSet::kPaperPath,
                       .writePageFormat = &WritePaperFormat,
                       .makePrintOutput = &MakeUsvOutput,
                       .closeUnguarded = true},
        .interleaveFolder = "SV",
    };
}

const FamilyAModel kA3 = ModelWith(&MakeWriter<640, 1300>);
const FamilyAModel kA4 = ModelWith(&MakeWriter<660, 1330>);

}  // namespace

}  // namespace family_a

const FamilyAModel& HalftoneA3Model() {
    return family_a::kA3;
}

const FamilyAModel& HalftoneA4Model() {
    return family_a::kA4;
}
