/*
 * Creates method-2 objects under the family's profile and supplies the family's tag reader to the
 * shared ic_data parser. Both ways of creating an object, the direct call and the method table,
 * end in the same engine function with the same profile. The remaining table entries are the
 * engine's operations.
 */
#include "familyC/ht2_object_c.h"

#include <string>

#include "engine/status.h"
#include "familyC/ht2_drivers_c.h"

namespace familyC {

// The first band set is for one bit and the second for two, each in the order 1x1, 2x1, 4x1. The
// null entry marks that one bit has no 4x1 band.
const Ht2Profile kHt2ProfileC{
    .defaultDither = {701, 704, 702, 703},
    .calibrationSignature = "HL<cctcn",
    .calibrationSignatureLength = 8,
    .bandSets = {{Ht2Band1Bit1x1, Ht2Band1Bit2x1, nullptr}, {Ht2Band2Bit1x1, Ht2Band2Bit2x1, Ht2Band2Bit4x1}},
};

namespace {

constexpr int32_t kTagMissing = -999;
// The reader copies the text after "<name=" into a work buffer of this many characters.
constexpr size_t kTagBuffer = 127;

int32_t CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t, int32_t* firstResource,
                 void** object) {
    // The first output must exist, as it is read without a test; the second may be null and then
    // gives a null table.
    const CmIcTable* tables[2] = {
        static_cast<const CmIcTable*>(outputs[0]->colourTable),
        outputs[1] ? static_cast<const CmIcTable*>(outputs[1]->colourTable) : nullptr};
    Ht2Object* made = nullptr;
    const int32_t status = Ht2NewWithProfile(&kHt2ProfileC, param, tables, firstResource, &made);
    // The caller's pointer is written only on success, so after a failure it keeps its earlier
    // value.
    if (status == kHtOk) *object = made;
    return status;
}

}  // namespace

int32_t Ht2Create(const HalftoneParam& params, const CmIcTable& colourOutput, int32_t* firstResource,
                  Ht2Object** object) {
    const CmIcTable* tables[2] = {&colourOutput, nullptr};
    return Ht2NewWithProfile(&kHt2ProfileC, &params, tables, firstResource, object);
}

int32_t Ht2Delete(Ht2Object* object) {
    // The leading :: reaches the engine's function. Without it the name would find this function
    // again and recurse without end.
    return ::Ht2Delete(object);
}

int32_t IcTagIntValue(std::string_view text, std::string_view name, int32_t* value) {
    *value = kTagMissing;
    std::string opening = "<";
    opening.append(name).append("=");
    // The match is exact and at the very start, so leading blanks or a longer tag name are
    // refused.
    if (opening.size() > kTagBuffer || !text.starts_with(opening)) return kHtBadData;
    const std::string_view rest = text.substr(opening.size());
    // A ">" beyond the work buffer would leave a cut number: the tag is refused instead.
    const size_t close = rest.substr(0, kTagBuffer).find('>');
    if (close == std::string_view::npos) return kHtBadData;
    int64_t number = 0;
    for (const char c : rest.substr(0, close)) {
        if (c < '0' || c > '9') return kHtBadData;
        number = 10 * number + (c - '0');
        // Testing after each digit keeps the number small enough that the next multiplication
        // cannot overflow 64 bits. 2147483647 is accepted and 2147483648 refused.
        if (number > INT32_MAX) return kHtBadData;
    }
    *value = static_cast<int32_t>(number);
    return kHtOk;
}

int32_t CmIcReadIcData(CmIcEngine* engine, const uint8_t* block, size_t length) {
    if (!engine) return kHtBadArgument;
    // The parser receives the engine's ink and resolution fields together with the tag reader, and
    // writes into the engine's own icData.
    return ::CmIcParseIcData(&engine->icData,
                             {engine->inkKind, engine->inkSetName, engine->hRes, engine->vRes, IcTagIntValue},
                             block, length);
}

HalftoneMethodOps Ht2MethodOps() {
    return {
        .create = CreateOp,
        .createFromInfo = Ht2CreateFromInfoOp,
        .setResource = Ht2SetResourceOp,
        .halftone = Ht2HalftoneOp,
        .destroy = Ht2DeleteOp,
        .unlock = Ht2UnlockOp,
        .lock = Ht2LockOp,
        .memorySize = Ht2MemorySizeOp,
        .resetRandom = Ht2ResetRandomOp,
        .getInfo = Ht2GetInfoOp,
        .setBand = Ht2SetBandOp,
        .finish = nullptr,
    };
}

}  // namespace familyC
