/*
 * Supplies the SNMP settings, starting from the defaults and replacing those for which the local
 * machine's registry holds a usable text. A missing key or a rejected text keeps the default, so
 * Read reports no error.
 */
#include "common/snmp_settings.h"

#include <algorithm>

#include "platform/registry.h"

namespace snmp_settings {
namespace {

namespace registry = platform::registry;

bool UsableCommunity(std::string_view text) {
    return !text.empty() && text.size() <= kMaxReadCommunity &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

std::optional<ber::Bytes> UsableArc(std::string_view dotted) {
    std::optional<ber::Bytes> arc = ber::EncodeDottedOid(dotted);
    // The limit counts encoded bytes, not characters of the dotted text.
    if (arc && arc->size() > kMaxEnterpriseArc) return std::nullopt;
    return arc;
}

}  // namespace

Settings Defaults() {
    // The arc is dereferenced unchecked, so the default must itself pass UsableArc.
    return {std::string(kDefaultReadCommunity), *UsableArc(kDefaultEnterpriseArc),
            std::string(kDefaultStandardCommunity)};
}

Settings Read() {
    Settings settings = Defaults();
    registry::Key key;
    if (registry::OpenKey(registry::Root::LocalMachine, kKey, registry::Access::Read, key) !=
        registry::kSuccess)
        return settings;
    std::string text;
    // One stored text replaces both communities, which otherwise have separate defaults.
    if (key.QueryString(kReadCommunityValue, text) == registry::kSuccess && UsableCommunity(text))
        settings.readCommunity = settings.standardCommunity = text;
    if (key.QueryString(kEnterpriseArcValue, text) == registry::kSuccess)
        if (std::optional<ber::Bytes> arc = UsableArc(text)) settings.enterpriseArc = std::move(*arc);
    return settings;
}

}  // namespace snmp_settings
