/*
 * Forwards the usv calls to whichever library was registered last, and answers 0, the callers'
 * failure value, when there is none. SetUsvLibrary therefore has to run before usv_open, and the
 * registration must last until usv_close, since each call looks the library up again.
 */
#include "usv.h"

namespace {

// Only the pointer is kept, so the library object must outlive its use.
const UsvLibrary* g_library = nullptr;

}  // namespace

void SetUsvLibrary(const UsvLibrary* library) {
    g_library = library;
}

int usv_open(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass, uint32_t modeWord,
             int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
             UsvPageLength* pageLength) {
    if (engine == nullptr) return 0;
    *engine = nullptr;
    if (g_library == nullptr) return 0;
    return g_library->open(engine, inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine, lineCount, source,
                           pageLength);
}

int usv_put_band(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end) {
    if (g_library == nullptr || engine == nullptr) return 0;
    return g_library->putBand(engine, band, flush, wait, end);
}

int usv_close(UsvEngine* engine) {
    if (g_library == nullptr || engine == nullptr) return 0;
    return g_library->close(engine);
}
