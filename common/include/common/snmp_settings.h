#pragma once
// The SNMP settings that the printer engine and the printer wake-up box share: the read community
// of every request and the maker's enterprise arc that opens the printer's private object
// identifiers. Both are values of one registry key; a missing or unusable value gives the default.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/ber.h"

namespace snmp_settings {

inline constexpr const char* kKey = "Software\\ORVEX\\ORVEX Tresselon\\SNMP";
inline constexpr const char* kReadCommunityValue = "ReadCommunity";  // string
inline constexpr const char* kEnterpriseArcValue = "EnterpriseArc";  // string, dotted ("1.3.6.1.4.1.4242")

inline constexpr std::string_view kDefaultReadCommunity = "vokine";
// The standard printer objects are read with the configured read community, or else with the one
// printers are delivered with.
inline constexpr std::string_view kDefaultStandardCommunity = "public";
inline constexpr std::string_view kDefaultEnterpriseArc = "1.3.6.1.4.1.4242";

// Bounds that keep every request well inside one datagram.
inline constexpr size_t kMaxReadCommunity = 64;
inline constexpr size_t kMaxEnterpriseArc = 32;  // BER bytes

struct Settings {
    std::string readCommunity;
    ber::Bytes enterpriseArc;  // BER content, without tag and length
    std::string standardCommunity;
};

// The defaults, as they are used when the registry holds nothing.
Settings Defaults();
// Reads both values from HKLM; each one that is missing, empty, longer than its bound, not printable
// (community) or not an object identifier (arc) is replaced by its default.
Settings Read();

}  // namespace snmp_settings
