// The tagged colour-table block of the text-configured engine: a directory of {tag, offset} entries
// whose data repeat the tag. The level table ("abwp") and the colour-balance record ("ctcn") are
// checked value by value; the kept values are read and range-checked only.

#include <cstring>
#include <string_view>

#include "engine/cm_ic.h"
#include "engine/cm_ic_steps.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Fills a CmIcTable from a tagged block by walking its directory once, in the order of the
// entries. An entry's data must begin with its own tag, then the branch for that tag checks the
// length it needs before it reads. Unknown tags are skipped once the repeated tag matches, and a
// plain value given twice keeps the later one. Fields are written as they are met, so after a
// failure the table may be partly filled. Signed fields go through I16, which turns 0xFFFF into
// -1.
int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

}  // namespace

int32_t CmIcReadColourTable(CmIcTable* table, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(20, 4)) return kHtBadData;
    const uint32_t count = bytes.U32(20);
    if (!bytes.Has(24, 8 * static_cast<size_t>(count))) return kHtBadData;
    for (uint32_t e = 0; e < count; ++e) {
        const size_t entry = 24 + 8 * static_cast<size_t>(e);
        const size_t at = bytes.U32(entry + 4);
        // Only the four tag bytes are known to be present after this test, which is why the
        // branches call need for the rest.
        if (!bytes.Has(at, 4) || memcmp(block + at, block + entry, 4) != 0) return kHtBadData;
        const std::string_view tag(reinterpret_cast<const char*>(block + entry), 4);
        auto need = [&](size_t n) { return bytes.Has(at, n); };
        int32_t status = kHtOk;
        if (tag == "rstp") {
            if (!need(8) || bytes.U32(at + 4) != 8) return kHtBadData;
            table->sampleBits = 8;
        } else if (tag == "modl") {
            if (!need(8)) return kHtBadData;
            table->model = bytes.U32(at + 4);
        } else if (tag == "reso") {
            if (!need(8)) return kHtBadData;
            table->resolutions[0] = I16(bytes, at + 4);
            table->resolutions[1] = I16(bytes, at + 6);
        } else if (tag == "mdia") {
            if (!need(6)) return kHtBadData;
            table->media = I16(bytes, at + 4);
        } else if (tag == "inkd") {
            if (!need(40)) return kHtBadData;
            for (int32_t i = 0; i < 6; ++i) table->inkd[i] = I16(bytes, at + 4 + 2 * i);
            // One stored field fills slots 6 and 7, so from here on fields and slots are out of
            // step: slot 8 comes from byte 18 and slot 18 from byte 38, the last two of the 40
            // bytes.
            table->inkd[6] = table->inkd[7] = I16(bytes, at + 16);
            for (int32_t i = 0; i < 11; ++i) table->inkd[8 + i] = I16(bytes, at + 18 + 2 * i);
        } else if (tag == "cdbg") {
            if (!need(8)) return kHtBadData;
            table->cdbg[0] = I16(bytes, at + 4);
            table->cdbg[1] = I16(bytes, at + 6);
        } else if (tag == "gama") {
            if (!need(8)) return kHtBadData;
            table->gamma = bytes.U32(at + 4);
        } else if (tag == "abwp") {
            status = CmIcReadLevelTableOf(CmIcTaggedRules{}, bytes, at, table);
        } else if (tag == "encd") {
            if (!need(9)) return kHtBadData;
            for (int32_t i = 0; i < 5; ++i) {
                table->encd[i] = bytes.U8(at + 4 + i);
                if (table->encd[i] > 3) return kHtBadData;
            }
        } else if (tag == "ctcn") {
            status = CmIcReadBalanceOf(CmIcTaggedRules{}, bytes, at, &table->balance);
        }
        if (status != kHtOk) return status;
    }
    return kHtOk;
}
