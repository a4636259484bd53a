// The simulated instrument making each record on a thread of its own while it is acquired
// (the demo's real-time instrument): the records it makes ahead are the records the model
// makes when asked, ready no sooner than their last sample; through the kernel they arrive
// whole while settings change between captures.

#include "records_ahead.h"
#include "sim_records.h"
#include "simulated_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

const std::string kBothAt1ms = "[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n[HORIZONTAL]\ntimeDiv=17\n";

TEST(RecordsAhead, MakesTheModelsRecordsAndHoldsEachUntilItsLastSample) {
    InstrumentSettings settings;
    {
        SimulatedKernel kernel(_HW4, true, kBothAt1ms);
        ASSERT_TRUE(kernel.create());
        settings = kernel.instrument().settings();
    }
    SimulatedClock clock(SimulatedClock::Mode::Virtual);
    std::unique_ptr<SimRecords> model = SimRecords::forInstrument(_HW4, 30, &clock);
    RecordsAhead ahead(SimRecords::forInstrument(_HW4, 30, &clock));
    model->arm(settings, clock.now());
    ahead.arm(settings, clock.now());
    for (int record = 0; record < 3; ++record) {
        ahead.waitUntilMade();
        EXPECT_FALSE(ahead.ready(clock.now())) << record; // 10 ms of samples after the re-arm
        clock.advance(std::chrono::milliseconds(9));
        EXPECT_FALSE(ahead.ready(clock.now())) << record;
        clock.advance(std::chrono::milliseconds(3)); // and the trigger within a period
        ASSERT_TRUE(ahead.ready(clock.now())) << record;
        ASSERT_TRUE(model->ready(clock.now())) << record;
        std::vector<unsigned char> made(30000, 0), wanted(30000, 0);
        EXPECT_EQ(ahead.read(made.data(), 30000), model->read(wanted.data(), 30000)) << record;
        EXPECT_EQ(made, wanted) << record;
    }
    // Roll streams its samples as they come: always ready, as the model is.
    InstrumentSettings roll = settings;
    roll.roll = true;
    roll.timeDivCode = 0x1D;
    ahead.arm(roll, clock.now());
    model->arm(roll, clock.now());
    EXPECT_EQ(ahead.ready(clock.now()), model->ready(clock.now()));
}

TEST(RecordsAhead, KernelCapturesInRealTimeWhileSettingsChange) {
    SimulatedKernel kernel(_HW4, true, kBothAt1ms, SimulatedClock::Mode::RealTime);
    ASSERT_TRUE(kernel.create());
    short* ch1 = nullptr;
    short* ch2 = nullptr;
    int records = 0, wide = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int capture = 0; capture < 60; ++capture) {
        // A new time base re-arms the instrument while it may be making a record.
        if (capture % 10 == 5) {
            ASSERT_TRUE(controlSetTimeDiv(capture % 20 == 5 ? _2MS_DIV : _1MS_DIV));
        }
        if (!controlAcquire(0, &ch1, &ch2)) continue;
        ++records;
        const auto [low, high] = std::minmax_element(ch1, ch1 + 5000);
        wide += *high - *low > 100; // the square's two levels
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(records, 10);
    EXPECT_EQ(wide, records);
    EXPECT_LE(records / seconds, 1000.0 / 10.5); // no sooner than a unit acquires them
}

} // namespace
