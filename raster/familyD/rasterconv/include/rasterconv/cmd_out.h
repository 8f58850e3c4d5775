#pragma once
// The printer-command writer: page set-up commands, relative feeds, horizontal positions, raster
// headers and rows (raw or run-length coded), carriage returns and the colour/monochrome switch.

#include <cstdint>

#include "rasterconv/model.h"

// A run-length coder: writes the coded form of `count` bytes to `out` (or only counts it when `out` is
// null) and returns its size.
using QomaRunLengthCoder = int32_t (*)(const QomaCallbacks* callbacks, int32_t minimum, const uint8_t* data,
                                       int32_t count, uint8_t* out);

struct QomaCmdOut {
    const QomaCallbacks* callbacks;
    int32_t position;
    int32_t bytesPerRow;
    QomaRunLengthCoder coder;
    uint8_t* rowBuffer;
    uint8_t compress;
    uint8_t* blankBuffer;
    int32_t blankSize;
    const QomaCommandTable* commands;
    int32_t pendingFeed;
    int32_t capacity;  // band bytes per row: the widest row the buffers take
    bool firstRemapWins;  // generation E: the first matching colour remap entry applies, not the last
};

int32_t CmdOut_New(const QomaCallbacks* callbacks, const QomaCommandTable* commands, int32_t bandBytesPerRow,
                   QomaCmdOut** out);
void CmdOut_Delete(QomaCmdOut* cmd);
int32_t CmdOut_MemorySize(const QomaCmdOut* cmd);
void CmdOut_StartPage(QomaCmdOut* cmd, int32_t position);
void CmdOut_AddFeed(QomaCmdOut* cmd, int32_t value);
void CmdOut_ShiftPosition(QomaCmdOut* cmd, int32_t value);
int32_t CmdOut_WriteResolution(QomaCmdOut* cmd);
int32_t CmdOut_WritePrintMethod(QomaCmdOut* cmd);
int32_t CmdOut_WriteModeTable(QomaCmdOut* cmd);
int32_t CmdOut_WriteFeed(QomaCmdOut* cmd, int32_t target);
int32_t CmdOut_WriteHPosition(QomaCmdOut* cmd, int32_t x);
int32_t CmdOut_WriteRasterHeader(QomaCmdOut* cmd, uint8_t colour, int32_t bytes, int32_t rows, bool compress,
                                 const uint8_t* blankRow);
int32_t CmdOut_WriteRasterData(QomaCmdOut* cmd, const uint8_t* row, bool useBlank);
int32_t CmdOut_WriteCR(QomaCmdOut* cmd);
int32_t CmdOut_WriteDotSize(QomaCmdOut* cmd);
int32_t CmdOut_WriteSetupEnd(QomaCmdOut* cmd);
int32_t CmdOut_WriteColourMode(QomaCmdOut* cmd, uint8_t value);
// ESC ( v with the value 0, between the sub-passes of one pass at the same paper position (344).
int32_t CmdOut_WriteZeroFeed(QomaCmdOut* cmd);
int32_t CmdOut_WriteFeedAndEnd(QomaCmdOut* cmd, int32_t target);
int32_t CmdOut_WritePageStart(QomaCmdOut* cmd, int32_t target, bool firstFeed);
int32_t CmdOut_RunLength(const uint8_t* data, int32_t count);
int32_t CmdOut_CompressedSize(const QomaCmdOut* cmd, const uint8_t* row, int32_t count);

// The two coders, for the writer and for tests and benchmarks: repeat-first (minimum above 0) and
// literal-first (minimum below 0).
int32_t CmdOut_CodeRepeatFirst(const QomaCallbacks* callbacks, int32_t minimum, const uint8_t* data,
                               int32_t count, uint8_t* out);
int32_t CmdOut_CodeLiteralFirst(const QomaCallbacks* callbacks, int32_t minimum, const uint8_t* data,
                                int32_t count, uint8_t* out);
