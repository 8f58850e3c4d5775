/*
 * Reads the bytes as a script, writes its actions back with Describe and reads that text again, so
 * ReadScript and Describe check each other without a table of expected results.
 */
#include "script_fuzz.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "script.h"

int FuzzScript(const uint8_t* data, size_t size) {
    const scripted::Script script = scripted::ReadScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!script.ok()) {
        if (script.error.rfind("line ", 0) != 0 || !script.actions.empty()) std::abort();
        return 0;
    }
    std::string written;
    for (const scripted::Action& action : script.actions) written += scripted::Describe(action) + "\n";
    const scripted::Script again = scripted::ReadScript(written);
    if (!again.ok() || again.actions.size() != script.actions.size()) std::abort();
    // Action::line is not compared: blank and comment lines are not written back, so an action can
    // return with a smaller number.
    for (size_t i = 0; i < script.actions.size(); ++i) {
        const scripted::Action& a = script.actions[i];
        const scripted::Action& b = again.actions[i];
        if (a.kind != b.kind || a.control != b.control || a.value != b.value || a.text != b.text) std::abort();
    }
    return 0;
}
