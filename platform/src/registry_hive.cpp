/*
 * Keeps one registry root as a single sorted map from folded full path to key, with no tree of
 * nodes. The keys below a path form one unbroken run of that map, which Erase and SubKeyNames get
 * from Below. The root entry "" is made by the constructor and Erase refuses it, so Create and
 * Below can count on it.
 */
#include "registry_hive.h"

namespace platform::registry::detail {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// Folded paths of everything below a key lie between path + "\" and path + "]", the
// byte that follows "\". Below the root lies everything but the root.
std::pair<Hive::Keys::const_iterator, Hive::Keys::const_iterator> Hive::Below(
    const std::string& folded) const {
    // The empty string sorts first, so the run starts at the second entry.
    if (folded.empty()) return {std::next(keys_.begin()), keys_.end()};
    return {keys_.lower_bound(folded + '\\'), keys_.lower_bound(folded + ']')};
}

std::string NormalizePath(std::string_view path) {
    std::string result;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        // Empty segments are dropped: "\a//b/" becomes "a\b".
        if (end > start) {
            if (!result.empty()) result += '\\';
            result.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::string Fold(std::string_view text) {
    // Folding keeps the length, which lets SubKeyNames cut a stored path at an offset taken from
    // the folded one.
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

Hive::Hive() {
    keys_.emplace("", KeyData{});
}

const KeyData* Hive::Find(std::string_view path) const {
    auto it = keys_.find(Fold(path));
    return it == keys_.end() ? nullptr : &it->second;
}

KeyData* Hive::Find(std::string_view path) {
    auto it = keys_.find(Fold(path));
    return it == keys_.end() ? nullptr : &it->second;
}

KeyData& Hive::Create(std::string_view path) {
    KeyData* key = &keys_.at("");
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string folded = Fold(path.substr(0, end));
        auto it = keys_.find(folded);
        if (it == keys_.end()) {
            // Built on the parent's stored path: with "Soft" present, creating "SOFT\New" gives
            // "Soft\New".
            std::string actual = key->path.empty() ? "" : key->path + '\\';
            actual.append(path.substr(start, end - start));
            it = keys_.emplace(std::move(folded), KeyData{std::move(actual), {}}).first;
        }
        key = &it->second;
        start = end + 1;
    }
    return *key;
}

bool Hive::Erase(std::string_view path) {
    std::string folded = Fold(path);
    if (folded.empty() || !keys_.contains(folded)) return false;
    auto [begin, end] = Below(folded);
    // Erasing "a" takes "a\b" along but leaves "ab".
    keys_.erase(begin, end);
    keys_.erase(folded);
    return true;
}

std::vector<std::string> Hive::SubKeyNames(std::string_view path) const {
    std::string folded = Fold(path);
    // The 1 is for the separator: below "a" the prefix is 2, so "a\b" yields "b".
    size_t prefix = folded.empty() ? 0 : folded.size() + 1;
    std::vector<std::string> names;
    for (auto [it, end] = Below(folded); it != end; ++it) {
        if (it->first.find('\\', prefix) != std::string::npos) continue;  // deeper than a direct subkey
        names.push_back(it->second.path.substr(prefix));
    }
    return names;
}

}  // namespace platform::registry::detail
