// The three entry points of the usv library. Inside, a failing step throws its last-error code; here
// it becomes the 0 result and the engine's last error.

#include <cstring>
#include <memory>
#include <new>

#include "commands.h"
#include "engine.h"
#include "pass.h"
#include "plan.h"
#include "store.h"
#include "tables.h"

namespace usv {
namespace {

// Null means the library's own operations. It is shared by the whole process and set without a
// lock.
const UsvLibrary* g_installed = nullptr;

// Unpacks the mode word. For example 0x90 has bits 4 and 7 set: mode class 1, two bits per pixel
// and, as no paper bit is set, a cut sheet with form feed and a reset for the next page.
ModeBits DecodeMode(uint32_t word) {
    ModeBits m;
    auto bit = [&](int n) { return (word >> n) & 1u; };
    m.variant = static_cast<int>(bit(0));
    m.mirrored = bit(2) != 0;
    m.modeClass = bit(5) ? 2 : bit(4) ? 1 : 0;
    m.bitsPerPixel = bit(7) ? 2 : 1;
    // The paper bits exclude one another: the first one set in the order 3, 8, 9, 13 decides, and
    // the others are ignored.
    if (bit(3)) {
        m.paperKind = 3, m.nextPageReset = false, m.formFeed = true;
    } else if (bit(8)) {
        m.paperKind = 3, m.nextPageReset = false;
    } else if (bit(9)) {
        m.paperKind = 0, m.nextPageReset = true;
    } else if (bit(13)) {
        m.paperKind = 3, m.nextPageReset = true;
    } else {
        m.paperKind = 0, m.nextPageReset = true, m.formFeed = true;
    }
    m.extended = bit(10) != 0;
    m.bit14 = bit(14) != 0;
    m.weave106 = m.extended || m.bit14;
    m.sizeOnly = bit(11) != 0;
    m.anyMedia = bit(12) != 0;
    m.rotation = bit(15) != 0;
    return m;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw Failure{kBadJob};
}

// Takes the page length and the optional extras from the caller's record. Without a record the
// page is as long as the image and nothing is shifted. Needs lineCount, the decoded mode and the
// channel count to be set already.
void ReadPageRecord(UsvEngine& e, const UsvPageLength* record) {
    int kind = 0;
    int length = e.lineCount;
    int value = -1;
    const char* shifts = nullptr;
    const int32_t* extra = nullptr;
    if (record != nullptr && record->values != nullptr) {
        kind = record->kind;
        if (kind != 0 && kind != 1) throw Failure{kBadJob};
        length = record->values->pageLength;
        value = record->values->value;
        if (kind == 1) {
            shifts = record->values->channelOffsets;
            extra = record->values->extra;
        }
    }
    // The page may be longer than the image but not shorter, and the extra length is accepted for
    // cut sheets only.
    if (length < e.lineCount) throw Failure{kBadJob};
    e.pageLength = length;
    e.hasPad = length > e.lineCount;
    if (e.hasPad && e.mode.paperKind != 0) throw Failure{kBadJob};
    e.dotIndexValue = value;
    e.extra = extra != nullptr ? *extra : 0;
    if (shifts != nullptr) {
        e.hasChannelShift = true;
        const size_t length = std::strlen(shifts);
        for (int c = 0; c < e.channels; ++c) {
            // The text has three leading characters, then two hex digits per channel: channel 0 at
            // 3 and 4, channel 2 at 7 and 8. Text that ends too early fails the job.
            const size_t at = 3 + 2 * static_cast<size_t>(c);
            if (at + 1 >= length) throw Failure{kBadJob};
            // The cast makes the byte signed: FE is -2, which at two bits per pixel becomes a
            // shift of -4 bits.
            const auto byte = static_cast<int8_t>(HexDigit(shifts[at]) * 16 + HexDigit(shifts[at + 1]));
            e.channelShift[c] = byte * e.mode.bitsPerPixel;
        }
    }
}

void Open(UsvEngine& e, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass, uint32_t modeWord,
          int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
          UsvPageLength* pageLength) {
    if (source == nullptr || hRes == 0 || vRes == 0 || bytesPerLine <= 0 || lineCount < 0) throw Failure{kBadJob};
    e.inkSet = inkSet;
    e.hRes = hRes;
    e.vRes = vRes;
    e.mediaClass = mediaClass;
    e.xOffset = xOffset;
    e.bytesPerLine = bytesPerLine;
    e.lineCount = lineCount;
    e.source = source;
    e.mode = DecodeMode(modeWord);
    // Channel count by ink set; 0 marks the sets 4 to 6, which are refused.
    static constexpr int kChannels[] = {1, 4, 3, 6, 0, 0, 0, 7, 8};
    if (inkSet < 0 || inkSet > 8 || kChannels[inkSet] == 0) throw Failure{kBadJob};
    e.channels = kChannels[inkSet];
    ReadPageRecord(e, pageLength);

    ReadVerticalParams(e, LoadTable(*source, 1001));
    ReadFeatureFlags(e, LoadTable(*source, 1014));
    ChoosePrintMode(e, *source);
    ReadWeave(e, *source);
    ReadHeadOffsets(e, LoadTable(*source, 107), e.extra != 0 ? LoadTable(*source, 108) : Table{});
    // The shifts were read before table 1001 gave their limit, so they are checked only now. The
    // limit is scaled to bits like the shifts.
    const int maxShift = e.vertical.maxChannelOffset * e.Bits();
    for (int c = 0; c < e.channels; ++c) {
        if (std::abs(e.channelShift[c]) > maxShift && e.hasChannelShift) throw Failure{kBadJob};
    }

    SetLineGeometry(e);
    ReadPayload(e, e.print.payloadNumber != -1 ? LoadTable(*source, 109) : Table{});

    SetupPhases(e);
    BuildMaskTables(e, LoadTable(*source, e.Bits() == 1 ? 103 : 104));
    // A size-only engine ends here without a line store, which is why OwnPutBand refuses it.
    if (e.mode.sizeOnly) return;
    AllocateStore(e);
    // Flush copies this state back to begin another page, so it has to be taken before any line or
    // pass changes it.
    e.snapshot = e.state;
    ResetPlanner(e);
}

// Without wait this only marks the end of the data and prints nothing. With wait it runs passes
// until the page is finished.
void Flush(UsvEngine& e, bool wait) {
    e.state.endOfData = true;
    if (!wait) return;
    try {
        for (;;) PrintNextPass(e);
    } catch (const Failure& failure) {
        // kFinished is the loop's normal way out; any other code is a real failure and goes on to
        // Guarded. After a good flush the result is 1 while the last error reads kFinished.
        if (failure.code != kFinished) throw;
        e.lastError = kFinished;
    }
    if (e.mode.nextPageReset) {
        e.state = e.snapshot;
        ResetStore(e);
        ResetPlanner(e);
    }
    if (e.mode.formFeed && usv_write(e.source, 11, nullptr, 0) != 1) throw Failure{kWriteFailed};
}

// Keeps exceptions from leaving the library. A Failure with code 0 gives the 0 result but leaves
// the earlier last error as it was.
template <typename Step>
int Guarded(UsvEngine* e, Step step) {
    try {
        step();
        return 1;
    } catch (const Failure& failure) {
        if (e != nullptr && failure.code != 0) e->lastError = failure.code;
        return 0;
    } catch (const std::bad_alloc&) {
        if (e != nullptr) e->lastError = kOutOfMemory;
        return 0;
    }
}

}  // namespace

void PrintNextPass(UsvEngine& e) {
    if (e.state.finished) throw Failure{kFinished};
    SkipToData(e);
    PrintPass(e);
    Advance(e);
}

int OpenEngine(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass,
               uint32_t modeWord, int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
               UsvPageLength* pageLength, int* lastError) {
    auto e = std::make_unique<UsvEngine>();
    const int ok = Guarded(e.get(), [&] {
        Open(*e, inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine, lineCount, source, pageLength);
    });
    // Has to come before the release below, which empties e; on failure the engine is destroyed on
    // return and its code would be lost.
    if (lastError != nullptr) *lastError = e->lastError;
    *engine = ok == 1 ? e.release() : nullptr;
    return ok;
}

}  // namespace usv

void SetUsvLibrary(const UsvLibrary* library) {
    usv::g_installed = library;
}

namespace usv {
namespace {

int OwnOpen(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass, uint32_t modeWord,
            int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
            UsvPageLength* pageLength) {
    // The code of a failed open is dropped here: the caller has a null handle, for which
    // usv_last_error gives 0.
    return OpenEngine(engine, inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine, lineCount, source,
                      pageLength, nullptr);
}

int OwnPutBand(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end) {
    if (engine == nullptr) return 0;
    return Guarded(engine, [&] {
        if (engine->mode.sizeOnly) throw Failure{kBadJob};
        // A flush ignores band and end, so band may be null.
        if (flush != 0) {
            Flush(*engine, wait != 0);
            return;
        }
        if (band == nullptr) throw Failure{kBadJob};
        PutLines(*engine, *band, wait != 0, end != 0);
    });
}

int OwnClose(UsvEngine* engine) {
    if (engine == nullptr) return 0;
    // The table source and its stream belong to the caller and stay open.
    delete engine;
    return 1;
}

constexpr UsvLibrary kOwnLibrary{&OwnOpen, &OwnPutBand, &OwnClose};

const UsvLibrary& Library() {
    return g_installed != nullptr ? *g_installed : kOwnLibrary;
}

}  // namespace
}  // namespace usv

const UsvLibrary& UsvOwnLibrary() {
    return usv::kOwnLibrary;
}

int usv_open(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass, uint32_t modeWord,
             int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
             UsvPageLength* pageLength) {
    if (engine == nullptr) return 0;
    *engine = nullptr;
    return usv::Library().open(engine, inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine, lineCount,
                               source, pageLength);
}

int usv_put_band(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end) {
    if (engine == nullptr) return 0;
    return usv::Library().putBand(engine, band, flush, wait, end);
}

int usv_close(UsvEngine* engine) {
    if (engine == nullptr) return 0;
    return usv::Library().close(engine);
}

// Reads the engine directly and not through the installed table, so the handle must come from the
// library's own open.
int usv_last_error(const UsvEngine* engine) {
    return engine != nullptr ? engine->lastError : 0;
}
