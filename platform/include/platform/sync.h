#pragma once
// Named synchronisation objects shared between processes of one machine root.
// A named mutex is a lock file under the machine root's "run" folder held with an
// open-file-description lock, so the system releases it when its owner exits, even
// by a crash. Any name is allowed; it is mapped to a safe file name.

#include <string>
#include <string_view>

namespace platform {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Release(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex and takes ownership. Returns false when another process
    // (or another NamedMutex object) already owns a mutex of that name.
    bool Create(std::string_view name);
    bool IsOwned() const { return fd_ >= 0; }
    void Release();

    // True when some process owns a mutex of that name right now.
    static bool Exists(std::string_view name);

private:
    int fd_ = -1;
};

}  // namespace platform
