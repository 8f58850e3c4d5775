#pragma once
// A hierarchical key store standing in for the system registry: two roots, keys
// with subkeys, DWORD and string values. Persisted under the machine root; every
// change is atomic (temporary file, flush, rename) and serialised between
// processes by a file lock. Key paths use "\" or "/" as separator and compare
// without regard to ASCII letter case, as the system registry does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Root { LocalMachine, CurrentUser };

// Result codes keep the numbers of the system's registry functions.
enum Result : int32_t {
    kSuccess = 0,
    kNotFound = 2,        // key or value does not exist
    kAccessDenied = 5,    // key opened read-only, or the store cannot be written
    kInvalidHandle = 6,   // operation on a key that is not open
    kInvalidData = 13,    // value exists with another type
    kMoreData = 234,      // name does not fit the caller's buffer
    kNoMoreItems = 259,   // enumeration past the last item
    kStoreFailure = 1009  // the store file is unreadable or could not be written
};

enum class Access { Read, ReadWrite };

// An open key. Default-constructed keys are closed; every operation on a closed
// key answers kInvalidHandle. Values are read from the store at each call, so a
// key sees changes made by other processes; once its key is deleted it answers
// kNotFound (a write does not bring the key back).
class Key {
public:
    Key() = default;
    bool IsOpen() const { return open_; }
    void Close() { open_ = false; }

    Root root() const { return root_; }
    const std::string& path() const { return path_; }  // normalised, in the case it was created with
    Access access() const { return access_; }

    int32_t SetDword(std::string_view name, uint32_t value) const;
    int32_t SetString(std::string_view name, std::string_view value) const;
    int32_t QueryDword(std::string_view name, uint32_t& value) const;
    int32_t QueryString(std::string_view name, std::string& value) const;
    int32_t DeleteValue(std::string_view name) const;

    // Name of the subkey at index, in name order (case-insensitive).
    int32_t EnumSubKey(uint32_t index, std::string& name) const;
    // Deletes a subkey (a name, or a path below this key) and everything below it;
    // kNotFound for an empty name. Needs Access::ReadWrite.
    int32_t DeleteSubKey(std::string_view name) const;

private:
    friend int32_t OpenKey(Root, std::string_view, Access, Key&);
    friend int32_t CreateKey(Root, std::string_view, Access, Key&);
    Root root_ = Root::LocalMachine;
    std::string path_;
    Access access_ = Access::Read;
    bool open_ = false;
};

// Opens an existing key; kNotFound when it does not exist.
int32_t OpenKey(Root root, std::string_view path, Access access, Key& key);
// Opens a key, creating it and any missing parent.
int32_t CreateKey(Root root, std::string_view path, Access access, Key& key);
// Deletes a key and everything below it; kNotFound when missing, kAccessDenied for
// the root itself.
int32_t DeleteKey(Root root, std::string_view path);

}  // namespace platform::registry
