#pragma once
// The fields of a readable resource source: statements "<field> <values...>" with integer values
// (decimal, or hexadecimal after 0x), each bound to a member of the description a writer takes.

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "source_lines.h"

using Values = std::vector<int64_t>;
using Handler = std::function<bool(const Values& values, std::string* error)>;
// A statement whose values are names as well as numbers: it gets the words after the field name.
using WordsHandler = std::function<bool(const std::vector<std::string>& words, std::string* error)>;

inline bool ParseInteger(const std::string& word, int64_t* value) {
    const bool negative = !word.empty() && word[0] == '-';
    std::string digits = negative ? word.substr(1) : word;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    uint32_t magnitude = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, result] = std::from_chars(digits.data(), end, magnitude, base);
    if (digits.empty() || result != std::errc() || stop != end) return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : magnitude;
    return true;
}

template <typename T>
inline bool Fits(int64_t value, std::string* error) {
    if (value >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
        value <= static_cast<int64_t>(std::numeric_limits<T>::max()))
        return true;
    *error = "value " + std::to_string(value) + " out of range";
    return false;
}

inline bool Count(const Values& values, size_t count, std::string* error) {
    if (values.size() == count) return true;
    *error = "expected " + std::to_string(count) + " value(s)";
    return false;
}

// The statements of one scope (a resource, a weave entry or a section), by field name.
class Fields {
public:
    template <typename T>
    void Scalar(const std::string& name, T* field) {
        handlers_[name] = [field](const Values& values, std::string* error) {
            if (!Count(values, 1, error) || !Fits<T>(values[0], error)) return false;
            *field = static_cast<T>(values[0]);
            return true;
        };
    }
    template <typename T>
    void List(const std::string& name, std::vector<T>* field) {
        handlers_[name] = [field](const Values& values, std::string* error) {
            field->clear();
            for (int64_t value : values) {
                if (!Fits<T>(value, error)) return false;
                field->push_back(static_cast<T>(value));
            }
            return true;
        };
    }
    // A five-entry array, one entry per variant: one value for all of them, or five.
    template <typename Record, typename T>
    void PerVariant(const std::string& name, std::array<Record, 5>* records, T Record::*member) {
        handlers_[name] = [records, member](const Values& values, std::string* error) {
            if (values.size() != 1 && !Count(values, 5, error)) return false;
            for (size_t v = 0; v < 5; ++v) {
                const int64_t value = values[values.size() == 1 ? 0 : v];
                if (!Fits<T>(value, error)) return false;
                (*records)[v].*member = static_cast<T>(value);
            }
            return true;
        };
    }
    template <typename T>
    void PerVariant(const std::string& name, std::array<T, 5>* field) {
        handlers_[name] = [field](const Values& values, std::string* error) {
            if (values.size() != 1 && !Count(values, 5, error)) return false;
            for (size_t v = 0; v < 5; ++v) {
                const int64_t value = values[values.size() == 1 ? 0 : v];
                if (!Fits<T>(value, error)) return false;
                (*field)[v] = static_cast<T>(value);
            }
            return true;
        };
    }
    void Custom(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }
    void Words(const std::string& name, WordsHandler handler) { words_[name] = std::move(handler); }

    // Null when the scope has no such field.
    const Handler* Find(const std::string& name) const {
        const auto found = handlers_.find(name);
        return found == handlers_.end() ? nullptr : &found->second;
    }

    const WordsHandler* FindWords(const std::string& name) const {
        const auto found = words_.find(name);
        return found == words_.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, Handler> handlers_;
    std::map<std::string, WordsHandler> words_;
};

// Applies one statement to its field's handler; false with a message naming the line.
inline bool ApplyStatement(const Handler& handler, const SourceLine& line, std::string* error) {
    const auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(line.number) + ": " + what;
        return false;
    };
    Values values;
    for (size_t w = 1; w < line.words.size(); ++w) {
        int64_t value = 0;
        if (!ParseInteger(line.words[w], &value)) return fail("'" + line.words[w] + "' is not a number");
        values.push_back(value);
    }
    std::string what;
    if (!handler(values, &what)) return fail(line.words[0] + ": " + what);
    return true;
}

// Applies the statements of `lines` from `first` on to the fields; false with a message naming the line
// when one is unknown or its values do not fit.
inline bool ApplySourceLines(const Fields& fields, const std::vector<SourceLine>& lines, size_t first,
                             std::string* error) {
    for (size_t i = first; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        if (const WordsHandler* words = fields.FindWords(line.words[0])) {
            std::string what;
            if ((*words)(std::vector<std::string>(line.words.begin() + 1, line.words.end()), &what)) continue;
            *error = "line " + std::to_string(line.number) + ": " + line.words[0] + ": " + what;
            return false;
        }
        const Handler* handler = fields.Find(line.words[0]);
        if (!handler) {
            *error = "line " + std::to_string(line.number) + ": unknown field '" + line.words[0] + "'";
            return false;
        }
        if (!ApplyStatement(*handler, line, error)) return false;
    }
    return true;
}
