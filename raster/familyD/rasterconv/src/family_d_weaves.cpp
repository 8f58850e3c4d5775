// The family-D weaves. The head has 180 nozzles per plane at 180 per inch, so neighbouring nozzles are
// 4 rows apart at 720 rows per inch and 8 at 1440. Each weave uses 179 nozzles, a count prime to the
// pitch: a feed of 179 rows then prints every row exactly once. A start section of one-row feeds fills
// the rows above the first main pass, each start pass leaving to the later passes the rows they print.

#include "rasterconv/family_d_weaves.h"

namespace {

constexpr int16_t kUsedNozzles = 179;

SvWeaveEntry StartAndMain(uint16_t pitch) {
    SvSection start;
    start.kind = 0;
    start.first = 0;
    start.last = pitch - 1;
    start.feeds = {1};
    start.nozzleRanges = {{0, kUsedNozzles}};

    SvSection main;
    main.kind = 1;
    main.first = kUsedNozzles;
    main.last = 0;  // the page's last printable row
    main.feeds = {kUsedNozzles};
    main.nozzleRanges = {{0, kUsedNozzles}};

    SvWeaveEntry entry;
    entry.pitch = pitch;
    entry.sections = {start, main};
    return entry;
}

}  // namespace

SvWeave FamilyDWeaveResource(FamilyDWeave kind) {
    SvWeave weave;
    const bool fineRows = kind != FamilyDWeave::k1440x720;
    weave.dotResolution = kind == FamilyDWeave::k2880x1440 ? 2880 : 1440;
    weave.inputDivisor = weave.dotResolution;
    weave.rowResolution = fineRows ? 1440 : 720;
    weave.hResolution = weave.dotResolution;
    weave.vResolution = weave.rowResolution;
    weave.baseUnit = 2880;
    weave.bitsPerDot = 2;
    weave.runLengthMin = 2;
    weave.dotSize = 0x10;
    weave.method = fineRows ? 0x11 : 0x10;
    const uint16_t pitch = fineRows ? 8 : 4;
    const uint32_t span = static_cast<uint32_t>(pitch * (kFamilyDNozzles - 1) + 1);
    for (SvVariant& variant : weave.variants) variant.ringHeight = span;
    weave.planeList = {0, 1, 2, 4, 5, 6, 16, 17};
    weave.rowOffsets.assign(weave.planeList.size(), 0);
    for (auto& slots : weave.slots) slots = {0, 0, 0, -1};
    weave.entries = {StartAndMain(pitch)};
    return weave;
}
