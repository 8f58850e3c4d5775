#include <algorithm>
#include <cctype>

#include "usb_printer.h"

namespace xbapi32 {
namespace {

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which a plain char above 0x7F can have.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The value of the first key of `keys` present in the id ("KEY:value;" pairs); empty when none is.
std::string_view Field(std::string_view id, std::initializer_list<std::string_view> keys) {
    // The order of the keys outranks the order in the id. A key that is present with an empty
    // value also ends the search, so later keys are not tried.
    for (std::string_view key : keys) {
        std::string_view rest = id;
        while (!rest.empty()) {
            const size_t end = rest.find(';');
            // Without a closing semicolon, end is npos and the last pair runs to the end of the
            // text.
            const std::string_view pair = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const size_t colon = pair.find(':');
            if (colon != std::string_view::npos && SameText(Trim(pair.substr(0, colon)), key))
                return Trim(pair.substr(colon + 1));
        }
    }
    return {};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. An escape that is cut short or not hexadecimal is
        // kept as it stands, so "%4" stays "%4", while "%2B" gives a plus sign that is not turned
        // into a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
    return out;
}

}  // namespace

bool DeviceIdFromBlock(std::span<const uint8_t> block, std::string& id) {
    if (block.size() < 2) return false;
    size_t length = size_t{block[0]} << 8 | block[1];
    // Some printers send the two length bytes low byte first.
    if (length < 2 || length > block.size()) length = size_t{block[1]} << 8 | block[0];
    // The length counts its own two bytes, so 2 is a valid block with an empty text. A block
    // starting 0x2A 0x00 reads as 10752 high byte first and, when that does not fit, as 42.
    if (length < 2 || length > block.size()) return false;
    id.assign(block.begin() + 2, block.begin() + static_cast<std::ptrdiff_t>(length));
    // Some printers count the text only; a zero ends the text either way.
    id.resize(std::min(id.size(), id.find('\0')));
    return true;
}

std::string DeviceIdSerial(std::string_view deviceId) {
    return std::string(Field(deviceId, {"SN", "SERN", "SERIALNUMBER"}));
}

bool DeviceIdMatchesUri(std::string_view deviceId, std::string_view uri) {
    constexpr std::string_view kScheme = "usb://";
    if (!uri.starts_with(kScheme)) return false;
    std::string_view rest = uri.substr(kScheme.size());
    const size_t question = rest.find('?');
    const std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    rest = rest.substr(0, question);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string make = PercentDecode(rest.substr(0, slash));
    const std::string model = PercentDecode(rest.substr(slash + 1));

    const std::string_view idMake = Field(deviceId, {"MFG", "MANUFACTURER"});
    std::string_view idModel = Field(deviceId, {"MDL", "MODEL"});
    // An id lacking make or model matches no URI, even one whose own parts are empty.
    if (idMake.empty() || idModel.empty() || !SameText(make, idMake)) return false;
    std::string_view shortModel = idModel;
    // With make "Acme" and model "Acme 100", the short form is "100", and the URI may use either.
    if (shortModel.size() > idMake.size() && SameText(shortModel.substr(0, idMake.size()), idMake))
        shortModel = Trim(shortModel.substr(idMake.size()));
    if (!SameText(model, idModel) && !SameText(model, shortModel)) return false;

    std::string_view params = query;
    while (!params.empty()) {
        const size_t amp = params.find('&');
        const std::string_view param = params.substr(0, amp);
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
        // Unlike make and model, the serial is compared with letter case. A URI without a serial
        // accepts any unit of the model.
        if (param.starts_with("serial=") && PercentDecode(param.substr(7)) != DeviceIdSerial(deviceId))
            return false;
    }
    return true;
}

}  // namespace xbapi32
