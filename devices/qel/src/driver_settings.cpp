/*
 * Turns the options of a print queue into a DriverSettings record: paper sources with their
 * allowed media, media names and one printing code. ReadDriverSettings fetches the driver name and
 * options from the spooler and hands them to ParseDriverSettings, which sorts each option by the
 * prefix of its key and passes it to a reader. A malformed option is dropped without failing the
 * rest. The result is kQelNotSupported, with empty settings, unless at least one option counts as
 * the driver's own.
 */
#include "devices/qel/driver_settings.h"

#include <algorithm>
#include <optional>

namespace qel {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A decimal id of 1 to 5 digits, at most 65535; nothing else.
std::optional<uint16_t> ParseId(std::string_view text) {
    // Five digits give at most 99999, so the sum below cannot overflow 32 bits. Leading zeros
    // pass: "007" and "7" are the same id.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Blank-separated ids; nullopt when any item is not an id or there are more than the record holds.
std::optional<std::vector<uint16_t>> ParseIdList(std::string_view text) {
    std::vector<uint16_t> ids;
    size_t at = 0;
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        const std::optional<uint16_t> id = ParseId(text.substr(at, end - at));
        if (!id) return std::nullopt;
        // The duplicate test comes before the limit, so a repeated id in a full list is skipped
        // rather than failing the whole list.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) {
            if (ids.size() == kMaxMedia) return std::nullopt;
            ids.push_back(*id);
        }
        at = end;
    }
    // Empty or all-blank text arrives here with no ids: that is a valid empty list, not an error.
    return ids;
}

// A name as the text records hold it: up to its first zero byte, at most kMaxTextLength bytes.
std::string BoundedName(std::string_view value) {
    const size_t zero = value.find('\0');
    if (zero != std::string_view::npos) value = value.substr(0, zero);
    return std::string(value.substr(0, kMaxTextLength));
}

// The pointer goes into the paperSources vector, so it holds only until the next source is added.
// Null means that the id is new and the table is full.
PaperSource* FindOrAddPaperSource(DriverSettings& settings, uint16_t id) {
    for (PaperSource& source : settings.paperSources)
        if (source.id == id) return &source;
    if (settings.paperSources.size() == kMaxPaperSources) return nullptr;
    settings.paperSources.push_back(PaperSource{id, {}, {}});
    return &settings.paperSources.back();
}

// Ids whose name key or list key was already accepted. The two are tracked apart because either
// key alone creates the PaperSource, so finding the record does not tell which of its halves has
// been read.
struct Seen {
    std::vector<uint16_t> sourceNames, sourceLists;
};

// Reads one paper-source key ("<id>" or "<id>-media" after the prefix); false when it is malformed.
bool ReadPaperSourceOption(std::string_view rest, std::string_view value, DriverSettings& settings,
                           Seen& seen) {
    // The comparison is strict, so a key that is nothing but the suffix is not taken for a list;
    // it goes to ParseId whole and fails there.
    const bool isList = rest.size() > kMediaListSuffix.size() &&
                        rest.substr(rest.size() - kMediaListSuffix.size()) == kMediaListSuffix;
    if (isList) rest.remove_suffix(kMediaListSuffix.size());
    const std::optional<uint16_t> id = ParseId(rest);
    if (!id) return false;
    // The first of repeated keys counts, as in a lookup of the queue's options.
    std::vector<uint16_t>& done = isList ? seen.sourceLists : seen.sourceNames;
    // A repeat still counts as well formed, although its value is not looked at.
    if (std::find(done.begin(), done.end(), *id) != done.end()) return true;
    if (isList) {
        const std::optional<std::vector<uint16_t>> list = ParseIdList(value);
        // The list is parsed before the source is looked up, so a malformed one leaves no empty
        // paper source behind.
        if (!list) return false;
        PaperSource* source = FindOrAddPaperSource(settings, *id);
        if (source == nullptr) return false;
        source->media = *list;
    } else {
        PaperSource* source = FindOrAddPaperSource(settings, *id);
        if (source == nullptr) return false;
        source->name = BoundedName(value);
    }
    // Reached only on success: after a malformed list, a later key for the same id can still
    // supply it.
    done.push_back(*id);
    return true;
}

bool ReadMediaOption(std::string_view rest, std::string_view value, DriverSettings& settings) {
    const std::optional<uint16_t> id = ParseId(rest);
    if (!id) return false;
    // The first name of an id stays. Testing this before the limit lets a repeat pass even when
    // the table is full.
    if (settings.FindMedia(*id) != nullptr) return true;
    if (settings.media.size() == kMaxMedia) return false;
    settings.media.push_back(MediaName{*id, BoundedName(value)});
    return true;
}

// The printing code of the chosen black ink: 1 to kMaxDriverCodeLength hexadecimal digits, else none.
std::string ChosenDriverCode(const platform::spooler::PrinterOptions& options) {
    // Takes two lookups: the value under kBlackInkKey is the choice, and the key built from that
    // choice holds its code.
    const std::string choice = platform::spooler::FindPrinterOption(options, kBlackInkKey);
    if (choice.empty()) return {};
    const std::string code = platform::spooler::FindPrinterOption(options, BlackInkCodeKey(choice));
    if (code.empty() || code.size() > kMaxDriverCodeLength ||
        !std::all_of(code.begin(), code.end(), IsHexDigit))
        return {};
    return code;
}

}  // namespace

std::string PaperSourceKey(uint16_t id) {
    return std::string(kPaperSourcePrefix) + std::to_string(id);
}
std::string PaperSourceMediaKey(uint16_t id) {
    return PaperSourceKey(id) + std::string(kMediaListSuffix);
}
std::string MediaKey(uint16_t id) {
    return std::string(kMediaPrefix) + std::to_string(id);
}
std::string BlackInkCodeKey(std::string_view choice) {
    return std::string(kBlackInkKey) + "-" + std::string(choice);
}

const PaperSource* DriverSettings::FindPaperSource(uint16_t id) const {
    for (const PaperSource& source : paperSources)
        if (source.id == id) return &source;
    return nullptr;
}

const MediaName* DriverSettings::FindMedia(uint16_t id) const {
    for (const MediaName& entry : media)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Relies on driverCode holding only hexadecimal digits, which ChosenDriverCode has checked.
// Setting bit 0x20 turns an upper-case letter into lower case, so "1F" gives 1, then 1 * 16 + 15 =
// 31. An empty code gives 0, and the cast keeps just the last two digits.
uint8_t DriverSettings::DriverCodeValue() const {
    uint32_t value = 0;
    for (const char c : driverCode)
        value = (value << 4) | static_cast<uint32_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return static_cast<uint8_t>(value);
}

bool IsOurDriver(std::string_view driverName) {
    return StartsWith(driverName, kOurDriverPrefix);
}

int32_t ParseDriverSettings(std::string_view driverName, const platform::spooler::PrinterOptions& options,
                            DriverSettings& settings) {
    settings = DriverSettings{};
    if (!IsOurDriver(driverName)) return kQelNotSupported;
    bool ours = false;
    Seen seen;
    for (const auto& [key, value] : options) {
        const std::string_view name(key);
        if (StartsWith(name, kPaperSourcePrefix)) {
            // The |= operator evaluates its right side every time; a short-circuiting || would
            // stop reading options after the first accepted one.
            ours |= ReadPaperSourceOption(name.substr(kPaperSourcePrefix.size()), value, settings, seen);
        } else if (StartsWith(name, kMediaPrefix)) {
            ours |= ReadMediaOption(name.substr(kMediaPrefix.size()), value, settings);
        } else if (StartsWith(name, kBlackInkKey)) {
            // The prefix matches the choice key and the code keys alike, and either marks the
            // queue as ours even if no usable code comes out of them.
            ours = true;
        }
    }
    if (!ours) {
        settings = DriverSettings{};
        return kQelNotSupported;
    }
    // Done after the loop because the code's key depends on the choice, and the two may stand in
    // any order among the options.
    settings.driverCode = ChosenDriverCode(options);
    return kQelSuccess;
}

int32_t ReadDriverSettings(std::string_view printerName, DriverSettings& settings) {
    settings = DriverSettings{};
    namespace spooler = platform::spooler;
    spooler::Printer printer;
    std::string driver;
    spooler::PrinterOptions options;
    // The order matters: the later calls need the printer that the first one opens, and the chain
    // stops at the first failure.
    if (spooler::OpenPrinter(printerName, printer) != spooler::kSuccess ||
        spooler::GetPrinterDriverName(printer, driver) != spooler::kSuccess ||
        spooler::GetPrinterOptions(printer, options) != spooler::kSuccess)
        return kQelNotSupported;
    return ParseDriverSettings(driver, options, settings);
}

}  // namespace qel
