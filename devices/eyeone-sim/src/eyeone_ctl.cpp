// The control client of the simulated hand-held instrument: sets keys of its state
// ("eyeone-ctl key=value ..."), presses its button ("eyeone-ctl press"), inserts the
// sheet into the chart reader ("eyeone-ctl insert"), or prints the state ("eyeone-ctl show").

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "devices/eyeone_sim/state.h"

int main(int argc, char** argv) {
    using namespace devices::eyeone_sim;
    if (argc < 2) {
        std::fprintf(stderr, "usage: eyeone-ctl show | press | insert | reset | key=value ...\n");
        return 2;
    }
    if (std::strcmp(argv[1], "show") == 0) {
        for (const auto& [key, value] : ReadState().values) std::printf("%s=%s\n", key.c_str(), value.c_str());
        return 0;
    }
    if (std::strcmp(argv[1], "press") == 0) return PressButton() ? 0 : 1;
    if (std::strcmp(argv[1], "insert") == 0) return InsertSheet() ? 0 : 1;
    if (std::strcmp(argv[1], "reset") == 0) return WriteState({}) ? 0 : 1;
    std::map<std::string, std::string> changes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "eyeone-ctl: expected key=value, got %s\n", argv[i]);
            return 2;
        }
        changes[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    return UpdateState(changes) ? 0 : 1;
}
