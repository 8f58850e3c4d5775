#include "ov1_fuzz.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "scratch_input.h"
#include "svout/svout.h"
#include "svout/weave_tables.h"

namespace {

constexpr int kWidth = 24;
constexpr int kLines = 150;

volatile uint32_t gSink;

// The engine reads the file from the current folder: it is made the scratch folder for one call.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

// One page of striped lines through the table the file leaves; every byte written is read.
void WeavePage(int v_res, int channels, int overlap) {
    const SvWriteFn sink = [](const uint8_t* data, size_t length) {
        uint32_t sum = 0;
        for (size_t i = 0; i < length; ++i) sum += data[i];
        gSink = sum;
    };
    if (svout_init(kWidth, 720, v_res, channels, 0, 0, 0, sink, 0, 0, overlap) != 1) return;
    uint8_t* buffer = svout_get_line();
    for (int n = 0; n < kLines && buffer != nullptr; ++n) {
        std::memset(buffer, n % 3 == 0 ? 0 : 0xA5 ^ n, static_cast<size_t>(channels) * ((kWidth + 7) / 8));
        buffer = svout_put_line(buffer, kWidth);
    }
    svout_end();
}

}  // namespace

int FuzzOverrideFile(const uint8_t* data, size_t size) {
    const platform::test_support::ScratchInput file("svout.ov1", data, size);
    {
        const InFolder folder(file.path().parent_path());
        // Resolution indexes 0 and 1, the plain mode and a dot-size family member.
        WeavePage(360, 1, 1);
        WeavePage(720, 2, 17);
    }
    svout_reset_tables();
    return 0;
}
