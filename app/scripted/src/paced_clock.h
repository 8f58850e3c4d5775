#pragma once
// The program's clock in a scripted run: it starts at the machine's time and moves
// when the script lets time pass or when the program pauses.

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace scripted {

class PacedClock : public platform::TestClock {
public:
    PacedClock();

    // A pause also lets a hundredth of itself pass for real, so that the polls of the
    // program and of the engine do not outrun a printer that answers in real time.
    // While the print server or a simulated printer is still taking a job, a pause
    // waits for it in real time first: on a loaded machine delivering a job can take
    // longer than the hundredth of the program's patience, which the program would
    // read as a printer that never answered. A job that is never delivered is waited
    // for once; later pauses go on at once until the printers are done again. On the
    // window thread the wait runs the calls other threads queue for it meanwhile, as
    // the program's own loop around the pause would: the thread writing the job may
    // need one before it ends the job.
    void Sleep(uint32_t milliseconds) override;

    // Waits in real time until the print server has handed on every job and the
    // simulated printers have put out every sheet; false when they have not within a
    // minute.
    bool WaitForJobsInFlight();

private:
    std::atomic<bool> gaveUp_{false};
};

}  // namespace scripted
