#pragma once
// Well-known folders of the machine and the running program.

#include <filesystem>
#include <string>

namespace platform {

// Folder of the running executable (from /proc/self/exe). TRESSELON_PROGRAM_DIR
// overrides it, so that tests of library code see the program folder of the build.
std::filesystem::path ProgramFolder();

// The system folder, where the printer maker's libraries are installed: the
// "System" folder of the program folder; empty without a program folder.
std::filesystem::path SystemFolder();

struct ModuleLocation {
    std::filesystem::path folder;  // folder of the shared object or executable
    std::string fileName;          // its file name, e.g. "HalftoneA1.so"
};
// The shared object (or executable) that holds the given address, found through
// dladdr. An empty location when the address belongs to no loaded object.
ModuleLocation ModuleOf(const void* address);

// The common application-data folder: "ProgramData" under the machine root, the
// user's alone (mode 0700) when it has to be made.
std::filesystem::path CommonAppDataFolder();
// The user's documents folder as the desktop names it: TRESSELON_DOCUMENTS_DIR, else
// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config),
// else the variable XDG_DOCUMENTS_DIR; the home folder when that folder does not exist.
std::filesystem::path DocumentsFolder();
// The temporary folder ($TMPDIR or /tmp) as text ending in "/".
std::string TempFolder();

// A folder only the user can enter: `folder` is created with mode 0700 when
// missing, and an existing one is taken only when it is a real folder (not a
// link) owned by the user, its mode then narrowed to 0700. False when it cannot
// be had, so that nothing is put where another user can reach it.
bool MakeOwnPrivateFolder(const std::filesystem::path& folder);

// The user's own run-time folder for sockets: $XDG_RUNTIME_DIR when it is a
// private folder of the user's already (it is never changed), else "tresselon-<uid>" in the temporary folder. Empty when
// neither can be had.
std::filesystem::path UserRuntimeFolder();

}  // namespace platform
