// The simulated instrument making its records: CPU per record, from the signals' periods
// (built once per setting) against the same record made sample by sample, as every record was
// before (8.7 ms, release, 2026-12-12): the ratio of the two in the same run, at least 4. The
// figures at the end come from the medians of the run. A 500k capture through the kernel
// states the simulated bus's rate: its time on the instrument's clock.
#include "sim_records.h"
#include "simulated_kernel.h"

#include "bus_rate.h"
#include "median_figures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

constexpr double kRecordBudget = 2.2e-3; // a quarter of the 8.7 ms sample by sample (x_budget)

// What a kernel programs into the instrument for this state (both channels at 1 ms/div).
InstrumentSettings programmed(const char* recordLength) {
    const std::string state = std::string("[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n[HORIZONTAL]\ntimeDiv=17\n"
                                          "[ACQUIRE]\nbufferSizeMax=7\nbufferSizeMode=") +
                              recordLength + "\n";
    SimulatedKernel kernel(_HW4, true, state);
    if (!kernel.create()) return {};
    return kernel.instrument().settings();
}

// A default signal that does not say it repeats: its records are made sample by sample, as
// every record was before the period tables (the reference of BM_MakeRecord's ratio).
class SampleBySample final : public Signal {
public:
    explicit SampleBySample(int channelIndex) : p_signal(defaultSignal(channelIndex)) {}
    double volts(double t) const override { return p_signal->volts(t); }
    double period() const override { return 0.0; }
    double mean() const override { return p_signal->mean(); }
    double minimum() const override { return p_signal->minimum(); }
    double maximum() const override { return p_signal->maximum(); }
    void sampleEvenly(double t0, double dt, int count, double* out) const override {
        p_signal->sampleEvenly(t0, dt, count, out);
    }

private:
    std::shared_ptr<Signal> p_signal;
};

void BM_MakeRecord(benchmark::State& st) {
    const bool large = st.range(0) == 500;
    const bool periods = st.range(1) == 1;
    const InstrumentSettings settings = programmed(large ? "7" : "3");
    if (settings.generation == 0) {
        st.SkipWithError("no kernel");
        return;
    }
    SimRecords::Options options;
    if (!periods)
        for (int c = 0; c < 2; ++c) options.signal[c] = std::make_shared<SampleBySample>(c);
    auto records = std::make_unique<SimRecords>(SimHardware::typical(_HW4), options);
    records->arm(settings, std::chrono::milliseconds(0));
    std::vector<unsigned char> out;
    long long now = 0;
    for (auto _ : st) {
        if (!records->ready(std::chrono::milliseconds(now++))) st.SkipWithError("no record");
        const int bytes = (records->lastCapture().words + 4) * 2;
        out.resize(static_cast<size_t>(bytes));
        records->read(out.data(), bytes);
        benchmark::DoNotOptimize(out.data());
    }
    const double bytes = (records->lastCapture().words + 4) * 2.0;
    st.counters["samples"] = records->lastCapture().words;
    if (large) {
        reportBudget(st, bytes, kRecordBudget);
    } else { // informative
        const double n = static_cast<double>(st.iterations());
        st.counters["x_bus"] = benchmark::Counter(bytes / kBusBytesPerSecond * n, benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_MakeRecord)
    ->ArgNames({"points_k", "periods"})
    ->Args({500, 1})
    ->Args({10, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond);

// One two-channel 500k capture through the kernel: how long it takes on the instrument's
// clock (the simulated bus's time), which a real bus would take too (20 to 30 ms).
void BM_Capture500kBusTime(benchmark::State& st) {
    SimulatedKernel kernel(_HW4, true,
                           "[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n[HORIZONTAL]\ntimeDiv=17\n"
                           "[ACQUIRE]\nbufferSizeMax=7\nbufferSizeMode=7\n");
    if (!kernel.create()) {
        st.SkipWithError("no kernel");
        return;
    }
    short* ch1 = nullptr;
    short* ch2 = nullptr;
    long long busMs = 0;
    for (auto _ : st) {
        // Asked until the record's acquisition time has passed; counted from its first read.
        bool captured = false;
        for (int i = 0; i < 50 && !captured; ++i) {
            kernel.bus->clearTransfers();
            captured = controlAcquire(0, &ch1, &ch2);
        }
        if (!captured) st.SkipWithError("no record");
        const auto transfers = kernel.bus->transfers();
        const auto firstRead = std::find_if(transfers.begin(), transfers.end(), [](const TransferRecord& t) {
            return t.kind == TransferRecord::Kind::Bulk;
        });
        if (firstRead != transfers.end()) busMs += (kernel.bus->simulatedClock().now() - firstRead->time).count();
    }
    st.counters["bus_ms"] = static_cast<double>(busMs) / static_cast<double>(std::max<long long>(st.iterations(), 1));
}
BENCHMARK(BM_Capture500kBusTime)->Unit(benchmark::kMillisecond);

// The demo's instrument in real time: the CPU a two-channel 500k capture costs the thread that
// waits for it (status polls, bulk reads and the kernel's decoding), per record. The
// instrument makes the record on a thread of its own while it is acquired, not in these.
void BM_WorkerCpuPerRecord500k(benchmark::State& st) {
    SimulatedKernel kernel(_HW4, true,
                           "[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n[HORIZONTAL]\ntimeDiv=17\n"
                           "[ACQUIRE]\nbufferSizeMax=7\nbufferSizeMode=7\n",
                           SimulatedClock::Mode::RealTime);
    if (!kernel.create()) {
        st.SkipWithError("no kernel");
        return;
    }
    short* ch1 = nullptr;
    short* ch2 = nullptr;
    const auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    };
    double cpu = 0;
    for (auto _ : st) {
        const double before = threadSeconds();
        bool captured = false;
        for (int i = 0; i < 50 && !captured; ++i) captured = controlAcquire(0, &ch1, &ch2);
        if (!captured) st.SkipWithError("no record");
        cpu += threadSeconds() - before;
    }
    st.counters["worker_ms"] = cpu * 1e3 / static_cast<double>(std::max<long long>(st.iterations(), 1));
}
BENCHMARK(BM_WorkerCpuPerRecord500k)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runWithMedianFigures(
        argc, argv,
        {{"two-channel 500k record, ms", {"BM_MakeRecord/points_k:500/periods:1"}, 0, true, 1e3, "ms"},
         {"two-channel 10k record, ms", {"BM_MakeRecord/points_k:10/periods:1"}, 0, true, 1e3, "ms"},
         {"two-channel 500k record sample by sample, ms", {"BM_MakeRecord/points_k:500/periods:0"}, 0, true, 1e3, "ms"},
         {"two-channel 500k capture on the instrument's clock, ms",
          {"BM_Capture500kBusTime", "bus_ms"},
          30,
          true,
          1,
          "ms"},
         {"CPU of the capturing thread per 500k record in real time, ms",
          {"BM_WorkerCpuPerRecord500k", "worker_ms"},
          0,
          true,
          1,
          "ms"}},
        {{"500k record: from the periods faster than sample by sample, times",
          {"BM_MakeRecord/points_k:500/periods:0"},
          {"BM_MakeRecord/points_k:500/periods:1"},
          4.0}});
}
