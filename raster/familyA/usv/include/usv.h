#pragma once
// The interface of the usv library, which plans the print passes of HalftoneA3 and HalftoneA4 from
// their table files and writes the raster commands into the print file. All results: 1 success,
// 0 failure.
//
// A test can install a table of the three operations in place of the library; with none installed
// the operations are the library's own.

#include <cstdint>
#include <cstdio>

struct UsvEngine;

// The lines handed to the library: a band of lineCount lines from firstLine, each plane at its pointer.
struct UsvBand {
    int32_t xOffset;
    int32_t stride;  // bytes per line of one plane
    int32_t firstLine;
    int32_t lineCount;
    uint8_t* planes[12];
};

// What the caller says about the page (kind 1): its length in raster lines and three further values.
struct UsvPageValues {
    int32_t pageLength;
    int16_t value;
    const char* channelOffsets;  // per-channel horizontal offsets as text, or null
    const int32_t* extra;
};
struct UsvPageLength {
    int32_t kind;
    UsvPageValues* values;
};

// Where the library reads its tables and writes its commands.
struct UsvTableSource {
    char folder[1024];
    FILE* stream;
    int32_t zero;
    int32_t highTableFolder;
};

struct UsvLibrary {
    int (*open)(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass,
                uint32_t modeWord, int32_t xOffset, int32_t bytesPerLine, int32_t lineCount,
                UsvTableSource* source, UsvPageLength* pageLength);
    int (*putBand)(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end);
    int (*close)(UsvEngine* engine);
};

// Installs a stand-in for the library (not owned); null restores the library.
void SetUsvLibrary(const UsvLibrary* library);
// The library's own operations, which a stand-in may call through to.
const UsvLibrary& UsvOwnLibrary();

int usv_open(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass, uint32_t modeWord,
             int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
             UsvPageLength* pageLength);
int usv_put_band(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end);
int usv_close(UsvEngine* engine);

// The cause of the engine's last failure (0 when none).
int usv_last_error(const UsvEngine* engine);
