#pragma once
// The worker count of a whole-job benchmark: the halftone objects of a job read the setting
// TRESSELON_HT_WORKERS when they are made, so it is set before each job.

#include <cstdint>
#include <cstdlib>
#include <string>

namespace engine_bench {

// workers halftone workers for the jobs from now on; 0 leaves the default count.
inline void SetHalftoneWorkers(int64_t workers) {
    if (workers > 0) {
        setenv("TRESSELON_HT_WORKERS", std::to_string(workers).c_str(), 1);
    } else {
        unsetenv("TRESSELON_HT_WORKERS");
    }
}

}  // namespace engine_bench
