#pragma once
// The raster-conversion library's exported interface: the caller's parameter records, the client
// callback table, the result codes and the eight QOMA_ operations. The library owns no file, heap or
// resource of its own; everything goes through the callbacks the caller hands to QOMA_StartJob.

#include <cstdint>

extern "C" {

struct QomaMode {
    int32_t modeNumber;  // low byte selects the print mode of the model definition
    int32_t variant;     // 0 to 4: the entry of every five-entry array of the weave resource
};

struct QomaGeometry {
    int32_t bytesPerRow;  // bytes per plane row of the caller's raster data
    int32_t pageRows;     // page rows, counted with the rows the head cannot reach
    int16_t planeCount;   // 1 to 16
    int16_t unused;
};

struct QomaOptions {
    int16_t correction;  // head-offset correction in micrometres, -128 to 127
    int16_t unused;
    const int8_t* perPlane;  // one signed byte per plane, -16 to 16
    uint32_t flags;          // bit 0: page-start feed; bit 1: ring sized to the head span
};

struct QomaHeadSize {
    int16_t top;
    int16_t bottom;
};

struct QomaLineBlock {
    const uint8_t* const* lines;  // one pointer per line; planes follow each other inside a line
    int32_t planeStride;
    int16_t lineCount;  // 1 or 2
    int32_t firstRow;   // page row of the first line
};

struct QomaValue {
    int32_t first;
    int32_t second;
    int32_t third;
    uint8_t hasStartSection;
    uint8_t hasClosingSection;
    uint8_t hasFourthSlot;
};

// The fourteen client entries, in the order the plug-in fills them. LoadResource reports the size of
// the block it returns, so that every read of a resource stays inside it.
struct QomaCallbacks {
    void* (*Alloc)(uint32_t size);
    void* (*Realloc)(void* block, uint32_t size);
    void (*Free)(void* block);
    void (*MemCopy)(void* destination, const void* source, uint32_t count);
    void (*MemMove)(void* destination, const void* source, uint32_t count);
    void (*MemSet)(void* destination, int32_t value, uint32_t count);
    int32_t (*CountLeadingZeros)(const uint8_t* data, int32_t count);
    int32_t (*CountTrailingZeros)(const uint8_t* data, int32_t count);
    bool (*Write)(void* context, const void* data, int32_t count, int32_t endFlag);
    void* WriteContext;
    const uint8_t* (*LoadResource)(void* context, uint32_t number, uint32_t* size);
    void* ResourceContext;
    void (*FreeResource)(void* context, const uint8_t* block);
    void (*Log)(const char* format, ...);
};

struct QomaJob;

int32_t QOMA_GetMemorySize(const QomaMode* mode, const QomaGeometry* geometry, const QomaOptions* options,
                           int32_t* sizes, const QomaCallbacks* callbacks);
int32_t QOMA_StartJob(QomaJob** handle, const QomaMode* mode, const QomaGeometry* geometry,
                      const QomaOptions* options, QomaHeadSize* headSize, const QomaCallbacks* callbacks);
int32_t QOMA_StartPage(QomaJob* job, int32_t leftOffset, const uint8_t* inkIds);
int32_t QOMA_DrawData(QomaJob* job, const QomaLineBlock* block);
int32_t QOMA_EndPage(QomaJob* job);
void QOMA_EndJob(QomaJob* job);
void QOMA_AbortJob(QomaJob* job);
int32_t QOMA_GetValue(QomaJob* job, int32_t kind, QomaValue* value);

}  // extern "C"

// Result codes: 0 for success, the others grouped by module.
enum QomaResult : int32_t {
    kQomaOk = 0,
    kQomaStartPageNoJob = 1,
    kQomaEndPageNoJob = 2,
    kQomaDrawDataNoJob = 3,
    kQomaNoCallbacks = 4,
    kQomaMissingCallback = 6,
    kQomaNullArgument = 7,
    kQomaBadArgument = 9,
    kQomaBadPlaneByte = 10,
    kQomaBadPageArgument = 11,
    kQomaUnknownInk = 12,
    kQomaNullLineBlock = 13,
    kQomaBadLineBlock = 14,
    kQomaPlaneSlotsNotFilled = 15,
    kQomaPlaneCodeMissing = 16,
    kQomaNullSizes = 21,
    kQomaBadValueRequest = 22,
    kQomaDensityWithoutOffsets = 23,
    kQomaJobNotAllocated = 31,
    kQomaBandBufferNotAllocated = 32,
    kQomaShiftTablesNotAllocated = 33,
    kQomaByteMaskComplementNotAllocated = 34,
    kQomaBlankRowNotAllocated = 35,
    kQomaMaskTablesNotAllocated = 36,
    kQomaMaskSetListNotAllocated = 37,
    kQomaCycleMasksNotAllocated = 38,
    kQomaDensityRecordsNotAllocated = 39,
    kQomaDensitySortNotAllocated = 40,
    kQomaRepeatPlaneIndexNotAllocated = 41,
    kQomaDotSwitchNotAllocated = 42,
    kQomaColourCodesNotAllocated = 45,
    kQomaStartPageState = 51,
    kQomaEndPageState = 52,
    kQomaDrawDataState = 53,
    kQomaGetValueState = 54,
    kQomaBadSwitchState = 55,
    kQomaEntryDoesNotReport = 61,
    kQomaHeadSkipsBlankRows = 62,
    kQomaBadModelDefinition = 70,
    kQomaBadInkTable = 71,
    kQomaBadWeave = 72,
    kQomaGrownPageAboveHead = 80,
    kQomaModelNotAllocated = 101,
    kQomaModelTablesNotAllocated = 102,
    kQomaModelDefinitionNotLoadable = 111,
    kQomaPlanePositionsNotAllocated = 112,
    kQomaModeNotListed = 114,
    kQomaModelListsNotAllocated = 115,
    kQomaInkTableNotLoadable = 121,
    kQomaInkListsNotAllocated = 122,
    kQomaWeaveNotLoadable = 131,
    kQomaShiftTablesArrayNotAllocated = 133,
    kQomaColumnMasksNotAllocated = 134,
    kQomaStaggerNotAllocated = 135,
    kQomaPlaneListNotAllocated = 136,
    kQomaRowOffsetsNotAllocated = 137,
    kQomaEntrySizesNotAllocated = 138,
    kQomaEntriesNotAllocated = 139,
    kQomaEntrySectionsNotAllocated = 141,
    kQomaEntryArraysNotAllocated = 142,
    kQomaSectionArraysNotAllocated = 151,
    kQomaMaskRows1NotAllocated = 161,
    kQomaMaskRows2NotAllocated = 162,
    kQomaRemapNotAllocated = 171,
    kQomaPlaneCodesNotAllocated = 172,
    kQomaSwitchCodesNotAllocated = 173,
    kQomaFeedScalingNotAllocated = 174,
    kQomaDensityNotAllocated = 175,
    kQomaRepeatPlaneNotAllocated = 176,
    kQomaDensityWithoutWidth = 180,
    kQomaPlannerNotAllocated = 201,
    kQomaSectionCopyNotAllocated = 202,
    kQomaPlanNotAllocated = 203,
    kQomaNoCurrentPass = 221,
    kQomaNoNextPass = 222,
    kQomaNoRestartPass = 223,
    kQomaNoTailStart = 224,
    kQomaTailWindowTooShort = 240,
    kQomaNoTailSection = 241,
    kQomaSlotWithoutEntry = 242,
    kQomaPlaneColourMissing = 243,
    kQomaNoRunInPasses = 244,
    kQomaTailWindowAboveSection = 245,
    kQomaNoKindOnePosition = 252,
    kQomaNegativeFeed = 253,
    kQomaNoFeedPositions = 254,
    kQomaNoCycleSection = 260,
    kQomaCmdOutNotAllocated = 301,
    kQomaCmdOutBuffersNotAllocated = 302,
    kQomaNegativeHPosition = 317,
    kQomaRasterBlockTooLarge = 318,
    kQomaWriteResolutionFailed = 331,
    kQomaWritePrintMethodFailed = 332,
    kQomaWriteModeTableHeaderFailed = 333,
    kQomaWriteModeTableFailed = 334,
    kQomaWriteFeedFailed = 335,
    kQomaWriteHPositionFailed = 336,
    kQomaWriteRasterHeaderFailed = 337,
    kQomaWriteRasterDataFailed = 338,
    kQomaWriteCRFailed = 339,
    kQomaWriteDotSizeFailed = 341,
    kQomaWriteSetupEndFailed = 342,
    kQomaWriteColourModeFailed = 343,
    kQomaWriteZeroFeedFailed = 344,
    kQomaLineRingNotAllocated = 401,
    kQomaLineRingRowsNotAllocated = 402,
    kQomaLineRingFlagsNotAllocated = 403,
    kQomaLineRingEdgesNotAllocated = 404,
};
