#pragma once
// The machine root: one folder that stands for the machine's shared state (common
// application data, the registry store, print queues and their output, the state
// of simulated devices). TRESSELON_MACHINE_ROOT points it elsewhere; tests give
// each run a fresh temporary folder. The default is a per-user data folder.

#include <filesystem>

namespace platform {

inline constexpr const char* kMachineRootVariable = "TRESSELON_MACHINE_ROOT";

// The machine root, created when missing: TRESSELON_MACHINE_ROOT (made absolute),
// else $XDG_DATA_HOME/tresselon, else $HOME/.local/share/tresselon. Read from the
// environment on every call so that a test can point it elsewhere at any time.
// Empty when no folder can be named (no variable and no home folder). Folders it
// creates on the way are the user's alone (mode 0700), whatever the umask.
std::filesystem::path MachineRoot();

// Creates the missing folders of `folder`, each with exactly mode 0700 whatever
// the umask; folders that exist keep their mode. Failures show at the first use
// of the folder.
void MakePrivateFolders(const std::filesystem::path& folder);

// True when every user may add, remove and rename entries of `folder`: it is
// writable by others and lacks the sticky bit. Another user could then plant
// links and files at the names of the program's own files.
bool EveryUserMayChange(const std::filesystem::path& folder);

}  // namespace platform
