// The printer-command writer. Every command is one Write of exactly its bytes; a failed Write leaves
// the head position unchanged and returns the command's own code.

#include "rasterconv/cmd_out.h"

#include <climits>

#include "engine/le_fields.h"
#include "rasterconv/alloc.h"

namespace {

// Builds printer commands in small stack buffers and passes them to the caller's Write callback,
// along with raster rows sent either raw or run-length coded. One writer object carries the head
// position, the pending feed and the settings of the current raster block from call to call.
// CmdOut_StartPage has to set the position before feeds are worked out from it.
// CmdOut_WriteRasterHeader has to come before the row data, because it fixes the row width, the
// compression choice and the coded blank row that CmdOut_WriteRasterData uses.
constexpr uint8_t kEsc = 0x1B;
// Bounds both the row width and the row count of a block, so each fits the 16-bit fields of the
// raster header.
constexpr int32_t kLargestBlock = 0x7FFF;

// The callback's result is read as true or false, and false is turned into the failure code the
// caller chose. The end flag is handed on untouched; here only the carriage return and the setup
// end pass 1.
int32_t Send(const QomaCmdOut* cmd, const uint8_t* bytes, int32_t count, int32_t endFlag, int32_t failure) {
    const QomaCallbacks* callbacks = cmd->callbacks;
    return callbacks->Write(callbacks->WriteContext, bytes, count, endFlag) ? kQomaOk : failure;
}

// ESC ( c with a 16-bit parameter length; the parameters follow at byte 5.
void Header(uint8_t* bytes, uint8_t command, uint16_t length) {
    bytes[0] = kEsc;
    bytes[1] = '(';
    bytes[2] = command;
    HtWriteLe16(bytes + 3, length);
}

// A null out asks the coder for the coded length alone, which is how CmdOut_CompressedSize uses
// it.
int32_t Code(const QomaCmdOut* cmd, const uint8_t* row, int32_t count, uint8_t* out) {
    return cmd->coder(cmd->callbacks, cmd->commands->runLengthMin, row, count, out);
}

}  // namespace

// Stores the callbacks and the command table by pointer, so both must outlive the writer. On
// failure *out is left untouched and whatever was allocated is released here.
int32_t CmdOut_New(const QomaCallbacks* callbacks, const QomaCommandTable* commands, int32_t bandBytesPerRow,
                   QomaCmdOut** out) {
    QomaCmdOut* cmd = QomaAllocArray<QomaCmdOut>(callbacks, 1);
    if (cmd == nullptr) return kQomaCmdOutNotAllocated;
    cmd->callbacks = callbacks;
    cmd->bytesPerRow = bandBytesPerRow;
    // Keeps the width the buffers were sized for; bytesPerRow changes with each raster header, and
    // this value is what new widths are checked against.
    cmd->capacity = bandBytesPerRow;
    cmd->commands = commands;
    // Each buffer holds twice the row width, so a 100-byte row may grow to 200 bytes when coded.
    // Widening before the multiplication keeps a large width from overflowing int32_t, and a
    // negative width counts as 0.
    const size_t bufferBytes = 2 * static_cast<size_t>(bandBytesPerRow > 0 ? bandBytesPerRow : 0);
    cmd->rowBuffer = QomaAllocArray<uint8_t>(callbacks, bufferBytes);
    cmd->blankBuffer = QomaAllocArray<uint8_t>(callbacks, bufferBytes);
    // Both pointers are assigned before this test, so CmdOut_Delete never reads an unset one.
    if (cmd->rowBuffer == nullptr || cmd->blankBuffer == nullptr) {
        CmdOut_Delete(cmd);
        return kQomaCmdOutBuffersNotAllocated;
    }
    // A minimum of 0 also lands on the literal-first coder, but the raster header and
    // CmdOut_CompressedSize both rule out coding in that case.
    cmd->coder = commands->runLengthMin < 1 ? CmdOut_CodeLiteralFirst : CmdOut_CodeRepeatFirst;
    *out = cmd;
    return kQomaOk;
}

void CmdOut_Delete(QomaCmdOut* cmd) {
    if (cmd == nullptr) return;
    QomaFree(cmd->callbacks, cmd->rowBuffer);
    QomaFree(cmd->callbacks, cmd->blankBuffer);
    // The object goes last because the callbacks used for freeing are read from it.
    cmd->callbacks->Free(cmd);
}

// Two buffers of twice the capacity make the factor 4: a capacity of 100 adds 400 bytes to the
// size of the object.
int32_t CmdOut_MemorySize(const QomaCmdOut* cmd) {
    return static_cast<int32_t>(sizeof(QomaCmdOut)) + 4 * cmd->capacity;
}

void CmdOut_StartPage(QomaCmdOut* cmd, int32_t position) {
    cmd->position = position;
    cmd->pendingFeed = 0;
}

// Feeds add up here and nothing is sent until the next CmdOut_WriteFeed.
void CmdOut_AddFeed(QomaCmdOut* cmd, int32_t value) {
    cmd->pendingFeed += value;
}

// Changes only the recorded position, and so the size of the next computed feed: at 100, a shift
// of 20 turns a feed to 150 from 50 into 30.
void CmdOut_ShiftPosition(QomaCmdOut* cmd, int32_t value) {
    cmd->position += value;
}

int32_t CmdOut_WriteResolution(QomaCmdOut* cmd) {
    const QomaCommandTable* table = cmd->commands;
    uint8_t bytes[9];
    Header(bytes, 'D', 4);
    HtWriteLe16(bytes + 5, static_cast<uint16_t>(table->baseUnit));
    // Resolutions are sent as divisors of the base unit: a base of 1440 with 720 vertical and 360
    // horizontal gives 2 and 4. Both resolutions must be non-zero, and each quotient must fit one
    // byte.
    bytes[7] = static_cast<uint8_t>(table->baseUnit / table->vResolution);
    bytes[8] = static_cast<uint8_t>(table->baseUnit / table->hResolution);
    return Send(cmd, bytes, 9, 0, kQomaWriteResolutionFailed);
}

int32_t CmdOut_WritePrintMethod(QomaCmdOut* cmd) {
    uint8_t bytes[6];
    Header(bytes, 'm', 1);
    bytes[5] = cmd->commands->method;
    return Send(cmd, bytes, 6, 0, kQomaWritePrintMethodFailed);
}

int32_t CmdOut_WriteModeTable(QomaCmdOut* cmd) {
    const QomaCommandTable* table = cmd->commands;
    if (table->modeTableLength == 0) return kQomaOk;
    uint8_t bytes[6];
    // The length counts the leading byte 1 as well as the table, so 20 table bytes are announced
    // as 21. The table follows in a second Write with its own failure code.
    Header(bytes, 'f', static_cast<uint16_t>(table->modeTableLength + 1));
    bytes[5] = 1;
    const int32_t code = Send(cmd, bytes, 6, 0, kQomaWriteModeTableHeaderFailed);
    if (code != kQomaOk) return code;
    return Send(cmd, table->modeTable, table->modeTableLength, 0, kQomaWriteModeTableFailed);
}

// The feed is relative: the distance from the recorded position to the target, or the pending feed
// when that is not 0. A pending feed is therefore sent even if the head already stands at the
// target.
int32_t CmdOut_WriteFeed(QomaCmdOut* cmd, int32_t target) {
    int32_t value = target - cmd->position;
    if (cmd->pendingFeed != 0) {
        value = cmd->pendingFeed;
        cmd->pendingFeed = 0;
    } else if (value == 0) {
        return kQomaOk;
    }
    uint8_t bytes[9];
    Header(bytes, 'v', 4);
    // The cast keeps the two's complement bits, so a feed of -1 goes out as four 0xFF bytes.
    HtWriteLe32(bytes + 5, static_cast<uint32_t>(value));
    const int32_t code = Send(cmd, bytes, 9, 0, kQomaWriteFeedFailed);
    if (code == kQomaOk) cmd->position = target;
    return code;
}

int32_t CmdOut_WriteHPosition(QomaCmdOut* cmd, int32_t x) {
    if (x < 0) return kQomaNegativeHPosition;
    if (x == 0) return kQomaOk;
    uint8_t bytes[9];
    Header(bytes, '$', 4);
    HtWriteLe32(bytes + 5, static_cast<uint32_t>(x));
    return Send(cmd, bytes, 9, 0, kQomaWriteHPositionFailed);
}

int32_t CmdOut_WriteRasterHeader(QomaCmdOut* cmd, uint8_t colour, int32_t bytesPerRow, int32_t rows,
                                 bool compress, const uint8_t* blankRow) {
    // A row wider than the coding buffers were made for would be coded past their end.
    if (bytesPerRow > kLargestBlock || rows > kLargestBlock || bytesPerRow < 0 || rows < 0 ||
        bytesPerRow > cmd->capacity)
        return kQomaRasterBlockTooLarge;
    const QomaCommandTable* table = cmd->commands;
    uint8_t colourByte = colour;
    uint8_t bitsPerDot = static_cast<uint8_t>(table->bitsPerDot);
    // Without firstRemapWins the last match counts: codes {2, 2} with replacements {7, 9} turn
    // colour 2 into 9, and with it into 7. Any match also sets 3 bits per dot.
    for (uint16_t i = 0; i < table->remapCount; ++i) {
        if (table->remapCodes[i] == colour) {
            colourByte = table->remapReplacements[i];
            bitsPerDot = 3;
            if (cmd->firstRemapWins) break;
        }
    }
    // A run-length minimum of 0 turns compression off even if the caller asked for it.
    cmd->compress = compress && table->runLengthMin != 0;
    cmd->bytesPerRow = bytesPerRow;
    // The blank row is coded once per block, so later blank rows are sent from the buffer without
    // coding them again. Without compression blankRow is not read.
    if (cmd->compress) cmd->blankSize = Code(cmd, blankRow, bytesPerRow, cmd->blankBuffer);
    uint8_t bytes[9] = {kEsc, 'i', colourByte, cmd->compress, bitsPerDot};
    HtWriteLe16(bytes + 5, static_cast<uint16_t>(bytesPerRow));
    HtWriteLe16(bytes + 7, static_cast<uint16_t>(rows));
    return Send(cmd, bytes, 9, 0, kQomaWriteRasterHeaderFailed);
}

int32_t CmdOut_WriteRasterData(QomaCmdOut* cmd, const uint8_t* row, bool useBlank) {
    // Uncompressed blocks ignore useBlank, so row must then point to real bytes even for a blank
    // row.
    if (!cmd->compress) return Send(cmd, row, cmd->bytesPerRow, 0, kQomaWriteRasterDataFailed);
    if (useBlank) return Send(cmd, cmd->blankBuffer, cmd->blankSize, 0, kQomaWriteRasterDataFailed);
    const int32_t size = Code(cmd, row, cmd->bytesPerRow, cmd->rowBuffer);
    return Send(cmd, cmd->rowBuffer, size, 0, kQomaWriteRasterDataFailed);
}

int32_t CmdOut_WriteCR(QomaCmdOut* cmd) {
    const uint8_t cr = 0x0D;
    return Send(cmd, &cr, 1, 1, kQomaWriteCRFailed);
}

int32_t CmdOut_WriteDotSize(QomaCmdOut* cmd) {
    uint8_t bytes[7];
    Header(bytes, 'e', 2);
    bytes[5] = 0;
    bytes[6] = cmd->commands->dotSize;
    return Send(cmd, bytes, 7, 0, kQomaWriteDotSizeFailed);
}

int32_t CmdOut_WriteSetupEnd(QomaCmdOut* cmd) {
    uint8_t bytes[6];
    Header(bytes, 'd', 1);
    bytes[5] = 0;
    return Send(cmd, bytes, 6, 1, kQomaWriteSetupEndFailed);
}

int32_t CmdOut_WriteColourMode(QomaCmdOut* cmd, uint8_t value) {
    uint8_t bytes[7];
    Header(bytes, 'K', 2);
    bytes[5] = 0;
    bytes[6] = value;
    return Send(cmd, bytes, 7, 0, kQomaWriteColourModeFailed);
}

int32_t CmdOut_WriteZeroFeed(QomaCmdOut* cmd) {
    // A feed of 0 moves no paper: the position and any pending feed stay as they are.
    uint8_t bytes[9];
    Header(bytes, 'v', 4);
    HtWriteLe32(bytes + 5, 0);
    return Send(cmd, bytes, 9, 0, kQomaWriteZeroFeedFailed);
}

// A feed that turns out to be unnecessary still counts as success, so the setup end is sent all
// the same.
int32_t CmdOut_WriteFeedAndEnd(QomaCmdOut* cmd, int32_t target) {
    const int32_t code = CmdOut_WriteFeed(cmd, target);
    return code != kQomaOk ? code : CmdOut_WriteSetupEnd(cmd);
}

// Stops at the first failure and returns its code. Without firstFeed neither the feed nor the
// setup end is sent here, which leaves both to the caller.
int32_t CmdOut_WritePageStart(QomaCmdOut* cmd, int32_t target, bool firstFeed) {
    int32_t code = CmdOut_WriteResolution(cmd);
    if (code == kQomaOk) code = CmdOut_WritePrintMethod(cmd);
    if (code == kQomaOk) code = CmdOut_WriteModeTable(cmd);
    if (code == kQomaOk) code = CmdOut_WriteDotSize(cmd);
    if (code == kQomaOk && firstFeed) code = CmdOut_WriteFeedAndEnd(cmd, target);
    return code;
}

int32_t CmdOut_CompressedSize(const QomaCmdOut* cmd, const uint8_t* row, int32_t count) {
    // INT_MAX makes a coded row look longer than any raw one, so a size comparison settles on raw
    // data.
    if (cmd->commands->runLengthMin == 0) return INT_MAX;
    return Code(cmd, row, count, nullptr);
}
