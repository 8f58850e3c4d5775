/*
 * Builds an option list from raw bytes, runs ParseDriverSettings on it and aborts when the
 * settings break a size limit, repeat a media id within a source or hold a zero byte in a media
 * name.
 */
#include "driver_settings_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "devices/qel/driver_settings.h"

namespace {

void Require(bool condition) {
    // Calls abort directly, so the checks also work in builds where assert is disabled.
    if (!condition) std::abort();
}

}  // namespace

int FuzzDriverSettings(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::spooler::PrinterOptions options;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        // Only the first equals sign splits: "a=b=c" gives key "a" and value "b=c". Lines without
        // one are skipped.
        if (equals != std::string_view::npos)
            options.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        start = end + 1;
    }
    qel::DriverSettings settings;
    const int32_t result = qel::ParseDriverSettings("ORVEX Lumino 7100", options, settings);
    Require(result == kQelSuccess || result == kQelNotSupported);
    Require(settings.paperSources.size() <= qel::kMaxPaperSources && settings.media.size() <= qel::kMaxMedia);
    Require(settings.driverCode.size() <= qel::kMaxDriverCodeLength);
    for (const qel::PaperSource& source : settings.paperSources) {
        Require(source.name.size() <= qel::kMaxTextLength && source.media.size() <= kQelRangeEntries);
        // Searches just the ids before this one: in 3 5 3 the last 3 finds the first, and the
        // check aborts.
        for (auto id = source.media.begin(); id != source.media.end(); ++id)
            Require(std::find(source.media.begin(), id, *id) == id);
    }
    for (const qel::MediaName& media : settings.media)
        Require(media.name.size() <= qel::kMaxTextLength && media.name.find('\0') == std::string::npos);
    return 0;
}
