#pragma once
// The keys and values of one registry root, held in memory between reading the
// store file and writing it back.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::registry::detail {

// A key path with "\" as the only separator and no empty segments. "" is the root.
std::string NormalizePath(std::string_view path);
// The comparison form of a name or path: ASCII letters in lower case.
std::string Fold(std::string_view text);

struct Value {
    std::string name;  // as first written
    std::variant<uint32_t, std::string> data;
};

struct KeyData {
    std::string path;                     // normalised, each segment as created
    std::map<std::string, Value> values;  // by folded name
};

class Hive {
public:
    Hive();  // holds the root key only

    // Paths are normalised (NormalizePath).
    const KeyData* Find(std::string_view path) const;
    KeyData* Find(std::string_view path);
    // Finds or creates the key and its missing parents. New segments keep the
    // case given here; existing ones keep theirs.
    KeyData& Create(std::string_view path);
    // Removes the key and everything below it; false when missing. The root stays.
    bool Erase(std::string_view path);
    // Names of the direct subkeys in folded-name order.
    std::vector<std::string> SubKeyNames(std::string_view path) const;

    // Every key by folded path, so that a key precedes everything below it.
    using Keys = std::map<std::string, KeyData>;
    const Keys& keys() const { return keys_; }

private:
    std::pair<Keys::const_iterator, Keys::const_iterator> Below(const std::string& folded) const;

    Keys keys_;
};

}  // namespace platform::registry::detail
