// The family-B text-configured colour engine: creation, the two resource steps (key-table text,
// tagged block with options and table shaping) and release.

#include "familyB/cm_ic_engine.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/cm_calib.h"
#include "engine/cm_ic_steps.h"
#include "engine/cm_table.h"
#include "engine/header_table.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace familyB {
namespace {

// The bounds are in units of 1/1024, so the scale may run from one eighth to eight times.
constexpr int32_t kMinScale = 128;
constexpr int32_t kMaxScale = 8192;
constexpr int32_t kCalibrationTableBytes = 512;  // 256 u16 a table
constexpr size_t kCalibrationFirstPair = 32;

// Channel codes up to 16, counts up to 16, eight or ten balance channels of which the light inks
// (codes 14 and 15) take no part in the balance.
constexpr CmIcTaggedRules kTaggedRules{
    .maxChannelCode = 16, .maxCount = 16, .balanceChannels = {8, 10}, .balanceSkipsLight = true};

// The slot of a version-5100 "inkd" code.
int32_t InkdSlot(int32_t code) {
    // Codes 0 to 10 go to slots 1 to 11 and codes 11 to 23 to slots 13 to 25; no code reaches slot
    // 12. Code 20, for example, gives slot 13, the ink limit. The caller must keep the code below
    // 24, or the index leaves the array.
    static constexpr int32_t kHighSlots[13] = {22, 24, 14, 15, 25, 16, 19, 17, 18, 13, 20, 23, 21};
    return code <= 10 ? 1 + code : kHighSlots[code - 11];
}

// Reads the ink data into numbered slots by one of two layouts: fixed positions of signed values
// in version 5000, a list of codes with unsigned values in 5100. Slots that the block does not
// name keep their contents.
int32_t ReadInkData(const HtBytes& bytes, size_t at, int32_t version, int32_t inkd[kIcInkdSlots]) {
    auto slot = [&](int32_t s) -> int32_t& { return inkd[s - 1]; };
    auto i16 = [&](size_t offset) { return static_cast<int32_t>(static_cast<int16_t>(bytes.U16(offset))); };
    if (version == 5000) {
        // The last value, for slot 19, lies at bytes 38 and 39, hence the 40. Slots 7 and 8 share
        // the one value at byte 16.
        if (!bytes.Has(at, 40)) return kHtBadData;
        for (int32_t i = 0; i < 6; ++i) slot(1 + i) = i16(at + 4 + 2 * i);
        slot(7) = slot(8) = i16(at + 16);
        for (int32_t i = 0; i < 11; ++i) slot(9 + i) = i16(at + 18 + 2 * i);
        return kHtOk;
    }
    if (!bytes.Has(at, 6)) return kHtBadData;
    // All the codes come first and the 16-bit values follow. With a count of 3 the codes are at
    // bytes 6 to 8 and the values at 9, 11 and 13. If two codes are the same, the later value
    // stays.
    const size_t count = bytes.U8(at + 5);
    if (!bytes.Has(at + 6, 3 * count)) return kHtBadData;
    for (size_t i = 0; i < count; ++i) {
        const int32_t code = bytes.U8(at + 6 + i);
        if (code >= 24) return kHtBadData;
        slot(InkdSlot(code)) = bytes.U16(at + 6 + count + 2 * i);
    }
    return kHtOk;
}

// The ink ids whose calibration tables an ink-set type takes, in channel order.
size_t InkIdsOf(int32_t inkSetType, const int32_t** ids) {
    // The eight-ink set is the first eight entries, so the light inks 14 and 15 must stay at the
    // end of the list.
    static constexpr int32_t kIds[kIcChannels] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    *ids = kIds;
    return inkSetType == 16 ? 10 : 8;
}

// Option 560: the calibration file's 256-entry tables of the ink set's inks replace the curves. The
// pair list and every table must lie within the bytes the file's size field covers, else the option
// is refused.
int32_t TakeCalibrationFile(CmIcEngine* engine, const CmOption& option) {
    // The length in this view is the one the file's size field covers, and every bounds check
    // below works against it.
    const auto* file = static_cast<const uint8_t*>(option.data);
    const HtBytes bytes{file, CmCalFileCoveredBytes(file, option.length)};
    if (!bytes.data || !bytes.Has(24, 4)) return kHtBadArgument;
    const uint32_t count = bytes.U32(24);
    if (count > 64 || !bytes.Has(kCalibrationFirstPair, 8 * size_t{count})) return kHtBadArgument;
    const int32_t* ids = nullptr;
    const size_t inks = InkIdsOf(engine->param.inkSetType, &ids);
    // The tables are gathered here first and copied to the engine only once all inks are found, so
    // a refused file leaves the engine's curves as they were.
    uint16_t curves[kIcChannels][256];
    for (size_t k = 0; k < inks; ++k) {
        bool found = false;
        // A pair is a table offset followed by an ink id. The first pair with the wanted id wins;
        // pairs of other inks are passed over without looking at their offsets.
        for (uint32_t p = 0; p < count && !found; ++p) {
            const size_t pair = kCalibrationFirstPair + 8 * size_t{p};
            if (static_cast<int32_t>(bytes.U32(pair + 4)) != ids[k]) continue;
            const size_t offset = bytes.U32(pair);
            if (!bytes.Has(offset, kCalibrationTableBytes)) return kHtBadArgument;
            for (int32_t j = 0; j < 256; ++j) curves[k][j] = bytes.U16(offset + 2 * j);
            found = true;
        }
        // One ink without a table refuses the whole option; a set is not mixed from file curves
        // and default curves.
        if (!found) return kHtBadArgument;
    }
    // With eight inks the last two curves are not touched and keep their i x 16 ramp.
    for (size_t k = 0; k < inks; ++k) std::copy(curves[k], curves[k] + 256, engine->output.inkCurves12[k]);
    engine->output.settings.calibrationMode = kIcCalibrationFile;
    return kHtOk;
}

// Option 514: a count byte n at byte 1 and the data from byte 3; any of the first n - 1 data bytes
// other than 0 means the printer's own data are given.
int32_t TakePrinterData(CmIcEngine* engine, const CmOption& option) {
    const HtBytes bytes{static_cast<const uint8_t*>(option.data), option.length};
    if (!bytes.data || !bytes.Has(0, 3)) return kHtBadArgument;
    const int32_t n = bytes.U8(1);
    // A count of 0 has to be caught, since n - 1 would turn into a huge size. A count of 4
    // examines the data bytes 3, 4 and 5.
    const size_t values = n > 0 ? static_cast<size_t>(n - 1) : 0;
    if (!bytes.Has(3, values)) return kHtBadArgument;
    IcSettings& settings = engine->output.settings;
    // The pointer goes into the caller's option data, which is not copied, so that data must live
    // as long as the settings are used.
    settings.printerData = bytes.data + 1;
    settings.printerDataCount = n;
    const bool any = std::any_of(bytes.data + 3, bytes.data + 3 + values, [](uint8_t b) { return b != 0; });
    settings.hasPrinterData = any ? 1 : 0;
    // This overrides the mode a calibration file has set, because CmIcReadOptions handles the file
    // first. The curves taken from the file stay in place.
    if (any) settings.calibrationMode = kIcPrinterData;
    return kHtOk;
}

// Keeps at most 11 characters, so there is room for the terminator; a longer name is cut.
void CopyName(const char* from, char (&to)[12]) {
    const size_t n = strnlen(from, sizeof to - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

// Clears the settings and then puts in the marks for values not yet known. It wipes everything, so
// it has to run before the options are read into the same structure.
void InitSettings(IcSettings* settings, int32_t inkTableId) {
    *settings = IcSettings{};
    settings->inkTableId = inkTableId;
    for (auto& triple : settings->triples) std::fill(std::begin(triple), std::end(triple), -1);
    memset(settings->tableBytes, 0xFF, sizeof settings->tableBytes);
    std::fill(std::begin(settings->tableCodes), std::end(settings->tableCodes), 255);
    settings->hasPrinterData = -1;
}

// Picks the row of the key table that fits the job and spreads its numbers over the engine and its
// output. The row's cmmId goes back as the next resource, which is the tagged block that
// TaggedStep then reads.
int32_t TextStep(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    const HalftoneParam& p = engine->param;
    const CmIcHeaderKeys keys{p.mode, engine->mediaKey, engine->subTypeKey, p.hRes, p.vRes, p.outputBits};
    // The row is selected into a local, so a failed selection does not replace the engine's row.
    CmIcHeaderRow row;
    if (const int32_t status = CmIcSelectHeaderRow(kCmIcHeaderRules, keys, block, length, &engine->textVersion, &row)) {
        return status;
    }
    engine->row = row;
    engine->cmmId = row.cmmId;
    engine->inkId = row.inkId;
    engine->kvdId = row.kvdId;
    engine->ditherId = row.yoskDither;
    engine->phaseId = row.yoskVinfo;
    // Names are held in the engine for now; CmIcReadOptions copies them into the settings during
    // the tagged step.
    memcpy(engine->inkSetName, row.inkSet, sizeof row.inkSet);
    memcpy(engine->microName, row.micro, sizeof row.micro);
    engine->output.kvdId = row.kvdId;
    engine->output.ditherId = row.yoskDither;
    engine->output.phaseId = row.yoskVinfo;
    InitSettings(&engine->output.settings, row.inkId);
    *next = row.cmmId;
    return kHtOk;
}

// Reads the block, then the options, then shapes the table. Shaping needs the levels from the
// first and the scale from the second, so the order is fixed.
int32_t TaggedStep(CmIcEngine* engine, const uint8_t* block, size_t length) {
    if (const int32_t status = CmIcReadTaggedBlock(&engine->output, block, length)) return status;
    const int32_t channels = engine->output.columns;
    const int32_t inkSet = engine->param.inkSetType;
    // The table's channel count has to agree with the job's ink set, eight for type 9 and ten for
    // type 16, since later steps index by both.
    if (!((inkSet == 9 && channels == 8) || (inkSet == 16 && channels == kIcChannels))) return kHtBadData;
    if (const int32_t status = CmIcReadOptions(engine)) return status;
    return CmIcShapeTable(engine);
}

}  // namespace

int32_t CmTokenToInt(const std::string& token) {
    return CmTextNumber(token);
}

int32_t CmIcReadTaggedBlock(CmIcOutput* output, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(16, 8)) return kHtBadData;
    const std::string_view versionText(reinterpret_cast<const char*>(block + 16), 4);
    if (versionText != "5000" && versionText != "5100") return kHtBadData;
    const int32_t version = versionText == "5000" ? 5000 : 5100;
    // The directory follows the count at byte 24 with 8 bytes an entry, a four-character tag and
    // an offset from the start of the block. Entry 2 is therefore at byte 40. The size is computed
    // in size_t, so that a large count does not wrap in 32 bits.
    const uint32_t count = bytes.U32(20);
    if (!bytes.Has(24, 8 * size_t{count})) return kHtBadData;
    for (uint32_t e = 0; e < count; ++e) {
        const size_t entry = 24 + 8 * size_t{e};
        const size_t at = bytes.U32(entry + 4);
        const std::string_view tag(reinterpret_cast<const char*>(block + entry), 4);
        // Tags other than these three are passed over with a good status, so a block may carry
        // further records. Only the ink data are read differently by version.
        int32_t status = kHtOk;
        if (tag == "inkd") {
            status = ReadInkData(bytes, at, version, output->inkd);
        } else if (tag == "abwp") {
            status = CmIcReadLevelTableOf(kTaggedRules, bytes, at, output);
        } else if (tag == "ctcn") {
            status = CmIcReadBalanceOf(kTaggedRules, bytes, at, &output->balance);
        }
        // The first bad record ends the reading; what earlier records wrote to the output stays
        // there.
        if (status != kHtOk) return status;
    }
    return kHtOk;
}

// Applies the job's options over the defaults and completes the settings. A missing list or option
// is no error, but a bad value ends the step.
int32_t CmIcReadOptions(CmIcEngine* engine) {
    engine->levelScale = kIcDefaultScale;
    IcSettings& settings = engine->output.settings;
    // CmFindOption searches a CmParam, and the engine keeps only the list, so the list is wrapped
    // in an otherwise empty one.
    CmParam holder{};
    holder.optionList = engine->options;
    if (engine->options) {
        if (const CmOption* scale = CmFindOption(&holder, kCmOptionDuty)) {
            if (!scale->data) return kHtBadArgument;
            int32_t value = 0;
            // Copied by bytes, so the option's data need not be aligned for an int32_t.
            memcpy(&value, scale->data, sizeof value);
            if (value < kMinScale || value > kMaxScale) return kHtBadArgument;
            engine->levelScale = value;
        }
        if (const CmOption* file = CmFindOption(&holder, kCmOptionCalibFile)) {
            if (const int32_t status = TakeCalibrationFile(engine, *file)) return status;
        }
        // Must come after the calibration file: when both are given and the printer's data are not
        // all zero, the mode ends as kIcPrinterData.
        if (const CmOption* data = CmFindOption(&holder, kCmOptionPrinterCalib)) {
            if (const int32_t status = TakePrinterData(engine, *data)) return status;
        }
    }
    // A value still at -1 means that no printer data option came, and it becomes a plain 0.
    if (settings.hasPrinterData < 0) settings.hasPrinterData = 0;
    settings.inkSetType = engine->param.inkSetType;
    settings.bitsPerDot = engine->param.outputBits;
    CopyName(engine->inkSetName, settings.inkSetName);
    CopyName(engine->microName, settings.microName);
    return kHtOk;
}

// Shapes the table in place, each step working on the result of the one before: light inks
// cleared, tone, balance, ink limit, then the job's scale. Changing the order changes the levels;
// the scale, for instance, acts on levels that have already been limited.
int32_t CmIcShapeTable(CmIcEngine* engine) {
    CmIcOutput& output = engine->output;
    // The light inks carry no levels of their own in a ten-channel table.
    if (output.columns > 9) {
        // The light inks are found by channel code, not by position, so their columns may stand
        // anywhere in the table.
        for (int32_t c = 0; c < output.columns; ++c) {
            if (output.channelCodes[c] != 14 && output.channelCodes[c] != 15) continue;
            for (int32_t r = 0; r < output.rows; ++r) output.levels[r][c] = 0;
        }
    }
    // When no ramp is made, the levels are left without resampling.
    if (CmIcMakeToneRamp(engine->adjust, output.baseGamma, engine->ramp)) CmIcResampleLevelsOf(&output, engine->ramp);
    if (const int32_t status = CmIcColourBalanceOf(&output, output.balance, engine->adjust)) return status;
    CmIcInkLimitOf(&output, output.inkd[kIcInkLimitSlot - 1]);
    // A scale of 1024 is a factor of one, so the pass is skipped; 512 stands for one half.
    if (engine->levelScale != kIcDefaultScale) {
        for (int32_t r = 0; r < output.rows; ++r) CmIcScaleLevels(output.levels[r], engine->levelScale, output.columns);
    }
    return kHtOk;
}

// Checks the job, allocates the engine and leaves it waiting for the text block, whose resource
// number is given as 0. The out parameters are written only on success.
int32_t CmIcNew(const CmParam* cmParam, const HalftoneParam* param, int32_t, int32_t* nextResource,
                CmIcEngine** engine) {
    if (!cmParam || !param || !nextResource || !engine) return kHtBadArgument;
    if (cmParam->intent != kCmIntentTextConfigured) return kHtBadData;
    if (!cmParam->adjustment) return kHtBadArgument;
    if (param->outputBits != 1 && param->outputBits != 2) return kHtBadArgument;
    if (param->inkSetType != 9 && param->inkSetType != 16) return kHtBadArgument;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<CmIcEngine*>(HtAllocLocked(&handle, &status, sizeof(CmIcEngine), 1));
    if (!made) return status;
    // The handle is stored before anything else can fail, because CmIcDelete takes it from the
    // engine to release the memory.
    made->handle = handle;
    if (!CmIcAdjustInRange(*cmParam->adjustment)) {
        CmIcDelete(made);
        return kHtBadArgument;
    }
    made->state = 1;
    made->mediaKey = cmParam->mediaKind;
    made->engineKind = cmParam->intent;
    made->subTypeKey = cmParam->cmSubType;
    made->levelScale = kIcDefaultScale;
    // The adjustments and halftone parameters are copied, but the option list is kept only as a
    // pointer. It must still be valid when the tagged block is set.
    made->adjust = *cmParam->adjustment;
    made->options = cmParam->optionList;
    made->param = *param;
    // The default curves are straight lines on a 12-bit scale, from 0 to 255 * 16 = 4080.
    for (int32_t k = 0; k < kIcChannels; ++k) {
        for (int32_t i = 0; i < 256; ++i) made->output.inkCurves12[k][i] = static_cast<uint16_t>(i * 16);
    }
    *nextResource = 0;
    *engine = made;
    return kHtOk;
}

// Takes the resources in their fixed order, one a call: state 1 expects the text, state 2 the
// tagged block. After that the state is 3 and a further call returns kHtBadData.
int32_t CmIcSetResource(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!engine || !nextResource) return kHtBadArgument;
    // Only the text step names a successor; after the tagged step the caller gets kNoResource and
    // knows that the engine needs nothing more.
    int32_t next = kNoResource;
    int32_t status = kHtOk;
    switch (engine->state) {
        case 1:
            status = TextStep(engine, block, length, &next);
            break;
        case 2:
            status = TaggedStep(engine, block, length);
            break;
        default:
            return kHtBadData;
    }
    // On failure neither the state nor the caller's resource number changes.
    if (status != kHtOk) return status;
    ++engine->state;
    *nextResource = next;
    return kHtOk;
}

CmIcOutput* CmIcGetOutput(CmIcEngine* engine) {
    // The output is part of the engine, so the pointer is good only until CmIcDelete.
    return engine ? &engine->output : nullptr;
}

int32_t CmIcDelete(CmIcEngine* engine) {
    if (!engine) return kHtOk;
    // The engine lies in the very memory being released, so the handle is copied out before the
    // unlock. If the unlock fails, the memory is not freed and its status is returned.
    const MemHandle handle = engine->handle;
    if (const int32_t unlocked = MemUnLock(handle)) return unlocked;
    return MemFree(handle);
}

// Wraps the typed functions for the library's untyped table. The create entry hands out an engine
// only on success, so the caller's pointer is not changed by a failure.
ColourEngineOps CmIcEngineOps() {
    ColourEngineOps ops{};
    ops.create = [](const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* next,
                    void** engine) {
        CmIcEngine* made = nullptr;
        const int32_t status = CmIcNew(cmParam, param, reserved, next, &made);
        if (status == kHtOk) *engine = made;
        return status;
    };
    ops.setResource = [](void* engine, const uint8_t* block, size_t length, int32_t* next) {
        return CmIcSetResource(static_cast<CmIcEngine*>(engine), block, length, next);
    };
    ops.output = [](void* engine) -> void* { return CmIcGetOutput(static_cast<CmIcEngine*>(engine)); };
    ops.destroy = [](void* engine) { return CmIcDelete(static_cast<CmIcEngine*>(engine)); };
    // Counts the engine's own block only, not the option data it points to.
    ops.memorySize = [](void*) { return static_cast<int32_t>(sizeof(CmIcEngine)); };
    return ops;
}

}  // namespace familyB
