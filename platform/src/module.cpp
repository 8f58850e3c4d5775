#include "platform/module.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        Free();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Module::Load(const std::filesystem::path& path) {
    Free();
    error_.clear();
    // dlopen(nullptr) would hand back the program itself, a bare file name would be
    // searched for on the library path, and any other relative path would be taken
    // from whatever folder the program was started in: only a full path is loaded.
    if (path.empty()) {
        error_ = "empty module path";
        return false;
    }
    if (!path.is_absolute()) {
        error_ = path.string() + ": not a full path";
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : path.string() + ": cannot be loaded";
        return false;
    }
    return true;
}

void* Module::Symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return dlsym(handle_, name);
}

void Module::Free() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::filesystem::path& folder) {
    // Without the previous directory there is nothing to come back to, so stay put.
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec);
    if (ec) return;
    std::filesystem::current_path(folder, ec);
    ok_ = !ec;
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
    if (!ok_) return;
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace platform
