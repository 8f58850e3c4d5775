/*
 * Carries out registry calls on a Key, which carries a root, a path, an access and an open flag
 * but none of the key's data. A read loads the store anew through LoadHive, and a change runs
 * inside UpdateHive, which loads, changes and writes under one lock, so each call sees what other
 * processes have written. OpenKey or CreateKey must fill a Key before its methods work. Names are
 * matched in folded form while the stored spelling is kept.
 */
#include "platform/registry.h"

#include <functional>
#include <utility>
#include <variant>

#include "registry_hive.h"
#include "registry_store.h"

namespace platform::registry {
namespace {

using detail::Hive;
using detail::KeyData;

// Runs read on the key's current state in the store.
int32_t ReadKey(const Key& key, const std::function<int32_t(const Hive&, const KeyData&)>& read) {
    if (!key.IsOpen()) return kInvalidHandle;
    Hive hive;
    if (int32_t loaded = detail::LoadHive(key.root(), hive); loaded != kSuccess) return loaded;
    const KeyData* data = hive.Find(key.path());
    return data ? read(hive, *data) : kNotFound;  // deleted since it was opened
}

// Runs change on the key under the store's lock; the store is written when it succeeds.
int32_t ChangeKey(const Key& key, const std::function<int32_t(Hive&, KeyData&)>& change) {
    if (!key.IsOpen()) return kInvalidHandle;
    // Refused before the store is touched, by the access given when the key was opened or created.
    if (key.access() != Access::ReadWrite) return kAccessDenied;
    return detail::UpdateHive(key.root(), [&](Hive& hive) {
        KeyData* data = hive.Find(key.path());
        // A key deleted since it was opened is not brought back by a write.
        return data ? change(hive, *data) : kNotFound;
    });
}

int32_t SetValue(const Key& key, std::string_view name, std::variant<uint32_t, std::string> data) {
    return ChangeKey(key, [&](Hive&, KeyData& keyData) {
        // An existing value keeps the case of its name.
        auto it = keyData.values.try_emplace(detail::Fold(name), detail::Value{std::string(name), {}}).first;
        // Set for new and existing entries alike, so a write may also turn a dword into a string.
        it->second.data = std::move(data);
        return kSuccess;
    });
}

template <typename T>
int32_t QueryValue(const Key& key, std::string_view name, T& value) {
    return ReadKey(key, [&](const Hive&, const KeyData& keyData) {
        auto it = keyData.values.find(detail::Fold(name));
        if (it == keyData.values.end()) return kNotFound;
        // The stored type must match: the string "5" asked for as a dword gives kInvalidData, and
        // value stays as it was.
        const T* stored = std::get_if<T>(&it->second.data);
        if (!stored) return kInvalidData;
        value = *stored;
        return kSuccess;
    });
}

// The root's path is empty, so a key directly below it gets no leading separator: "" and "a" give
// "a", while "a" and "b" give "a\b".
std::string Join(const std::string& path, const std::string& below) {
    return path.empty() ? below : path + '\\' + below;
}

}  // namespace

int32_t Key::SetDword(std::string_view name, uint32_t value) const {
    return SetValue(*this, name, value);
}

int32_t Key::SetString(std::string_view name, std::string_view value) const {
    return SetValue(*this, name, std::string(value));
}

int32_t Key::QueryDword(std::string_view name, uint32_t& value) const {
    return QueryValue(*this, name, value);
}

int32_t Key::QueryString(std::string_view name, std::string& value) const {
    return QueryValue(*this, name, value);
}

int32_t Key::DeleteValue(std::string_view name) const {
    return ChangeKey(*this, [&](Hive&, KeyData& keyData) {
        return keyData.values.erase(detail::Fold(name)) ? kSuccess : kNotFound;
    });
}

int32_t Key::EnumSubKey(uint32_t index, std::string& name) const {
    return ReadKey(*this, [&](const Hive& hive, const KeyData& keyData) {
        // The list is rebuilt from the store at each call, so an index holds only while the
        // subkeys stay the same: with a, b and c, deleting a makes index 0 mean b.
        std::vector<std::string> names = hive.SubKeyNames(keyData.path);
        if (index >= names.size()) return kNoMoreItems;
        name = std::move(names[index]);
        return kSuccess;
    });
}

int32_t Key::DeleteSubKey(std::string_view name) const {
    std::string below = detail::NormalizePath(name);
    return ChangeKey(*this, [&](Hive& hive, KeyData& keyData) {
        // An empty name must not delete this key itself.
        if (below.empty()) return kNotFound;
        // The name may have several segments, and everything below the key it leads to goes as
        // well.
        return hive.Erase(Join(keyData.path, below)) ? kSuccess : kNotFound;
    });
}

int32_t OpenKey(Root root, std::string_view path, Access access, Key& key) {
    // Cleared first, so that after a failure the caller does not go on using the key it passed in.
    key = Key{};
    Hive hive;
    if (int32_t loaded = detail::LoadHive(root, hive); loaded != kSuccess) return loaded;
    const KeyData* data = hive.Find(detail::NormalizePath(path));
    if (!data) return kNotFound;
    key.root_ = root;
    // The stored spelling is taken, not the one asked for.
    key.path_ = data->path;
    key.access_ = access;
    key.open_ = true;
    return kSuccess;
}

int32_t CreateKey(Root root, std::string_view path, Access access, Key& key) {
    key = Key{};
    std::string normal = detail::NormalizePath(path);
    Hive hive;
    if (int32_t loaded = detail::LoadHive(root, hive); loaded != kSuccess) return loaded;
    std::string actual;
    if (const KeyData* data = hive.Find(normal)) {
        actual = data->path;  // exists: no write needed
    } else {
        int32_t created = detail::UpdateHive(root, [&](Hive& current) {
            // The look above was made without the lock, so another writer may have created the key
            // since; Create then finds it, and its spelling is the one returned.
            actual = current.Create(normal).path;
            return kSuccess;
        });
        if (created != kSuccess) return created;
    }
    key.root_ = root;
    key.path_ = std::move(actual);
    key.access_ = access;
    key.open_ = true;
    return kSuccess;
}

int32_t DeleteKey(Root root, std::string_view path) {
    std::string normal = detail::NormalizePath(path);
    if (normal.empty()) return kAccessDenied;  // a root cannot be deleted
    // No Key is involved, so there is no access to check here.
    return detail::UpdateHive(root, [&](Hive& hive) { return hive.Erase(normal) ? kSuccess : kNotFound; });
}

}  // namespace platform::registry
