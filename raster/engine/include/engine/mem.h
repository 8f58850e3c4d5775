#pragma once
// The engine's handle-based memory manager. Every block the halftone library uses is allocated here,
// locked to get its address, unlocked and freed. The table is process-wide and reset once per job
// by MemInit; a job makes at most 254 allocations. Misuse is reported on standard error (and in the
// log file when one is open) and answered with null, 259 or 260.

#include <cstdint>

// Opaque block handle: the slot number XOR 0x5ac3. MemHandle{} is "no handle".
enum class MemHandle : int32_t {};

void MemInit();
void MemTerm();
// size > 0; zeroFill non-zero fills the block with zero bytes. Null on failure.
MemHandle MemAlloc(int32_t size, int32_t zeroFill);
void* MemLock(MemHandle handle);
int32_t MemUnLock(MemHandle handle);
int32_t MemFree(MemHandle handle);
// 1 when the path is empty or the log file opened; 0 when it cannot be opened.
int32_t MemOpenLog(const char* path);
// Arms the failure of the n-th call (from 0) of "alloc", "lock", "unlock" or "free" since MemInit;
// "clear" disarms all four. 1 for a known name, 0 otherwise.
int32_t MemSetUserError(const char* kind, int32_t callNumber);
// Blocks of this job still allocated (not yet freed, or left by a failed allocation).
int32_t MemLiveCount();

inline constexpr int32_t kMemHandleXor = 0x5ac3;
inline constexpr int32_t kMemSlotCount = 255;
inline constexpr int32_t kMemMaxAllocations = 254;
