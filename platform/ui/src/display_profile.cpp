/*
 * Reads the display's ICC profile over a short-lived X connection, unless an override is set. The
 * steps depend on each other: connect, take the first screen's root, look up the property's atom,
 * fetch its value. A failure at any of them gives an empty vector.
 */
#include "platform/ui/display_profile.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform::ui {
namespace {

std::mutex g_overrideMutex;
std::optional<std::vector<uint8_t>> g_override;

// Larger properties are not profiles a desktop would set; reading stops there.
constexpr uint32_t kMaxProfileWords = (64u << 20) / 4;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

std::vector<uint8_t> DisplayIccProfile(const char* display) {
    {
        const std::lock_guard lock(g_overrideMutex);
        // Copied out under the lock. An override holding an empty vector still counts, so it
        // simulates a display without a profile.
        if (g_override) return *g_override;
    }
    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, hence the separate error check; the
    // deleter disconnects on every return path.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(display, &screenNumber), &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    if (screen == nullptr) return {};

    const char kName[] = "_ICC_PROFILE";
    // The 1 asks only for an existing atom, so a server that lacks the name answers NONE instead
    // of creating it.
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, sizeof kName - 1, kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};

    // The length counts 32-bit units: 64 MiB / 4 = 16,777,216. A longer property leaves
    // bytes_after above 0 and is refused, not truncated.
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, screen->root, atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileWords),
                               nullptr));
    // Only a whole profile of bytes is of use.
    if (!property || property->format != 8 || property->bytes_after != 0) return {};
    const int length = xcb_get_property_value_length(property.get());
    if (length <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(property.get()));
    return std::vector<uint8_t>(bytes, bytes + length);
}

void SetDisplayIccProfileForTesting(std::optional<std::vector<uint8_t>> profile) {
    const std::lock_guard lock(g_overrideMutex);
    g_override = std::move(profile);
}

}  // namespace platform::ui
