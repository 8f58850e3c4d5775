// The engine memory manager: a fixed table of slot records, per-kind call counters and armed
// failure points, reset by MemInit.

#include "engine/mem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/status.h"
#include "platform/own_files.h"

namespace {

// A block goes from allocated to locked, may alternate between locked and unlocked, and ends
// freed. The numbers matter: StateText uses them as indexes and MemLock tests a range of them.
enum SlotState : int32_t { kEmpty = 0, kAllocated = 1, kLocked = 2, kUnlocked = 3, kFreed = 4 };

// lockCount is the number of locks held now, while lockTotal and maxLockCount only serve the
// report. failFlag marks a slot hit by an armed failure, so that the report does not count it as
// an error.
struct Slot {
    int32_t number;
    int32_t state;
    int32_t failFlag;
    int32_t lockCount;
    int32_t lockTotal;
    int32_t maxLockCount;
    int32_t handle;
    int32_t size;
    void* address;
};

// The last name is the number of kinds and sizes the arrays. A new kind also needs a -1 in failAt
// and a name, in the same order, in MemSetUserError.
enum CallKind { kAllocCall, kLockCall, kUnlockCall, kFreeCall, kCallKinds };

// allocCount is also the index of the next slot to hand out. A failAt of -1 is unarmed, because
// call counts start at 0 and only grow.
struct Table {
    Slot slots[kMemSlotCount];
    int32_t allocCount = 0;
    int32_t calls[kCallKinds] = {};
    int32_t failAt[kCallKinds] = {-1, -1, -1, -1};
    FILE* log = nullptr;
};

// The table has no lock of its own, so callers on several threads must take turns.
Table gTable;

// Blocks a job left allocated when the next job began: they stay allocated until the process ends,
// and are kept here (never destroyed) so that they remain reachable.
std::vector<void*>& AbandonedBlocks() {
    static auto* blocks = new std::vector<void*>;
    return *blocks;
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The text is formatted once because an argument list cannot be walked twice without a copy.
    // Anything beyond 511 characters is cut.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    fputs(buffer, stderr);
    if (gTable.log) fputs(buffer, gTable.log);
}

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
    if (!gTable.log) return;
    va_list args;
    va_start(args, format);
    vfprintf(gTable.log, format, args);
    va_end(args);
}

const char* StateText(int32_t state) {
    static const char* const kTexts[] = {"memfunction internal error", "alloc. not lock", "lock. not unlock",
                                         "unlock. not free", "free."};
    return state >= 0 && state <= kFreed ? kTexts[state] : kTexts[0];
}

// Written when a bad handle is met. Blocks stay with their slots: other objects may still be using
// them, so the report only describes them.
void UsageReport() {
    LogLine("\n<<mem func log>>\nalloc count = %d\n", gTable.allocCount);
    LogLine("num: size\tMaxLockCount LockTotal state\n");
    bool failed = false;
    for (int32_t i = 0; i < gTable.allocCount && i < kMemSlotCount; ++i) {
        const Slot& slot = gTable.slots[i];
        if (slot.state != kFreed && !slot.failFlag) fputs("\nERROR: memory state error\n", stderr);
        LogLine("%03d: %8ld %3d %3d", i, static_cast<long>(slot.size), slot.maxLockCount, slot.lockTotal);
        LogLine(" %s", StateText(slot.state));
        if (slot.failFlag) {
            LogLine("\t\t <= User defined error.\n");
        } else if (slot.state == kFreed) {
            LogLine("\n");
        } else {
            LogLine("\t\t <= !!!! error.\n");
            failed = true;
        }
    }
    if (failed) LogLine("!!!! エラーがあります。\n");
    // The log ends with this report: later lines go nowhere until MemOpenLog opens a log again.
    if (gTable.log) {
        fclose(gTable.log);
        gTable.log = nullptr;
    }
}

// The slot a handle names, or null (with the report) when the handle is not a live one.
Slot* CheckHandle(MemHandle handle, const char* operation) {
    const int32_t value = static_cast<int32_t>(handle);
    // The exclusive or undoes itself, so it recovers the slot number from the handle. Comparing
    // with the stored handle then refuses numbers not yet handed out. A freed slot keeps its
    // handle and passes here; the callers catch it by its state.
    const int32_t number = value ^ kMemHandleXor;
    if (number >= 0 && number < kMemSlotCount && gTable.slots[number].handle == value) {
        return &gTable.slots[number];
    }
    Report("\nERROR !!!\nMem handle not correct. in %s\n", operation);
    UsageReport();
    return nullptr;
}

// Counts the call; true when it is the armed failure point of its kind.
bool CountCall(CallKind kind) {
    // Compared before counting, so call numbers start at 0: a point of 2 fails the third call. The
    // count then moves past it, and the point does not strike again before MemInit.
    const bool armed = gTable.calls[kind] == gTable.failAt[kind];
    ++gTable.calls[kind];
    return armed;
}

}  // namespace

// Starts a new job without freeing the last one's blocks. Slot numbers restart at 0, so an old
// handle can equal a new one and must not be kept across this call.
void MemInit() {
    for (Slot& slot : gTable.slots) {
        if (slot.address) AbandonedBlocks().push_back(slot.address);
        slot = Slot{-1, kEmpty, 0, 0, 0, 0, -1, -1, nullptr};
    }
    gTable.allocCount = 0;
    for (int32_t kind = 0; kind < kCallKinds; ++kind) {
        gTable.calls[kind] = 0;
        gTable.failAt[kind] = -1;
    }
    // This closes the log, so MemOpenLog has to come after MemInit.
    if (gTable.log) fclose(gTable.log);
    gTable.log = nullptr;
}

// Releases nothing: blocks and the log stay as they are until the next MemInit.
void MemTerm() {}

// Slots are not reused after MemFree, so kMemMaxAllocations limits the allocations between two
// MemInit calls, not the blocks alive at once. A failed allocation uses up its slot as well.
MemHandle MemAlloc(int32_t size, int32_t zeroFill) {
    if (size <= 0) {
        fprintf(stderr, "Wrong argument in function MemAlloc. size = %ld\n", static_cast<long>(size));
        return MemHandle{};
    }
    LogLine("%03d:%03d:MemAlloc\n", gTable.allocCount, gTable.calls[kAllocCall]);
    if (gTable.allocCount >= kMemMaxAllocations) {
        Report("\nError too many MemAlloc.\n");
        return MemHandle{};
    }
    const int32_t number = gTable.allocCount++;
    Slot& slot = gTable.slots[number];
    if (slot.state != kEmpty) {
        Report("\nMemAlloc internal error\n");
        return MemHandle{};
    }
    slot.size = size;
    slot.number = number;
    slot.handle = number ^ kMemHandleXor;
    // Set before the failure test, so an armed failure leaves a slot that looks allocated but has
    // no address.
    slot.state = kAllocated;
    if (CountCall(kAllocCall)) {
        Report("\nUser define error at MemAlloc %d\n", number);
        slot.failFlag = 1;
        return MemHandle{};
    }
    slot.address = zeroFill ? calloc(1, static_cast<size_t>(size)) : malloc(static_cast<size_t>(size));
    return slot.address ? MemHandle{slot.handle} : MemHandle{};
}

// Locks nest: each call adds one and returns the same address, and each needs its own MemUnLock
// before the block can be freed.
void* MemLock(MemHandle handle) {
    Slot* slot = CheckHandle(handle, "MemLock");
    if (!slot) return nullptr;
    LogLine("%03d:%03d:MemLock\n", slot->number, gTable.calls[kLockCall]);
    if (CountCall(kLockCall)) {
        Report("\nUser define error at MemLock %d\n", slot->number);
        slot->failFlag = 1;
        return nullptr;
    }
    ++slot->lockCount;
    ++slot->lockTotal;
    if (slot->lockCount > slot->maxLockCount) {
        if (slot->lockCount != slot->maxLockCount + 1) {
            Report("\nProgram Internal ERROR in MemLoc\n");
            return nullptr;
        }
        slot->maxLockCount = slot->lockCount;
    }
    // The range includes kLocked, which lets a block that is already locked be locked again.
    if (slot->state >= kAllocated && slot->state <= kUnlocked) {
        slot->state = kLocked;
        return slot->address;
    }
    Report("\nMemLock State ERROR. MemIdx = %d, state = %d\n", slot->number, slot->state);
    return nullptr;
}

int32_t MemUnLock(MemHandle handle) {
    Slot* slot = CheckHandle(handle, "MemUnLock");
    if (!slot) return kHtUnlockFailed;
    LogLine("%03d:%03d:MemUnLock\n", slot->number, gTable.calls[kUnlockCall]);
    if (CountCall(kUnlockCall)) {
        Report("\nUser define error at MemUnlock %d\n", slot->number);
        slot->failFlag = 1;
        return kHtUnlockFailed;
    }
    if (slot->lockCount <= 0) {
        Report("\nMemUnlock ERROR\n");
        return kHtUnlockFailed;
    }
    if (slot->state != kLocked) {
        Report("\nMemUnLock State ERROR. MemIdx = %d, state = %d\n", slot->number, slot->state);
        return kHtUnlockFailed;
    }
    // Only the last unlock changes the state. After two locks, the first unlock leaves the block
    // locked and MemFree would still refuse it.
    if (--slot->lockCount == 0) slot->state = kUnlocked;
    return kHtOk;
}

// Takes a block that was never locked or is fully unlocked. Any other state is reported and the
// memory is kept.
int32_t MemFree(MemHandle handle) {
    Slot* slot = CheckHandle(handle, "MemFree");
    if (!slot) return kHtFreeFailed;
    LogLine("%03d:%03d:MemFree\n", slot->number, gTable.calls[kFreeCall]);
    if (CountCall(kFreeCall)) {
        Report("\nUser define error at MemFree %d\n", slot->number);
        slot->failFlag = 1;
        return kHtFreeFailed;
    }
    if (slot->lockCount != 0) Report("\nMemFree Lock count error. count = %d\n", slot->lockCount);
    if (slot->state == kAllocated || slot->state == kUnlocked) {
        free(slot->address);
        // With the address cleared, MemInit does not list the block as abandoned.
        slot->address = nullptr;
        slot->state = kFreed;
        return kHtOk;
    }
    Report("\nMemFree State ERROR. MemIdx = %d, state = %d\n", slot->number, slot->state);
    return kHtFreeFailed;
}

// The log is optional, so a null or empty path counts as success and leaves an open log alone. A
// new path replaces the current log.
int32_t MemOpenLog(const char* path) {
    if (!path || !*path) return 1;
    if (gTable.log) fclose(gTable.log);
    gTable.log = platform::OpenOwnStream(path, "w");
    if (gTable.log) return 1;
    fprintf(stderr, "\nMemOpenLog: cannot open %s\n", path);
    return 0;
}

// Arms one failure point per kind; a second call for the same kind replaces the first. "clear"
// disarms all kinds but keeps the call counts. Returns 0 for a null or unknown kind.
int32_t MemSetUserError(const char* kind, int32_t callNumber) {
    static const char* const kNames[kCallKinds] = {"alloc", "lock", "unlock", "free"};
    if (!kind) return 0;
    if (strcmp(kind, "clear") == 0) {
        for (int32_t& point : gTable.failAt) point = -1;
        return 1;
    }
    for (int32_t i = 0; i < kCallKinds; ++i) {
        if (strcmp(kind, kNames[i]) == 0) {
            gTable.failAt[i] = callNumber;
            return 1;
        }
    }
    return 0;
}

int32_t MemLiveCount() {
    int32_t live = 0;
    for (int32_t i = 0; i < gTable.allocCount && i < kMemSlotCount; ++i) {
        const SlotState state = static_cast<SlotState>(gTable.slots[i].state);
        // The address test leaves out slots whose allocation failed, since those remain in the
        // allocated state.
        if (state != kEmpty && state != kFreed && gTable.slots[i].address) ++live;
    }
    return live;
}
