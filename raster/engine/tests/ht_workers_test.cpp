// The default worker count: the cores the process may run on, at most the pieces a band runs at once,
// unless the environment names a count; and runs that follow one another at once.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/ht_workers.h"
#include "scoped_env.h"

namespace {

using platform::test_support::ScopedEnv;

constexpr const char* kWorkerSetting = "TRESSELON_HT_WORKERS";

// Runs the calling thread on the first `count` of its allowed cores for the scope.
class FewerCores {
public:
    explicit FewerCores(int count) {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (!CPU_ISSET(cpu, &old_)) continue;
            CPU_SET(cpu, &fewer);
            ++kept;
        }
        applied_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~FewerCores() { sched_setaffinity(0, sizeof old_, &old_); }
    bool applied() const { return applied_; }

private:
    cpu_set_t old_;
    bool applied_ = false;
};

TEST(HtWorkerCount, DefaultIsTheAllowedCoresAtMostTheBandsPieces) {
    ScopedEnv none(kWorkerSetting, std::nullopt);
    const int32_t cores = HtUsableCores();
    EXPECT_GE(cores, 1);
    EXPECT_EQ(HtWorkerCount(), std::min(cores, kHtMostPiecesAtOnce));
    for (int allowed : {1, 2}) {
        if (cores < allowed) continue;
        FewerCores fewer(allowed);
        ASSERT_TRUE(fewer.applied());
        EXPECT_EQ(HtUsableCores(), allowed);
        EXPECT_EQ(HtWorkerCount(), allowed) << "on " << allowed << " cores";
    }
}

TEST(HtWorkerCount, SettingWinsWhenItIsACount) {
    struct Case {
        const char* value;
        int32_t expected;  // 0: the default
    };
    const Case cases[] = {{"1", 1},  {"4", 4},   {"12", 12}, {"1000", 64}, {"0", 0},
                          {"-3", 0}, {"two", 0}, {"3x", 0},  {"", 0}};
    int32_t fallback = 0;
    {
        ScopedEnv none(kWorkerSetting, std::nullopt);
        fallback = HtWorkerCount();
    }
    for (const Case& c : cases) {
        ScopedEnv setting(kWorkerSetting, c.value);
        EXPECT_EQ(HtWorkerCount(), c.expected ? c.expected : fallback) << '"' << c.value << '"';
    }
}

// Runs start the moment the last one ends, while threads woken for the last one may still be coming
// up: each task of each run runs once, with its own run's function and data, and no other.
// (Named with the pool tests that also run under the thread checker.)
TEST(Workers, PoolBackToBackRunsEachRunTheirOwnTasksOnce) {
    for (int32_t workers : {2, 3, 8}) {
        HtWorkerPool pool(workers);
        std::vector<std::atomic<int32_t>> evens(9), odds(9);
        for (int32_t run = 0; run < 2000; ++run) {
            const int32_t count = 1 + run % 9;
            auto& mine = run % 2 == 0 ? evens : odds;
            auto& other = run % 2 == 0 ? odds : evens;
            for (auto& slot : mine) slot = 0;
            auto task = [&mine, run](int32_t i) { mine[static_cast<size_t>(i)] += run + 1; };
            pool.ForEach(count, task);
            for (int32_t i = 0; i < 9; ++i) {
                ASSERT_EQ(mine[static_cast<size_t>(i)].load(), i < count ? run + 1 : 0)
                    << workers << " workers, run " << run << ", task " << i;
            }
            // The other run's tasks were done before this run began, and none ran again.
            if (run > 0) {
                const int32_t before = 1 + (run - 1) % 9;
                for (int32_t i = 0; i < 9; ++i) {
                    ASSERT_EQ(other[static_cast<size_t>(i)].load(), i < before ? run : 0);
                }
            }
        }
    }
}

}  // namespace
