// Family D's readers of the text-configured colour engine: the engine core's readers with the
// family's bounds.

#include "fd_engine/ic_engine.h"

namespace familyd {

namespace {

// Supplies the three text steps of the colour engine: header, options and data record.
// InstallIcEngine registers these thin wrappers, and each leads to a reader below that checks its
// pointers and calls the engine core's reader. State passes between the steps through the
// CmIcEngine object.
int32_t HeaderStep(CmIcEngine* engine, const uint8_t* text, size_t length) {
    return CmIcReadTextBlock(text, length, engine);
}

int32_t OptionStep(CmIcEngine* engine, int32_t* next) {
    return Ht2ReadOptions(engine->options, engine, &engine->printerIds, &engine->inkScale, next);
}

int32_t IcDataStep(CmIcEngine* engine, const uint8_t* block, size_t length) {
    return CmIcParseIcData(engine, &engine->icData, block, length);
}

}  // namespace

int32_t CmIcReadTextBlock(const uint8_t* text, size_t length, CmIcEngine* engine) {
    if (!engine) return kHtBadArgument;
    return CmIcReadHeaderTableWith(kIcHeaderRules, engine, text, length);
}

int32_t CmIcParseIcData(CmIcEngine* engine, IcDataRecord* record, const uint8_t* text, size_t length) {
    if (!engine) return kHtBadArgument;
    // The leading colons call the engine's parser. It is given the ink kind, ink-set name and
    // resolutions, so these must be set in the engine object before this step.
    return ::CmIcParseIcData(record, {engine->inkKind, engine->inkSetName, engine->hRes, engine->vRes}, text, length);
}

int32_t Ht2ReadOptions(const CmOptionList* options, CmIcEngine* engine, CmIcPrinterIds* rows,
                       int32_t* bufferSize, int32_t* next) {
    if (!engine || !rows || !bufferSize || !next) return kHtBadArgument;
    // Cleared before reading, so no earlier value survives when the options do not set it.
    engine->table.calibration[kCalAnyId] = 0;
    *bufferSize = kIcDefaultBufferSize;
    return CmIcReadOptionsWith(kIcRowRules, options, engine, rows, bufferSize, next);
}

void InstallIcEngine() {
    CmIcInstallTextSteps(CmIcTextSteps{HeaderStep, OptionStep, IcDataStep});
}

}  // namespace familyd
