// Fuzz entries of the text-configured colour engine's readers.

#include "engine/cm_ic_data.h"
#include "fuzz_targets.h"

int FuzzIcData(const uint8_t* data, size_t size) {
    IcDataRecord record;
    CmIcParseIcData(&record, {9, "Pro8", 720, 720}, data, size);
    CmIcParseIcData(&record, {9, "", 1440, 720}, data, size);
    return 0;
}
