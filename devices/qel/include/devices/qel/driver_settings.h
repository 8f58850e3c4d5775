#pragma once
// The printer driver's settings of one queue, as the stand-ins of the driver's settings libraries serve
// them. They are the queue's saved options (platform/spooler.h `GetPrinterOptions`: the machine root's
// .options file of the queue, or the CUPS queue's saved defaults), under these keys:
//
//   ox-paper-source-<id>         the name of paper source <id>
//   ox-paper-source-<id>-media   the media ids paper source <id> allows, in the driver's order,
//                                separated by blanks ("15 25 26")
//   ox-media-<id>                the name of media <id>
//   ox-black-ink                 the chosen black-ink choice, a keyword ("photo-black")
//   ox-black-ink-<choice>        that choice's printing code: a hexadecimal number ("0B")
//
// Ids are decimal numbers 0-65535. `register-printers` writes these keys from the model INI file and the
// driver's data file. A queue serves as one of our drivers only when its driver name starts with "ORVEX "
// and it carries at least one of these keys; any other queue is "not supported".
//
// The values are outside input: a key or value that does not parse is left out, names are cut to what the
// fixed 256-byte text records hold, and lists to what the 96-entry range record holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "infosdk/qel_types.h"
#include "platform/spooler.h"

namespace qel {

inline constexpr std::string_view kOurDriverPrefix = "ORVEX ";
inline constexpr std::string_view kPaperSourcePrefix = "ox-paper-source-";
inline constexpr std::string_view kMediaListSuffix = "-media";
inline constexpr std::string_view kMediaPrefix = "ox-media-";
inline constexpr std::string_view kBlackInkKey = "ox-black-ink";

inline constexpr size_t kMaxTextLength = kQelTextBufferSize - 1;  // bytes of a name, without its zero
inline constexpr size_t kMaxMedia = kQelRangeEntries;             // media names, and ids per paper source
inline constexpr size_t kMaxPaperSources = 32;
inline constexpr size_t kMaxDriverCodeLength = kQelDriverCodeSize - 1;

std::string PaperSourceKey(uint16_t id);
std::string PaperSourceMediaKey(uint16_t id);
std::string MediaKey(uint16_t id);
std::string BlackInkCodeKey(std::string_view choice);

struct PaperSource {
    uint16_t id = 0;
    std::string name;
    std::vector<uint16_t> media;  // the media ids it allows, without repeats
};

struct MediaName {
    uint16_t id = 0;
    std::string name;
};

struct DriverSettings {
    std::vector<PaperSource> paperSources;  // in the queue's order of keys
    std::vector<MediaName> media;
    std::string driverCode;  // hexadecimal digits of the chosen black ink's printing code; empty if none

    const PaperSource* FindPaperSource(uint16_t id) const;
    const MediaName* FindMedia(uint16_t id) const;
    // The driver code as a number (0 when there is none).
    uint8_t DriverCodeValue() const;
};

bool IsOurDriver(std::string_view driverName);

// kQelSuccess with settings filled, or kQelNotSupported for a queue that is not one of ours.
int32_t ParseDriverSettings(std::string_view driverName, const platform::spooler::PrinterOptions& options,
                            DriverSettings& settings);

// Opens the queue and reads its settings: kQelSuccess, or kQelNotSupported when the queue does not exist,
// cannot be read or is not one of ours.
int32_t ReadDriverSettings(std::string_view printerName, DriverSettings& settings);

}  // namespace qel
