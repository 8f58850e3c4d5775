// The method-2 object: creation from the text-configured engine's output table, its buffer slots,
// the band check and call, the kernel-set table, and its entry in the dispatch table.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/ht2_object.h"
#include "engine/ht1_state.h"
#include "engine/ht_buffer_set.h"
#include "engine/ht_workers.h"
#include "engine/status.h"

// Creates method-2 objects, checks each band and hands it to the kernel set for its bit depth and
// resolution ratio. An object starts from a colour table or an information block, receives its
// tables through resources or from that block, and only then accepts bands. Ht2Halftone copies the
// band into the object, validates it there, picks the set and lends it the worker pool for the
// call. The pool and the room for random words belong to the object through this struct and must
// be released before the object's own block is freed. The functions at the end adapt all this to
// untyped object pointers.
struct Ht2Workers {
    explicit Ht2Workers(int32_t count) : pool(count) {}
    HtWorkerPool pool;
    std::vector<uint32_t> draws;
};

namespace {

constexpr int32_t kLevelTableBytes = 256 * kCmIcColumns * 2;

// Indexed by bits - 1 and then by ratio, and shared by all objects. An entry is null until
// Ht2SetBandSet fills it.
Ht2BandSet gBandSets[2][3];

bool BandSetIndex(int32_t bits, Ht2RatioCode ratio, int32_t index[2]) {
    // Ratios beyond kHt2RatioHQuad have no column in the table, so they are refused here before
    // they can become an index.
    if ((bits != 1 && bits != 2) || ratio < kHt2RatioEqual || ratio > kHt2RatioHQuad) return false;
    index[0] = bits - 1;
    index[1] = ratio;
    return true;
}

// Start pixel and bit offset must fit the input step of the horizontal conversion.
bool StepFits(const Ht2Object& o) {
    switch (o.stepCycleMode) {
        case 0:
            return true;
        case 1:
            return o.startX % 2 == 0 && o.bitOffset % 2 == 0;
        case 3:
            // Here one input pixel covers four output pixels, so a band has to start on a multiple
            // of four. At one bit per dot four dots fill half a byte, which makes offset 4 valid
            // besides 0; at two bits they fill a whole byte.
            return o.startX % 4 == 0 && (o.bitOffset == 0 || (o.bitsPerDot == 1 && o.bitOffset == 4));
        case 7:
            return o.startX % 8 == 0 && o.bitOffset == 0;
        case 15:
            return o.startX % 16 == 0 && o.bitOffset == 0;
        default:
            return false;
    }
}

bool RatioFits(const Ht2Object& o) {
    if (o.bitsPerDot == 1) {
        // One-bit output at equal resolution exists only for mode 3, while double horizontal
        // resolution takes either mode that Ht2CheckBand lets through.
        return (o.ratioCode == kHt2RatioEqual && o.halftoneMode == 3) || o.ratioCode == kHt2RatioHDouble;
    }
    return o.bitsPerDot == 2 && o.ratioCode >= kHt2RatioEqual && o.ratioCode <= kHt2RatioHQuad;
}

// Lends the pool to the band and sizes the room for the diffused planes' random words once for the
// line width, so that a band never allocates.
void LendWorkers(Ht2Object* object) {
    // The fields are cleared first, so an early return never leaves pointers from an earlier band.
    object->pool = nullptr;
    object->drawWords = nullptr;
    object->drawWordCount = 0;
    Ht2Workers* workers = object->workers;
    if (!workers) return;
    object->pool = &workers->pool;
    // A single worker gains nothing from words drawn ahead, so the pool is lent without them.
    if (workers->pool.workers() == 1) return;
    const auto needed = static_cast<size_t>(kHt1DrawnPlanes * Ht1DrawWordsPerPlane(object->lineWidth));
    // Sized by the full line width rather than this band's width, and only ever grown, so later
    // bands of the same line width reuse the room.
    if (workers->draws.size() < needed) {
        try {
            workers->draws.resize(needed);
        } catch (const std::bad_alloc&) {
            return;  // the planes run on the caller's thread
        }
    }
    object->drawWords = workers->draws.data();
    object->drawWordCount = static_cast<int32_t>(workers->draws.size());
}

}  // namespace

// Overwrites the workers pointer without deleting it, so it is for objects that have no workers
// yet. Thread creation can throw as well as allocation, hence the catch of std::exception; the
// pointer then stays null.
bool Ht2StartWorkers(Ht2Object* object) {
    object->workers = nullptr;
    try {
        object->workers = new Ht2Workers(HtWorkerCount());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void Ht2StopWorkers(Ht2Object* object) {
    delete object->workers;
    object->workers = nullptr;
}

// Compares by exact multiplication, without rounding: 1200 by 600 is HDouble, 2400 by 600 is
// HQuad, 600 by 1200 is VDouble, and 1201 by 600 is Other.
Ht2RatioCode Ht2ResolutionRatio(int32_t hRes, int32_t vRes) {
    if (hRes == vRes) return kHt2RatioEqual;
    if (hRes == 2 * vRes) return kHt2RatioHDouble;
    if (hRes == 4 * vRes) return kHt2RatioHQuad;
    if (vRes == 2 * hRes) return kHt2RatioVDouble;
    return kHt2RatioOther;
}

// A later call for the same pair replaces the earlier set, and a pair outside the table is ignored
// without notice.
void Ht2SetBandSet(int32_t bits, Ht2RatioCode ratio, Ht2BandSet set) {
    int32_t i[2];
    if (BandSetIndex(bits, ratio, i)) gBandSets[i[0]][i[1]] = set;
}

Ht2BandSet Ht2GetBandSet(int32_t bits, Ht2RatioCode ratio) {
    int32_t i[2];
    return BandSetIndex(bits, ratio, i) ? gBandSets[i[0]][i[1]] : nullptr;
}

// Without a profile, the default dither ids, the calibration signature and the kernel sets all
// come from the built-in choices.
int32_t Ht2New(const HalftoneParam* param, const CmIcTable* const tables[2], int32_t* firstResource,
               Ht2Object** object) {
    return Ht2NewWithProfile(nullptr, param, tables, firstResource, object);
}

// The profile and the channel codes are kept as pointers and must outlive the object, while the
// level table and calibration words are copied. Only one colour table is supported, so a second
// one is refused. The caller continues by passing the resource named in firstResource to
// Ht2SetResource.
int32_t Ht2NewWithProfile(const Ht2Profile* profile, const HalftoneParam* param,
                          const CmIcTable* const tables[2], int32_t* firstResource, Ht2Object** object) {
    if (!param || !tables || !tables[0] || !firstResource || !object) return kHtBadArgument;
    if (tables[1]) return kHtBadData;
    if (param->inputKind == 0 || param->inkSetType != 9 || (param->outputBits != 1 && param->outputBits != 2)) {
        return kHtBadArgument;
    }
    const CmIcTable& table = *tables[0];
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht2Object*>(HtAllocLocked(&handle, &status, sizeof(Ht2Object), 1));
    if (!made) return status;
    made->handle = handle;
    made->profile = profile;
    made->param = *param;
    made->lineWidth = param->lineCapacity;
    made->bitsPerDot = param->outputBits;
    made->stepCycleMode = param->replicationMode;
    made->verticalConversion = 0;
    made->inputLayout = param->inputKind;
    made->halftoneMode = param->mode;
    made->inkCount = kHt2Channels;
    made->vBlendBounds[3] = made->vBlendBounds[4] = made->vBlendBounds[5] = 0x7ffffffe;
    made->vZoneBounds[3] = made->vZoneBounds[4] = made->vZoneBounds[5] = 0x7ffffffe;
    made->channelCodes = table.channelCodes;
    std::copy(table.calibration, table.calibration + kCmIcCalibrationWords, made->calibration);
    made->ditherResource = table.ditherResource;
    auto fail = [&](int32_t code) {
        HtFreeBuffersAndSelf(made->buffers, made->handle);
        return code;
    };
    if (HtAllocBuffer(&made->buffers[kHt2BufLevels], kLevelTableBytes, 1) != kHtOk) return fail(kHtBadData);
    memcpy(made->buffers[kHt2BufLevels].address, table.levels, kLevelTableBytes);
    made->ratioCode = Ht2ResolutionRatio(param->hRes, param->vRes);
    if (made->ratioCode == kHt2RatioOther) return fail(kHtBadData);
    // Stays the last step that can fail, because the fail helper above does not stop workers.
    if (!Ht2StartWorkers(made)) return fail(kHtAllocFailed);
    made->resourceState = 0;
    *firstResource = table.firstResource;
    *object = made;
    return kHtOk;
}

int32_t Ht2CheckBand(const Ht2Object& o) {
    if (o.inkCount != kHt2Channels) return kHtBadArgument;
    if (o.halftoneMode != 1 && o.halftoneMode != 3) return kHtBadArgument;
    if (!StepFits(o)) return kHtBadArgument;
    if (o.verticalConversion != 0 && o.verticalConversion != 1) return kHtBadArgument;
    // The sum is taken in 64 bits so that a large start and width cannot wrap around and pass the
    // test.
    if (o.startX < 0 || o.bandWidth < 0 || int64_t{o.startX} + o.bandWidth > o.lineWidth) return kHtBadArgument;
    if (!RatioFits(o)) return kHtBadArgument;
    if (o.lineCount != 1 && o.lineCount != 2) return kHtBadArgument;
    // The offset counts dots within a byte, so it may be 0 to 7 at one bit per dot and 0 to 3 at
    // two.
    if (o.bitOffset < 0 || o.bitOffset >= 8 / o.bitsPerDot) return kHtBadArgument;
    const bool twoLines = o.lineCount == 2;
    if (!o.inputLines || !o.inputLines[0] || (twoLines && !o.inputLines[1])) return kHtBadArgument;
    // Vertical conversion 1 needs a second output line even when the band has a single input line.
    if (!o.outputLines || !o.outputLines[0] || ((twoLines || o.verticalConversion == 1) && !o.outputLines[1])) {
        return kHtBadArgument;
    }
    return kHtOk;
}

// The band's values are stored before they are checked, so a refused band still replaces the
// previous one's fields, line numbers included.
int32_t Ht2Halftone(Ht2Object* object, const HalftoneBand& band) {
    if (!object) return kHtBadArgument;
    // Bands run only once the resource sequence has ended and the tables exist.
    if (!object->sequenceEnded || !object->buffers[kHt2BufWork].address) return kHtBadArgument;
    object->planeBytes = band.planePitch;
    object->bitOffset = band.bitOffset;
    object->bandWidth = band.pixelCount;
    object->startX = band.startPixel;
    object->endX = band.startPixel + band.pixelCount;
    object->lineCount = band.lineCount;
    // Has to be saved before the next line overwrites the number of the last band.
    object->previousLineNumber = object->lineNumber;
    object->lineNumber = band.lineNumber;
    object->inputLines = band.input;
    object->outputLines = band.output;
    if (const int32_t status = Ht2CheckBand(*object)) return status;
    // The kernel set gets four line pointers: two lines A and B become A, B, A, B, and a single
    // line A is repeated four times. Building this after the check means the second input pointer
    // is read only when the band has two lines.
    const uint8_t* frame[4] = {band.input[0], band.lineCount == 2 ? band.input[1] : band.input[0], band.input[0],
                               band.lineCount == 2 ? band.input[1] : band.input[0]};
    Ht2BandSet set = nullptr;
    int32_t index[2];
    // A profile's own set wins; a null entry in the profile falls back to the registered table.
    if (object->profile && BandSetIndex(object->bitsPerDot, object->ratioCode, index)) {
        set = object->profile->bandSets[index[0]][index[1]];
    }
    if (!set) set = Ht2GetBandSet(object->bitsPerDot, object->ratioCode);
    if (!set) return kHtBadArgument;
    object->inputLines = frame;
    LendWorkers(object);
    const int32_t status = set(object);
    object->inputLines = band.input;  // the frame lives only for this call
    return status;
}

int32_t Ht2Delete(Ht2Object* object) {
    if (!object) return kHtOk;
    // The workers hang on a pointer inside the object's block, so they must go before that block
    // is freed.
    Ht2StopWorkers(object);
    return HtFreeBuffersAndSelf(object->buffers, object->handle);
}

int32_t Ht2Unlock(Ht2Object* object) {
    return HtUnlockBuffers(object->buffers);
}

int32_t Ht2Lock(Ht2Object* object) {
    return HtLockBuffers(object->buffers);
}

int32_t Ht2GetMemorySize(const Ht2Object* object) {
    return HtBufferBytes(object->buffers);
}

// Clears the whole work block, error rows included, and reseeds, so no error carries over from
// earlier bands. Before the line buffers exist, only the seeding happens.
int32_t Ht2ResetRandom(Ht2Object* object) {
    if (!object) return kHtBadArgument;
    HtBuffer& work = object->buffers[kHt2BufWork];
    if (work.address) HtMemSet(work.address, 0, static_cast<size_t>(work.size));
    Ht2Seed(object);
    return kHtOk;
}

// Prepares an object made from an information block, which has no line buffers yet. An object that
// went through the dither resource already owns them, so the allocation refuses it. Allocating
// first means a refusal leaves the settings unchanged.
int32_t Ht2SetBand(Ht2Object* object, const HalftoneBandLayout& layout) {
    if (!object) return kHtBadArgument;
    if (const int32_t status = Ht2AllocLineBuffers(object, layout.lineCapacity)) return status;
    // The layout's reserved1 field carries the vertical conversion.
    object->verticalConversion = layout.reserved1;
    object->stepCycleMode = layout.replicationMode;
    object->halftoneMode = layout.mode;
    object->lineWidth = layout.lineCapacity;
    object->inputLayout = layout.inputKind;
    object->ratioCode = Ht2ResolutionRatio(layout.hRes, layout.vRes);
    // Reads the ratio set on the line before, so the two cannot be swapped.
    Ht2MakeRatioCurve(object->ratioCode, object->bitsPerDot, object->ratioCurve);
    Ht2Seed(object);
    Ht2ClearStats(object->stats);
    Ht2ResetMinMax(&object->minMax);
    return kHtOk;
}

// Needs a non-null first output; the second may be null. The caller's object pointer is written
// only on success.
int32_t Ht2CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t, int32_t* firstResource,
                    void** object) {
    const CmIcTable* tables[2] = {static_cast<const CmIcTable*>(outputs[0]->colourTable),
                                  outputs[1] ? static_cast<const CmIcTable*>(outputs[1]->colourTable) : nullptr};
    Ht2Object* made = nullptr;
    const int32_t status = Ht2New(param, tables, firstResource, &made);
    if (status == kHtOk) *object = made;
    return status;
}

int32_t Ht2CreateFromInfoOp(const uint8_t* info, size_t length, void** object) {
    Ht2Object* made = nullptr;
    const int32_t status = Ht2NewFromInfo(info, length, &made);
    if (status == kHtOk) *object = made;
    return status;
}

// This and the functions below cast without any check, so the pointer must come from one of the
// two create functions above.
int32_t Ht2SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    return Ht2SetResource(static_cast<Ht2Object*>(object), block, length, nextResource);
}

int32_t Ht2HalftoneOp(void* object, const HalftoneBand& band) {
    return Ht2Halftone(static_cast<Ht2Object*>(object), band);
}

int32_t Ht2DeleteOp(void* object) {
    return Ht2Delete(static_cast<Ht2Object*>(object));
}

int32_t Ht2UnlockOp(void* object) {
    return Ht2Unlock(static_cast<Ht2Object*>(object));
}

int32_t Ht2LockOp(void* object) {
    return Ht2Lock(static_cast<Ht2Object*>(object));
}

int32_t Ht2MemorySizeOp(void* object) {
    return Ht2GetMemorySize(static_cast<const Ht2Object*>(object));
}

int32_t Ht2ResetRandomOp(void* object) {
    return Ht2ResetRandom(static_cast<Ht2Object*>(object));
}

void* Ht2GetInfoOp(void* object, int32_t* length) {
    return Ht2GetInfo(static_cast<Ht2Object*>(object), length);
}

int32_t Ht2SetBandOp(void* object, const HalftoneBandLayout& layout) {
    return Ht2SetBand(static_cast<Ht2Object*>(object), layout);
}
