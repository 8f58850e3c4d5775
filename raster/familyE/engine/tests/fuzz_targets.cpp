// Each entry hands the input to one reader over a fresh pool and releases everything afterwards.

#include "fuzz_targets.h"

#include <initializer_list>
#include <memory>

#include "engine/mem.h"
#include "fe_engine/dot_adjust.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/pa_ink_table.h"
#include "fe_engine/pipeline_a.h"
#include "fe_engine/pb_colour.h"
#include "fe_engine/pb_table.h"
#include "fe_engine/screen_set.h"
#include "fe_engine/select_table.h"
#include "fe_engine/status.h"

namespace {

using namespace familye;

// A pool for one input, deleted with everything in it.
class FuzzPool {
public:
    FuzzPool() {
        MemInit();
        int32_t err = 0;
        pool_ = EnginePoolNew(&err);
    }
    ~FuzzPool() {
        if (pool_) EnginePoolDelete(pool_);
        MemTerm();
    }
    EnginePool* get() const { return pool_; }

private:
    EnginePool* pool_ = nullptr;
};

InkList JobInks(int32_t set) {
    InkList list{};
    InkListBuild(&list, set, 0, 0);
    return list;
}

}  // namespace

int FuzzFamilyESelectTable(const uint8_t* data, size_t size) {
    HtSelectRow row{};
    for (int32_t inkSet : {9, 0}) {
        const HtSelectKey key{3, 11, 4, 1, inkSet, 720, 720, 2};
        HtSelectParse(data, size, key, &row);
    }
    return 0;
}

int FuzzFamilyEDotTable(const uint8_t* data, size_t size) {
    FuzzPool pool;
    if (!pool.get()) return 0;
    int32_t err = 0;
    auto* table = EnginePoolNewArray<DotTable>(pool.get(), 1, &err);
    if (!table || DotTableAllocLevels(table, 256, pool.get()) != 0) return 0;
    for (int32_t set : {1, 9}) {
        const InkList list = JobInks(set);
        if (DotTableParse(table, data, size, &list, kPipelineBDotFill) == 0)
            DotTableSingleSize(table, 1, 256);
    }
    return 0;
}

// Pipeline A's reading: 511-level tables, 256-level resources expanded, then the dot record built
// from what was read.
int FuzzFamilyEDotTablePipelineA(const uint8_t* data, size_t size) {
    FuzzPool pool;
    if (!pool.get()) return 0;
    int32_t err = 0;
    auto* table = EnginePoolNewArray<DotTable>(pool.get(), 1, &err);
    if (!table || DotTableAllocLevels(table, kPipelineADotRows, pool.get()) != 0) return 0;
    const InkList list = JobInks(16);
    if (DotTableParse(table, data, size, &list, kPipelineADotFill) != 0) return 0;
    DotTableSingleSize(table, 1, kPipelineADotRows);
    auto record = std::make_unique<PipelineADotRecord>();
    PipelineADotRecordBuild(*table, record.get());
    return 0;
}

int FuzzFamilyEScreen(const uint8_t* data, size_t size) {
    FuzzPool pool;
    if (!pool.get()) return 0;
    int32_t err = 0;
    auto* set = EnginePoolNewArray<ScreenSet>(pool.get(), 1, &err);
    if (!set) return 0;
    set->slotCount = 1;
    for (int32_t mode : {kScreenRowPairs, kScreenAsStored}) {
        for (int32_t inks : {1, 4, 10}) {
            int32_t offsets[kInkListChannels][2];
            bool offsetsSet = false;
            ScreenSlot slot{};
            if (ScreenMatrixRead(&slot, data, size, inks, mode, pool.get(), offsets, &offsetsSet) == 0) {
                set->slots[0] = slot;
            }
            ScreenOffsetsRead(set, data, size, inks, pool.get());
        }
    }
    return 0;
}

int FuzzFamilyECorrection(const uint8_t* data, size_t size) {
    FuzzPool pool;
    if (!pool.get()) return 0;
    int32_t err = 0;
    const InkList list = JobInks(1);
    for (int32_t kind : {1, 2}) {
        const DotAdjustParams params{600, nullptr, 0, nullptr, 0, "", "Gloss", &list, 1, kind};
        CorrectionPlan plan;
        CorrectionPlanRead(data, size, params, 4, &plan);
    }
    // The same bytes as a calibration block.
    auto* table = EnginePoolNewArray<DotTable>(pool.get(), 1, &err);
    EngineResource* reader = EngineResourceOpen(pool.get(), nullptr, &err);
    if (!table || !reader) return 0;
    table->inkCount = list.count;
    for (int32_t k = 0; k < list.count; ++k) table->inks[k].id = list.ids[k];
    const DotAdjustParams calibration{600, nullptr, 0, data, size, "", "Gloss", &list, 1, 2};
    DotTableAdjust(table, calibration, pool.get(), reader, kDotAdjustLevelsB);
    EngineResourceClose(reader);
    return 0;
}

int FuzzFamilyEColour(const uint8_t* data, size_t size) {
    // Table mode with colour control, then mono mode; an object that reads is adjusted and built
    // into the colour grid, so a header the reader lets through reaches the code that relies on it.
    for (int32_t tableMode : {1, 0}) {
        FuzzPool pool;
        if (!pool.get()) return 0;
        ColourSlot slot{};
        slot.gammaTarget = -1;
        slot.scale = 512;
        slot.controlMode = tableMode ? 2 : 0;
        int32_t err = 0;
        if (tableMode) {
            slot.control = EnginePoolNewArray<PipelineBColourControl>(pool.get(), 1, &err);
            if (!slot.control) return 0;
        }
        auto* colour = EnginePoolNewArray<PipelineBColour>(pool.get(), 1, &err);
        if (!colour || PipelineBReadTags(colour, &slot, tableMode, data, size, pool.get()) != 0) continue;
        if (PipelineBColourAdjust(colour, &slot, slot.scale, 0, pool.get()) != 0) continue;
        auto* grid = EnginePoolNewArray<PipelineBToneGrid>(pool.get(), 1, &err);
        const int32_t ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The grid is built for one read object in sixteen: it is the slow part.
        static int built = 0;
        if (grid && built++ % 16 == 0)
            ColourTableBuild(grid, colour, colour->outputs == 8 ? 7 : colour->outputs, ids, 32, pool.get());
    }
    return 0;
}

// Pipeline A's tag reader and the whole reshaping under an adjustment that runs every step.
int FuzzFamilyEInkTable(const uint8_t* data, size_t size) {
    auto table = std::make_unique<InkTable>();
    if (InkTableRead(table.get(), data, size) != kFeOk) return 0;
    InkTableReshape(table.get(), ToneAdjust{20, -10, 300, 5, -5, 7, -7, -20, 1}, 900);
    return 0;
}
