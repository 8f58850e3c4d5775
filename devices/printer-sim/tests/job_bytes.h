#pragma once
// Small raw jobs for the printer tests, assembled from the commands a printer receives.

#include <cstdint>
#include <string>
#include <vector>

namespace printer_sim_test {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes Remote(const std::string& name, const Bytes& params) {
    Bytes out(name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(params.size()));
    out.push_back(static_cast<uint8_t>(params.size() >> 8));
    Append(out, params);
    return out;
}

inline Bytes Le32(int32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline Bytes Esc(char letter, const Bytes& params) {
    Bytes out = {0x1B, '(', static_cast<uint8_t>(letter), static_cast<uint8_t>(params.size()), 0};
    Append(out, params);
    return out;
}

inline const Bytes kEnterRemote = {0x1B, '(', 'R', 8, 0, 0, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
inline const Bytes kExitRemote = {0x1B, 0, 0, 0};

// A one-page job at 720 × 720 dpi on a 1 × 1 inch page: JS with the name, MI, IK, a run of `rows` raster
// rows of cyan, `width` pixels each (1 bit, `fill` in every byte: all set by default) starting at column
// `x` and line `y`, then FF and LD, JE.
inline Bytes SmallJob(const std::string& name, int x = 72, int y = 36, int width = 72, int rows = 36,
                      uint8_t fill = 0xFF) {
    Bytes job(64, 0x11);
    Append(job, {0, 0, 0, 0x1B, '@'});
    Append(job, kEnterRemote);
    Bytes js = {0, 0, 0};
    js.insert(js.end(), name.begin(), name.end());
    js.push_back(0);
    Append(job, Remote("JS", js));
    Append(job, Remote("MI", {0, 1, 0, 15}));
    Append(job, Remote("IK", {0, '1'}));
    Append(job, kExitRemote);
    Append(job, Esc('U', {8, 4, 4, 0x40, 0x0B}));
    Append(job, Esc('S', [] {
               Bytes p = Le32(360);
               Append(p, Le32(360));
               return p;
           }()));
    Append(job, Esc('D', {0x40, 0x0B, 4, 4}));
    Append(job, Esc('$', Le32(x)));
    Append(job, Esc('v', Le32(y)));
    const int bytes = width / 8;
    // One compressed block: every row a repeat run of the fill byte.
    Append(job, {0x1B, 'i', 0x02, 1, 1, static_cast<uint8_t>(bytes), 0, static_cast<uint8_t>(rows), 0});
    for (int r = 0; r < rows; ++r) Append(job, {static_cast<uint8_t>(257 - bytes), fill});
    Append(job, {0x0C, 0x1B, '@'});
    Append(job, kEnterRemote);
    Append(job, Remote("LD", {}));
    Append(job, Remote("JE", {0}));
    Append(job, kExitRemote);
    return job;
}

}  // namespace printer_sim_test
