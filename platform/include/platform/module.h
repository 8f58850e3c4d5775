#pragma once
// Loading shared libraries at run time, and saving the current directory around it.

#include <filesystem>
#include <string>

namespace platform {

// A loaded shared library (dlopen with RTLD_NOW | RTLD_LOCAL). Move-only; the
// library is released when the object is freed or destroyed.
class Module {
public:
    Module() = default;
    ~Module() { Free(); }
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Loads by full path; a relative path is refused. False with LastError() set
    // when it fails.
    bool Load(const std::filesystem::path& path);
    bool IsLoaded() const { return handle_ != nullptr; }
    // Address of an exported name, null when missing.
    void* Symbol(const char* name) const;
    template <typename Fn>
    Fn Function(const char* name) const { return reinterpret_cast<Fn>(Symbol(name)); }
    void Free();
    const std::string& LastError() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Makes a folder the current directory for its lifetime and restores the previous
// one afterwards. ok() is false when the folder could not be entered.
class CurrentDirectoryScope {
public:
    explicit CurrentDirectoryScope(const std::filesystem::path& folder);
    ~CurrentDirectoryScope();
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;
    bool ok() const { return ok_; }

private:
    std::filesystem::path previous_;
    bool ok_ = false;
};

}  // namespace platform
