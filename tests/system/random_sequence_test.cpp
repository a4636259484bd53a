// Random command sequences with random transfer faults on the four generations. One generator
// (the seed picks the generation, the start-up state, every command and every fault) and one
// oracle: after each step, unless the kernel has marked the instrument as differing, and after
// the next capture in any case, the instrument holds what the kernel's image and getters say
// (registers, DACs, time-base byte, relays), a 1.0 V input reads 1.0 V, and a step that failed
// told the user once. A step that succeeded may not leave the instrument differing.
//
// CI runs a fixed set of seeds; RANDOM_SEQUENCE_SECONDS=n runs fresh seeds for n seconds
// (scripts/fuzz.sh), RANDOM_SEQUENCE_SEED=s one seed alone.
#include "simulated_kernel.h"

#include "instrument_settings.h"
#include "signal_source.h"
#include "sim_records.h"
#include "sim_records_hardware.h"
#include "time_base_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

namespace {

constexpr double kInputVolts = 1.0;
constexpr int kSteps = 24;

double voltsPerDiv(int code) {
    static const double table[] = {0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
    return table[code];
}

// Where the instrument and the kernel differ (empty: nowhere): the registers, relays, DACs and
// time-base byte of its image, and the settings they carry against the getters.
std::string disagreement(SimulatedKernel& k) {
    Control& c = *g_control;
    const SimulatedInstrument& instrument = k.instrument();
    const int gen = k.generation();
    std::ostringstream diff;

    InstrumentRegisters image;
    image.storeBlock(gen, c.getRegisterImage());
    const InstrumentRegisters held = instrument.registers();
    for (int r : InstrumentRegisters::blockOrder(gen))
        if (r != 20 && image.reg[r] != held.reg[r])
            diff << " register " << r << " kernel " << int(image.reg[r]) << " instrument " << int(held.reg[r]);
    const int relays = c.p_register->getRelayByte() & 0x3F;
    if (instrument.relays().relayByte() != relays)
        diff << " relays kernel " << relays << " instrument " << int(instrument.relays().relayByte());
    for (int ch : {_CH1, _CH2})
        if (held.dac[ch - 1] != c.offsetDac(ch, c.getVoltageOffset(ch)))
            diff << " offset DAC of CH" << ch << " kernel " << c.offsetDac(ch, c.getVoltageOffset(ch)) << " instrument "
                 << held.dac[ch - 1];
    if (held.dac[1 + c.getTriggerSource()] != c.triggerLevelDac(c.getTriggerLevel()))
        diff << " trigger DAC kernel " << c.triggerLevelDac(c.getTriggerLevel()) << " instrument "
             << held.dac[1 + c.getTriggerSource()];
    if (!c.isRoll() && held.timeBaseByte != timeBaseParameter(c.getTimeDiv()))
        diff << " time-base byte kernel " << timeBaseParameter(c.getTimeDiv()) << " instrument "
             << int(held.timeBaseByte);

    const InstrumentSettings s = InstrumentSettings::decode(gen, held, instrument.relays().relayByte());
    for (int ch : {_CH1, _CH2}) {
        const InstrumentChannel& h = s.channel[ch - 1];
        // The time base's entry enables channel 1 with both off, and both converters on the
        // equivalent-time and roll bases.
        if (c.getChannelsOnOff() != 0 && c.isRealTime() && h.enabled != c.getChannelOnOff(ch))
            diff << " CH" << ch << " on " << c.getChannelOnOff(ch);
        if (h.acCoupling != (c.getChannelCoupling(ch) == _AC))
            diff << " CH" << ch << " coupling " << c.getChannelCoupling(ch) << " instrument AC " << h.acCoupling;
        if (gen >= _HW3 && h.bandwidthLimit != c.getBandwidthLimitOnOff(ch))
            diff << " CH" << ch << " bandwidth limit " << c.getBandwidthLimitOnOff(ch);
    }
    if (gen >= _HW3 && s.highFrequencyReject != c.getTriggerHighFrequencyRejectOnOff())
        diff << " high-frequency reject " << c.getTriggerHighFrequencyRejectOnOff();
    if (!c.isRoll() && s.normalTriggerMode != (c.getTriggerMode() != _AUTO))
        diff << " trigger mode " << c.getTriggerMode();
    return diff.str();
}

class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : d_rng(seed), d_generation(1 + static_cast<int>(seed % 4)) {}

    // Empty when every check held; else what failed, with the steps that led to it.
    std::string run(int steps) {
        const std::string first = stateFile();
        d_kernel = std::make_unique<SimulatedKernel>(d_generation, true, first);
        feedInputs(false);
        if (!d_kernel->create()) return "the first start-up failed: " + std::string(get_error_text());
        d_log << "gen " << d_generation << " start-up on\n" << first;
        check("start-up", true);
        for (int i = 0; i < steps && d_failure.empty(); ++i) {
            const auto fault = maybeFault();
            const std::string what = step();
            d_kernel->bus->clearFaults();
            d_log << what << (fault.empty() ? "" : " with " + fault) << " -> " << (d_ok ? "ok" : "failed") << "\n";
            checkMessages(what);
            check(what, d_ok);
            captureAndCheck(what);
        }
        d_kernel.reset();
        return d_failure.empty() ? "" : d_failure + "\nsteps:\n" + d_log.str();
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(d_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(d_rng); }

    void fail(const std::string& what) {
        if (d_failure.empty()) d_failure = what;
    }

    // A 500k record allows only 1 ms/div to 400 ms/div.
    int timeDiv(bool long500k) { return long500k ? pick(17, 25) : pick(0, 29); }

    std::string stateFile() {
        std::ostringstream f;
        const bool long500k = d_generation >= _HW3 && chance(0.3);
        f << "[CHANNEL]\n";
        for (int ch : {1, 2}) {
            f << "channelOnOff" << ch << "=" << pick(0, 1) << "\nchannelCoupling" << ch << "=" << pick(0, 2)
              << "\nvoltageDiv" << ch << "=" << pick(0, 10) << "\nvoltageOffset" << ch << "=" << pick(0, 400)
              << "\nbandwidthLimitOnOff" << ch << "=" << pick(0, 1) << "\ntriggerOffset" << ch << "=" << pick(0, 400)
              << "\ntriggerSlope" << ch << "=" << pick(0, 1) << "\n";
        }
        f << "numberOfAverage=" << (chance(0.7) ? 1 : pick(2, 16)) << "\n";
        f << "[TRIGGER]\ntriggerSource=" << pick(1, 2) << "\ntriggerMode=" << pick(0, 1)
          << "\ntriggerHighFrequencyRejectOnOff=" << pick(0, 1) << "\n";
        f << "[HORIZONTAL]\ndelayOnOff=" << pick(0, 1) << "\ntimeDiv=" << timeDiv(long500k)
          << "\nhorizontalPositionOn=" << pick(-400, 500) << "\nhorizontalPositionOff=" << pick(0, 500) << "\n";
        f << "[ACQUIRE]\nbufferSizeMode=" << (long500k ? _500K : _10K)
          << "\nbufferSizeHardware=" << (long500k ? 1000128 : 20096) << "\npeakDetectionOnOff=" << pick(0, 1) << "\n";
        f << "[ETS]\nETSOnOff=" << pick(0, 1) << "\n";
        f << "[HARDWARE]\ndefaultTimeOut=500\n[VERSION]\nhardwareVersion=" << d_generation << "\n";
        return f.str();
    }

    // Both inputs at 1.0 V DC, or shorted (a zero calibration).
    void feedInputs(bool shorted) {
        SimRecords::Options options;
        options.signal[0] = options.signal[1] = std::make_shared<DcLevel>(shorted ? 0.0 : kInputVolts);
        d_kernel->instrument().setRecordSource(
            std::make_unique<SimRecords>(SimHardware::typical(d_generation), options));
    }

    std::string maybeFault() {
        if (!chance(0.6)) return "";
        static const int requests[] = {-1, -1, -1, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB5, 0xD0, 0xC5, 0xC7};
        UsbFault f;
        const int kind = pick(0, 2);
        f.kind = kind == 0 ? UsbFault::Kind::Stall : kind == 1 ? UsbFault::Kind::Timeout : UsbFault::Kind::ShortRead;
        f.request = requests[pick(0, std::size(requests) - 1)];
        f.skip = pick(0, 30);
        const int count = pick(0, 2);
        f.count = count == 2 ? UsbFault::FOR_GOOD : count + 1;
        d_kernel->bus->injectFault(f);
        static const char* const kinds[] = {"stall", "time-out", "short read"};
        std::ostringstream s;
        s << kinds[kind] << " of request " << f.request << " after " << f.skip << ", "
          << (count == 2   ? "for good"
              : count == 0 ? "once"
                           : "twice");
        return s.str();
    }

    // One random facade command; d_ok is its outcome.
    std::string step() {
        const int ch = pick(_CH1, _CH2);
        const std::string on = " of CH" + std::to_string(ch);
        const bool long500k = controlGetBufferSizeMode() == _500K;
        d_ok = true;
        std::ostringstream s;
        switch (pick(0, 26)) {
        case 0:
        case 1: {
            const bool v = chance(0.6);
            d_ok = controlSetChannelOnOff(ch, v);
            s << "channel" << on << (v ? " on" : " off");
            break;
        }
        case 2:
        case 3: {
            const int v = pick(_AC, _GND);
            d_ok = controlSetChannelCoupling(ch, v);
            s << "coupling" << on << " " << v;
            break;
        }
        case 4:
        case 5: {
            const int v = pick(_5MV_DIV, _10V_DIV);
            d_ok = controlSetVoltageDiv(ch, v);
            s << "volt/div" << on << " " << v;
            break;
        }
        case 6: {
            const int v = pick(0, 400);
            d_ok = controlSetVoltageOffset(ch, v);
            s << "offset" << on << " " << v;
            break;
        }
        case 7: {
            const bool v = chance(0.5);
            d_ok = controlSetTraceInverted(ch, v);
            s << "invert" << on << " " << v;
            break;
        }
        case 8: {
            const bool v = chance(0.5);
            d_ok = controlSetBandwidthLimitOnOff(ch, v);
            s << "bandwidth limit" << on << " " << v;
            break;
        }
        case 9:
        case 10: {
            const int v = timeDiv(long500k);
            d_ok = controlSetTimeDiv(v);
            s << "time/div " << v;
            break;
        }
        case 11: {
            const int v = pick(-500, 500);
            d_ok = controlSetHorizontalPosition(v);
            s << "position " << v;
            break;
        }
        case 12: {
            const bool v = chance(0.5);
            d_ok = controlSetDelayOnOff(v);
            s << "delay " << v;
            break;
        }
        case 13: {
            d_ok = controlSetTriggerSource(ch);
            s << "trigger source " << ch;
            break;
        }
        case 14: {
            const int v = pick(0, 1);
            d_ok = controlSetTriggerSlope(v);
            s << "trigger slope " << v;
            break;
        }
        case 15: {
            const int v = pick(0, 400);
            d_ok = controlSetTriggerLevel(v);
            s << "trigger level " << v;
            break;
        }
        case 16: {
            const int v = pick(_AUTO, _NORMAL);
            d_ok = controlSetTriggerMode(v);
            s << "trigger mode " << v;
            break;
        }
        case 17: {
            const bool v = chance(0.5);
            d_ok = controlSetTriggerHighFrequencyRejectOnOff(v);
            s << "high-frequency reject " << v;
            break;
        }
        case 18: {
            // The record length with a time base it allows.
            const int mode = d_generation >= _HW3 && !long500k ? _500K : _10K;
            if (mode == _500K && (controlGetTimeDiv() < 17 || controlGetTimeDiv() > 25))
                d_ok = controlSetTimeDiv(pick(17, 25));
            d_ok = d_ok && controlSetBufferSizeMode(mode);
            s << "record length " << mode;
            break;
        }
        case 19: {
            const bool v = chance(0.5);
            d_ok = controlSetPeakDetectionOnOff(v);
            s << "peak detection " << v;
            break;
        }
        case 20: {
            const bool v = chance(0.5);
            d_ok = controlSetETSOnOff(v);
            s << "ETS " << v;
            break;
        }
        case 21: {
            const int v = pick(_SINGLE, _STOP);
            d_ok = controlSetRunState(v);
            s << "run state " << v;
            break;
        }
        case 22: {
            const std::string file = stateFile();
            const std::string path = d_kernel->dir().write("loaded.ini", file);
            d_ok = controlLoadState(path.c_str()) && error_count() == 0;
            s << "load state of\n" << file;
            break;
        }
        case 25: {
            const int v = chance(0.5) ? 1 : pick(2, 32);
            d_ok = controlSetNumberOfAverage(v);
            // No channel on: the count is kept and false says so; nothing was written.
            if (!d_ok && controlGetChannelsOnOff() == 0) d_ok = true;
            s << "average " << v;
            break;
        }
        case 26: {
            static const int probes[] = {_X1, _X10, _X100, _X1000};
            const int v = probes[pick(0, 3)];
            d_ok = controlSetProbeAttenuation(ch, v);
            s << "probe" << on << " x" << v;
            break;
        }
        case 23: return replug();
        case 24:
            if (chance(0.5)) return restart();
            return zeroCalibration(ch);
        }
        return s.str();
    }

    std::string zeroCalibration(int ch) {
        feedInputs(true);
        d_ok = controlZeroCalibration(ch) == 1;
        // Generation 2 sets the converter polynomials of both channels to neutral: the other
        // channel may read a few rows off from then on (not this test's matter).
        if (d_ok && d_generation == _HW2) d_polynomialsNeutral[2 - ch] = true;
        feedInputs(false);
        return "zero calibration of CH" + std::to_string(ch);
    }

    // Quit and start again on the saved state.
    std::string restart() {
        controlDestroy();
        d_ok = d_kernel->create();
        if (!d_ok) {
            // The program ends there (told once); the next start finds a healthy instrument.
            checkMessages("a start-up that failed");
            controlDestroy();
            d_kernel->bus->clearFaults();
            if (!d_kernel->create()) fail("a healthy start-up failed: " + std::string(get_error_text()));
            d_kernel->notifier->clear();
            d_ok = true;
            return "start-up that failed, and a healthy one";
        }
        return "start-up";
    }

    // Pulled and put back; the cycle takes it back (three attempts, then it waits).
    std::string replug() {
        auto& bus = *d_kernel->bus;
        const auto attached = bus.attached();
        if (attached.empty()) return "re-plug (nothing attached)";
        bus.replug(attached.front(), std::chrono::milliseconds(300));
        bus.simulatedClock().advance(std::chrono::milliseconds(400));
        d_ok = false;
        for (int attempt = 0; attempt < Control::TAKE_BACK_ATTEMPTS && controlInstrumentReturned(); ++attempt) {
            d_ok = controlReconnect();
            if (d_ok) break;
        }
        if (bus.instrument()) feedInputs(false);
        if (!d_ok) {
            d_kernel->notifier->clear();
            get_error_text();
            // Brought back healthy.
            bus.clearFaults();
            const auto now = bus.attached();
            if (!now.empty()) bus.replug(now.front(), std::chrono::milliseconds(300));
            bus.simulatedClock().advance(std::chrono::milliseconds(400));
            if (!controlInstrumentReturned() || !controlReconnect())
                fail("a healthy take-back failed: " + std::string(get_error_text()));
            feedInputs(false);
            d_ok = true; // told by the cycle ("Reconnection failed"), not by the kernel
        }
        return "re-plug";
    }

    // A failed step tells the user once: one message, or the error stack shown once.
    void checkMessages(const std::string& what) {
        const size_t messages = d_kernel->notifier->messages().size() + (error_count() > 0 ? 1 : 0);
        const std::string text = get_error_text();
        if (!d_ok && messages != 1)
            fail(what + " failed with " + std::to_string(messages) + " messages (stack: " + text + ")");
        d_kernel->notifier->clear();
    }

    void captureAndCheck(const std::string& what) {
        if (!d_failure.empty()) return;
        // A capture that can see the 1.0 V level: running, AUTO (the level never crosses).
        controlSetRunState(_RUN);
        controlSetTriggerMode(_AUTO);
        short* records[2] = {nullptr, nullptr};
        const int on = controlGetChannelsOnOff();
        const int sel = on == 3 ? 0 : on;
        bool captured = false;
        for (int i = 0; i < 3 && !captured; ++i) captured = controlAcquire(sel, &records[0], &records[1]);
        get_error_text();
        d_kernel->notifier->clear();
        if (g_control->instrumentDiffers()) fail("after " + what + ": still differing after a capture");
        check("the capture after " + what, true);
        if (captured && on != 0) checkReading(what, records);
    }

    void checkReading(const std::string& what, short* records[2]) {
        if (!controlIsRealTime() || controlGetPeakDetectionOnOff()) return;
        for (int ch : {_CH1, _CH2}) {
            const short* record = records[ch - 1];
            if (!record || d_polynomialsNeutral[ch - 1] || !controlGetChannelOnOff(ch) ||
                controlGetChannelCoupling(ch) != _DC || controlGetInvertOnOff(ch) ||
                controlGetProbeAttenuation(ch) != _X1)
                continue;
            const double vpd = voltsPerDiv(controlGetVoltageDiv(ch));
            const double row = controlGetVoltageOffset(ch) + kInputVolts / vpd * 50;
            // 1.0 V a division or more high, on the screen: the front end's accuracy is a part of
            // its full scale, 2 % of a smaller step is below it.
            if (vpd > 1.0 || row < 20 || row > 380) continue;
            double sum = 0;
            int n = 0;
            short lo = SHRT_MAX, hi = SHRT_MIN;
            for (int i = 0; i < controlGetAcquireLength() && i < controlGetBufferSize(); ++i)
                if (record[i] >= 0 && record[i] < controlGetAdcLevels()) {
                    sum += controlRawToVoltage(ch, record[i]);
                    lo = std::min(lo, record[i]);
                    hi = std::max(hi, record[i]);
                    ++n;
                }
            if (n < 100) continue;
            // 2 %, and a display row (the conversion goes through rows).
            const double volts = sum / n;
            if (std::fabs(volts - kInputVolts) > 0.02 * kInputVolts + vpd / 50)
                fail("after " + what + ": CH" + std::to_string(ch) + " reads " + std::to_string(volts) + " V at " +
                     std::to_string(vpd) + " V/div, codes " + std::to_string(lo) + ".." + std::to_string(hi) +
                     " time/div " + std::to_string(controlGetTimeDiv()) + " offset " +
                     std::to_string(controlGetVoltageOffset(ch)) + " zero code " +
                     std::to_string(g_control->zeroLevelCode(ch)) + debugFrontEnd(ch));
        }
    }

    std::string debugFrontEnd(int ch) {
        const InstrumentSettings s = d_kernel->instrument().settings();
        const auto& h = s.channel[ch - 1];
        return " range " + std::to_string(h.attenuatorRange) + " high gain " + std::to_string(h.highGain) + " AC " +
               std::to_string(h.acCoupling) + " dac " + std::to_string(h.offsetDac) + " relays " +
               std::to_string(d_kernel->instrument().relays().relayByte());
    }

    // The instrument holds the kernel's image, and the image says what the getters say.
    void check(const std::string& what, bool succeeded) {
        if (!d_failure.empty() || !g_control) return;
        if (g_control->instrumentDiffers()) {
            if (succeeded) fail(what + " succeeded and left the instrument differing");
            return;
        }
        if (!d_kernel->bus->instrument()) return fail(what + ": no instrument");
        const std::string diff = disagreement(*d_kernel);
        if (!diff.empty()) fail(what + ":" + diff);
    }

    std::mt19937 d_rng;
    const int d_generation;
    std::unique_ptr<SimulatedKernel> d_kernel;
    std::ostringstream d_log;
    std::string d_failure;
    bool d_ok = true;
    bool d_polynomialsNeutral[2] = {false, false};
};

std::string runSeed(std::uint32_t seed) {
    Sequence sequence(seed);
    const std::string failure = sequence.run(kSteps);
    return failure.empty() ? "" : "seed " + std::to_string(seed) + ": " + failure;
}

TEST(RandomSequence, FixedSeeds) {
    if (const char* one = std::getenv("RANDOM_SEQUENCE_SEED")) {
        const std::string failure = runSeed(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)));
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const std::string failure = runSeed(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// A whole State (start-up, Load State) with a write that fails twice, at each write in turn: it
// ends with the instrument holding the State, or told, with the instrument marked as differing;
// the next capture brings the two together.
TEST(RandomSequence, WholeStateWithAWriteFailingTwiceAtEachWrite) {
    const std::string state = "[CHANNEL]\nchannelOnOff1=1\nchannelCoupling1=1\nbandwidthLimitOnOff1=1\n"
                              "channelOnOff2=1\nchannelCoupling2=0\nvoltageDiv2=5\n[TRIGGER]\n"
                              "triggerHighFrequencyRejectOnOff=1\n[HORIZONTAL]\ntimeDiv=17\n";
    for (int gen : {_HW1, _HW2, _HW3, _HW4})
        for (bool load : {false, true})
            for (int write = 0;; ++write) {
                SCOPED_TRACE("generation " + std::to_string(gen) + (load ? ", Load State" : ", start-up") + ", write " +
                             std::to_string(write) + " fails twice");
                ASSERT_LT(write, 200);
                SimulatedKernel k(gen, true, load ? "" : state);
                if (load) {
                    ASSERT_TRUE(k.create()) << get_error_text();
                }
                const std::string path = k.dir().write("loaded.ini", state);
                get_error_text();
                k.bus->clearTransfers();
                k.bus->injectFault({UsbFault::Kind::Stall, -1, false, write, 2, -1});
                const bool ok = load ? controlLoadState(path.c_str()) && error_count() == 0 : k.create();
                const bool hit = k.bus->transfers().size() > static_cast<size_t>(write);
                k.bus->clearFaults();
                if (!hit) {
                    EXPECT_TRUE(ok);
                    break;
                }
                if (!ok) {
                    // Told once: the error stack, no transport message besides.
                    EXPECT_GT(error_count(), 0);
                    EXPECT_EQ(k.notifier->messages().size(), 0u);
                    // A start-up that failed ends the program.
                    if (!load) continue;
                } else {
                    EXPECT_FALSE(g_control->instrumentDiffers());
                    EXPECT_EQ(disagreement(k), "");
                }
                get_error_text();
                short* records[2] = {nullptr, nullptr};
                controlAcquire(0, &records[0], &records[1]);
                EXPECT_FALSE(g_control->instrumentDiffers());
                EXPECT_EQ(disagreement(k), "");
            }
}

// For as long as RANDOM_SEQUENCE_SECONDS says (not set: not run).
TEST(RandomSequence, FreshSeedsForAWhile) {
    const char* seconds = std::getenv("RANDOM_SEQUENCE_SECONDS");
    if (!seconds) GTEST_SKIP() << "RANDOM_SEQUENCE_SECONDS not set";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    std::uint32_t seed = static_cast<std::uint32_t>(std::random_device{}());
    int runs = 0;
    for (; std::chrono::steady_clock::now() < end; ++seed, ++runs) {
        const std::string failure = runSeed(seed);
        ASSERT_TRUE(failure.empty()) << failure;
    }
    std::printf("%d random sequences\n", runs);
}

} // namespace
