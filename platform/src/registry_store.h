#pragma once
// The registry store files under the machine root: <root>/registry/HKLM.reg and
// HKCU.reg. Readers take the file as it is; writers hold an exclusive lock on a
// lock file across read, change and write, and replace the file atomically
// (temporary file, fsync, rename, fsync of the folder), so that a reader or a
// writer killed at any point only ever sees the old or the new store.

#include <cstdint>
#include <functional>

#include "platform/registry.h"
#include "registry_hive.h"

namespace platform::registry::detail {

// Fills an empty hive from the store. A missing file is an empty store; an
// unreadable or malformed one gives kStoreFailure.
int32_t LoadHive(Root root, Hive& hive);

// Under the lock: loads the store, applies change and, when change answers
// kSuccess, writes the result. Answers change's result or the store's failure;
// a malformed store is never overwritten.
int32_t UpdateHive(Root root, const std::function<int32_t(Hive&)>& change);

}  // namespace platform::registry::detail
