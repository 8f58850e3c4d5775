// Fuzz entries of family D's text-configured colour engine: each hands the input to one of the
// family's readers on an engine made for a 720 x 720 two-bit job of ink kind 9 with the ink set Pro8.

#include <string>

#include "cm_ic_test_blocks.h"
#include "engine/cm_table.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_engine/ic_engine.h"
#include "fuzz_targets.h"

namespace familyd {
namespace {

enum class IcReader { kHeader, kIcData, kRows };

// The readers' results are dropped on purpose of the return value 0: a refused input is as good an
// outcome as an accepted one, and the engine is deleted after either.
int RunIcReader(IcReader reader, const uint8_t* data, size_t size) {
    MemInit();
    CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    cm.adjustment = &adjust;
    const HalftoneParam param = cm_ic_test::Param();
    CmIcEngine* engine = nullptr;
    int32_t next = 0;
    if (CmIcNew(&cm, &param, 0, &next, &engine) != kHtOk) return 0;
    static const uint8_t kEmpty = 0;
    // An empty input may come with a null pointer; the reader then gets the address of a real
    // byte, with length 0 for the two text readers.
    const uint8_t* bytes = size == 0 ? &kEmpty : data;
    switch (reader) {
        case IcReader::kHeader:
            CmIcReadTextBlock(bytes, size, engine);
            break;
        case IcReader::kIcData: {
            const std::string header = cm_ic_test::HeaderTable({"100 500 600 701"});
            // The ic_data parser runs on an engine that has already read a good header, so the
            // input reaches the parser alone. If the header were refused, the parser would not
            // run.
            if (CmIcReadTextBlock(reinterpret_cast<const uint8_t*>(header.data()), header.size(), engine) == kHtOk) {
                CmIcParseIcData(engine, &engine->icData, bytes, size);
            }
            break;
        }
        case IcReader::kRows: {
            // An empty input becomes an option of one zero byte, so the length given is at least
            // 1.
            const CmOption option{kCmOptionInkIds, bytes, size == 0 ? 1 : size};
            const CmOptionList list{1, &option};
            int32_t bufferSize = 0;
            Ht2ReadOptions(&list, engine, &engine->printerIds, &bufferSize, &next);
            break;
        }
    }
    CmIcDelete(engine);
    return 0;
}

}  // namespace
}  // namespace familyd

int FuzzFamilyDIcHeaderTable(const uint8_t* data, size_t size) {
    return familyd::RunIcReader(familyd::IcReader::kHeader, data, size);
}
int FuzzFamilyDIcData(const uint8_t* data, size_t size) {
    return familyd::RunIcReader(familyd::IcReader::kIcData, data, size);
}
// The input is the option's whole value, so the leading characters and end marks vary along with
// the row values.
int FuzzFamilyDIcRows(const uint8_t* data, size_t size) {
    return familyd::RunIcReader(familyd::IcReader::kRows, data, size);
}
