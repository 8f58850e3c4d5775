#pragma once

#include <new>
#include <utility>

namespace platform {

// A static object whose destructor never runs. A plug-in's worker may still use such an object while
// the plug-in's other statics are destroyed at unload (the unload waits for the worker there). The
// object lives in the static's own storage, so nothing is left on the heap once the module is gone.
template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform
