#include "sim_records.h"

#include "clock.h"
#include "trigger_condition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kConverterClock = 100e6; // Hz, before the time-base divider
constexpr double kPairPeriod = 20e-9;     // seconds per delay-counter unit in equivalent time
constexpr double kWordPeriod = 10e-9;     // equivalent time: one word per converter period
constexpr double kPhaseUnit = 0.2e-9;     // seconds per trigger-to-clock phase step
constexpr double kRejectMargin = 0.03;    // the share of the TDC window the host rejects

// Seconds per division of the equivalent-time codes 0..10.
constexpr double kSecondsPerDiv[11] = {2e-9, 4e-9, 10e-9, 20e-9, 40e-9, 100e-9, 200e-9, 400e-9, 1e-6, 2e-6, 4e-6};
// Phase steps per record position at codes 0..10.
constexpr int kPhaseDivisor[11] = {1, 1, 1, 1, 1, 1, 1, 2, 5, 10, 20};

// Roll: register 27 = 0x1D .. 0x20.
constexpr int kFirstRollCode = 0x1D;
constexpr double kRollRate[4] = {300.0, 150.0, 75.0, 30.0}; // sample pairs per second
constexpr int kRollBytes[4] = {120, 72, 48, 24};

bool bit(unsigned v, int k) { return ((v >> k) & 1u) != 0; }

// The period tables: at least four entries a sample, so that a sample's phase is off by a
// quarter of its interval at most; a power of two, so that the phase wraps by itself.
constexpr int kMinTableBits = 10, kMaxTableBits = 20;
constexpr size_t kPeriodTablesKept = 4;

// Standard normal values that records draw their noise from, 12 random bits each: drawn once
// (seeded) and scaled to mean 0 and deviation 1; 16 kB, so that they stay in the cache.
constexpr int kGaussBits = 12;
constexpr std::uint64_t kGaussMask = (std::uint64_t(1) << kGaussBits) - 1;
const std::vector<float>& gaussTable() {
    static const std::vector<float> table = [] {
        std::vector<double> v(size_t(1) << kGaussBits);
        GaussianNoise noise(0x5EED);
        double sum = 0, squares = 0;
        for (double& x : v) {
            x = noise.next();
            sum += x;
        }
        const double mean = sum / static_cast<double>(v.size());
        for (double& x : v) squares += (x - mean) * (x - mean);
        const double scale = 1.0 / std::sqrt(squares / static_cast<double>(v.size()));
        std::vector<float> out(v.size());
        for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<float>((v[i] - mean) * scale);
        return out;
    }();
    return table;
}

// splitmix64: 64 fresh bits for five samples' noise.
struct NoiseBits {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// The fraction of x_ in [0, 1) as a 64-bit fixed-point phase.
std::uint64_t phaseOf(double x) {
    const double f = x - std::floor(x);
    return static_cast<std::uint64_t>(std::ldexp(std::min(f, 0.99999999999999989), 64));
}

} // namespace

inline double SimRecords::Channel::forward(int converterBit, double f) const {
    const SimHardware::Polynomial& q = poly[converterBit];
    double c;
    if (wide) {
        const double g = q[1] == 0 ? 1.0 : q[1];
        const double y = (f + 1) / 512.0 + 0.25;
        const double v = (y - 1.25) * g + 1.25;
        c = (v - 0.25) * 512.0 - 1;
    } else if (q[0] == 0) {
        c = f;
    } else {
        const double x = f * 2 / levels + 1.5;
        const double r = q[0] * x * x + q[1] * x + q[2];
        c = (r - 1.5) * levels / 2;
    }
    return c - converterOffset[converterBit];
}

namespace {

// Offset and trigger DAC scales of a path (codes per DAC step) and the attenuator scale.
struct Scales {
    double codesPerVolt;
    double codesPerOffsetStep;
    double offsetZero;
    double codesPerTriggerStep;
};

Scales scalesOf(int generation, int range, bool highGain) {
    if (generation <= 2) {
        // 12 bits over 1 V, 100 V or 10 V; both DACs 2.048 codes per step about 2500.
        static constexpr double kPerVolt[3] = {4096.0, 40.96, 409.6};
        return {kPerVolt[range], 2.048, 2500.0, generation == 2 ? 4.096 : 2.048};
    }
    // 10 bits; the gain bit doubles everything after the offset DAC.
    static constexpr double kPerVolt[3] = {1228.8, 12.288, 122.88};
    const double gain = highGain ? 2.0 : 1.0;
    const double amp = 2.5 / 2.4; // converter amplifier
    return {kPerVolt[range] * gain, gain / (6.75 * 0.5 * 0.78125 * amp), 1784.0, gain / (4.75 * 0.5 * 0.78125 * amp)};
}

int representativeVoltDiv(const SimHardware& h, int range, bool highGain) {
    if (h.generation <= 2) return range == 0 ? 0 : range == 2 ? 5 : 8;
    if (range == 0) return highGain ? 0 : 3;
    if (range == 2) return highGain ? 5 : 6;
    return highGain ? 8 : 9;
}

} // namespace

std::unique_ptr<SimRecords> SimRecords::forInstrument(int generation, int chipTemperature, Clock* pace, bool shorted) {
    Options options;
    options.chipTemperature = chipTemperature;
    options.pace = pace;
    if (shorted)
        for (auto& signal : options.signal) signal = std::make_shared<DcLevel>(0.0);
    return std::make_unique<SimRecords>(SimHardware::typical(generation), options);
}

SimRecords::SimRecords(SimHardware hardware) : SimRecords(std::move(hardware), Options{}) {}

SimRecords::SimRecords(SimHardware hardware, Options options)
    : d_hardware(std::move(hardware)), d_options(std::move(options)), d_noise(d_options.seed) {
    for (int c = 0; c < 2; ++c)
        if (!d_options.signal[c]) d_options.signal[c] = defaultSignal(c);
    // Powered up: armed with the registers' reset values until the host programs it.
    InstrumentSettings reset;
    reset.generation = d_hardware.generation;
    arm(reset, std::chrono::milliseconds(0));
}

SimRecords::~SimRecords() = default;

std::unique_ptr<SimRecords> SimRecords::fork() {
    std::vector<unsigned char> buffer = std::move(d_record);
    std::vector<double> volts[2] = {std::move(d_volts[0]), std::move(d_volts[1])};
    d_record.clear();
    d_volts[0].clear();
    d_volts[1].clear();
    auto copy = std::make_unique<SimRecords>(*this);
    copy->d_record = std::move(buffer);
    for (int c = 0; c < 2; ++c) copy->d_volts[c] = std::move(volts[c]);
    copy->d_prepared = false;
    copy->d_position = 0;
    return copy;
}

bool SimRecords::makeRecord() {
    if (kind() == Kind::Roll) return false;
    if (!d_prepared) prepare(d_options.pace ? d_now : 0.0, false);
    return d_prepared;
}

void SimRecords::setSignal(int channelIndex, std::shared_ptr<Signal> signal) {
    if (channelIndex < 0 || channelIndex > 1) return;
    d_options.signal[channelIndex] = signal ? std::move(signal) : defaultSignal(channelIndex);
    d_channel[channelIndex] = channelFor(d_settings, channelIndex);
    d_triggerLevel = triggerVolts(d_settings);
    d_prepared = false;
}

SimRecords::Kind SimRecords::kind() const {
    if (d_settings.roll) return Kind::Roll;
    return d_settings.timeDivCode <= 10 ? Kind::EquivalentTime : Kind::RealTime;
}

int SimRecords::recordWords() const {
    const unsigned sc = d_settings.timeBaseEntry[0];
    const int memoryCount = d_settings.timeBaseEntry[4] | (d_settings.timeBaseEntry[5] << 8);
    const bool twoConverters = bit(sc, 3) || (bit(sc, 1) && bit(sc, 2));
    return std::max(memoryCount * (twoConverters ? 32 : 16), 4);
}

SimRecords::Channel SimRecords::channelFor(const InstrumentSettings& settings, int c) const {
    const SimHardware& h = d_hardware;
    const int G = h.generation;
    const unsigned sc = settings.timeBaseEntry[0];
    const bool both = bit(sc, 1) && bit(sc, 2);
    // Both converters on one channel: the fastest real-time base, or random interleaving.
    const bool interleaved = bit(sc, 3) && !both && !settings.roll;
    const InstrumentChannel& in = settings.channel[c];
    const int range = in.attenuatorRange < 0 ? 1 : in.attenuatorRange;
    const bool gainBit = G >= 3 && in.highGain;
    const int v = representativeVoltDiv(h, range, gainBit);
    const Scales s = scalesOf(G, range, gainBit);
    const bool acPath = in.acCoupling && G >= 3;

    Channel ch;
    ch.levels = G <= 2 ? 4096 : 1024;
    ch.voltDiv = v;
    ch.wide = G >= 3;
    ch.signal = d_options.signal[c].get();
    const double amp = in.acCoupling ? h.ampAC[c][v] : h.ampDC[c][v];
    ch.codesPerVolt = s.codesPerVolt / (amp == 0 ? 1.0 : amp);
    ch.zeroError = interleaved ? (acPath ? h.offsetACInterleave[c][v] : h.offsetInterleave[c][v])
                               : (acPath ? h.offsetACNonInterleave[c][v] : h.offsetNonInterleave[c][v]);
    ch.offsetCode = ch.levels / 2 + (in.offsetDac + ch.zeroError - s.offsetZero) * s.codesPerOffsetStep;
    ch.dcRemoved = in.acCoupling && ch.signal ? ch.signal->mean() : 0.0;
    // Converter bit 0 and 1: what the host's correction tables take them for.
    if (!interleaved) {
        ch.poly[0] = h.nonlinear[0];
        ch.poly[1] = h.nonlinear[1];
        return ch;
    }
    const int e2 = G <= 2 ? h.offsetADC2[c] : (in.acCoupling ? h.offsetACADC2New[c][v] : h.offsetADC2New[c][v]);
    if (c == 0) {
        ch.poly[0] = h.adc1[0];
        ch.poly[1] = h.adc2[0];
        ch.converterOffset[1] = e2;
    } else if (G <= 2) {
        ch.poly[0] = h.adc2[1];
        ch.poly[1] = h.adc1[1];
        ch.converterOffset[0] = e2;
    } else {
        ch.poly[0] = h.adc1[1];
        ch.poly[1] = h.adc2[1];
        ch.converterOffset[0] = e2;
    }
    return ch;
}

void SimRecords::arm(const InstrumentSettings& settings, std::chrono::milliseconds now) {
    d_armedAt = now.count() / 1000.0;
    d_settings = settings;
    d_settings.generation = d_hardware.generation;
    d_now = std::max(d_now, now.count() / 1000.0);
    d_nextSearch = std::max(d_nextSearch, d_now);
    d_rollTime = std::max(d_rollTime, d_now);
    for (int c = 0; c < 2; ++c) d_channel[c] = channelFor(d_settings, c);
    d_triggerLevel = triggerVolts(d_settings);
    buildTdcTable();
    d_prepared = false;
    d_position = 0;
}

void SimRecords::frontEndSwitched(const InstrumentSettings& settings, std::chrono::milliseconds now) {
    const double t = now.count() / 1000.0;
    for (int c = 0; c < 2; ++c) {
        InstrumentChannel& in = d_settings.channel[c];
        const InstrumentChannel& to = settings.channel[c];
        if (in.acCoupling == to.acCoupling && in.attenuatorRange == to.attenuatorRange) continue;
        Settling& s = d_settling[c];
        s.before = d_channel[c];
        s.switchedAt = t;
        if (!to.acCoupling)
            s.acFrom = -1e9;
        else if (!in.acCoupling)
            s.acFrom = t; // the capacitor, bypassed until now, starts to charge
        in.acCoupling = to.acCoupling;
        in.attenuatorRange = to.attenuatorRange;
        d_channel[c] = channelFor(d_settings, c);
        s.until = std::max(t + RELAY_SETTLE, s.acFrom + 10 * AC_TAU);
    }
    d_triggerLevel = triggerVolts(d_settings);
}

double SimRecords::trueCode(const InstrumentSettings& settings, int c, double volts) const {
    const Channel ch = channelFor(settings, c);
    return ch.offsetCode + (volts - ch.dcRemoved) * ch.codesPerVolt;
}

double SimRecords::converterCode(const InstrumentSettings& settings, int c, int converterBit, double f) const {
    return channelFor(settings, c).forward(converterBit, f);
}

double SimRecords::triggerVolts(const InstrumentSettings& settings) const {
    return triggerVoltsOf(settings, settings.edgeSource == 2 ? 1 : 0);
}

double SimRecords::triggerVoltsOf(const InstrumentSettings& settings, int src) const {
    const Channel ch = channelFor(settings, src);
    const InstrumentChannel& in = settings.channel[src];
    const SimHardware& h = d_hardware;
    const int G = h.generation;
    const int range = in.attenuatorRange < 0 ? 1 : in.attenuatorRange;
    const Scales s = scalesOf(G, range, G >= 3 && in.highGain);
    const bool falling = !settings.risingEdge;
    const int t = h.trigger[src][static_cast<size_t>(ch.voltDiv)];
    // Generations 1 and 2 share the offset DAC's zero error with the comparator.
    const int zero = ch.zeroError;
    double levelCode;
    if (G == 1) {
        // The level DAC holds half the value; the falling comparator sits 20 steps lower.
        levelCode =
            ch.levels / 2 + (2 * in.triggerLevelDac + zero + t - 2500 - (falling ? 20 : 0)) * s.codesPerTriggerStep;
    } else if (G == 2) {
        // Compared before the offset is added: relative to the channel's zero.
        levelCode = ch.offsetCode + (in.triggerLevelDac + zero + t - 2500 - (falling ? 7 : 0)) * s.codesPerTriggerStep;
    } else {
        levelCode = ch.levels / 2 + (in.triggerLevelDac + t - 1250 - (falling ? 25 : 0)) * s.codesPerTriggerStep;
    }
    return (levelCode - ch.offsetCode) / ch.codesPerVolt + ch.dcRemoved;
}

void SimRecords::buildTdcTable() {
    const SimHardware& h = d_hardware;
    const bool wide = h.generation >= 3;
    const int drift =
        h.generation >= 4 ? (static_cast<signed char>(d_options.chipTemperature) - h.chipTemperatureCalib) / 9 : 0;
    const int r = h.ETSMax - h.ETSMin;
    const int g = static_cast<int>(h.ETSMax - kRejectMargin * r);
    const int l = static_cast<int>(h.ETSMin + kRejectMargin * r);
    d_tdcCount.fill(-1);
    // The counter runs backwards from 86 (143 on generations 3, 4), offset and folded into
    // the calibrated window; the host maps the window onto phases 0 to 49.
    for (int count = wide ? 255 : 127; count >= 0; --count) {
        int p = ((wide ? 143 : 86) - count + h.ETSOffset + drift) & 0xFF;
        if (p > h.ETSMax) p = (p - h.ETSMax + h.ETSMin) & 0xFF;
        if (g == l || p < l || p > g) continue;
        const int phase = (p - l) * 49 / (g - l);
        // A count of 0 in the low seven bits reads as no measurement on generations 1, 2.
        if (d_tdcCount[static_cast<size_t>(phase)] < 0 || (d_tdcCount[static_cast<size_t>(phase)] & 0x7F) == 0)
            d_tdcCount[static_cast<size_t>(phase)] = count;
    }
}

int SimRecords::tdcCountFor(int phase) const { return d_tdcCount[static_cast<size_t>(phase % 50)]; }

std::optional<double> SimRecords::crossingAfter(const Signal& signal, double level, bool rising, double from) {
    const double period = signal.period();
    if (!(period > 0)) return nextCrossing(signal, level, rising, from);
    Crossings& c = d_crossings;
    if (c.signal != &signal || c.level != level || c.rising != rising) {
        // Every crossing of one period, searched once per setting.
        c = Crossings{&signal, level, rising, {}};
        for (std::optional<double> t = nextCrossing(signal, level, rising, 0.0); t && *t < period;
             t = nextCrossing(signal, level, rising, *t + period * 1e-4))
            if (*t >= 0) c.phases.push_back(*t);
        if (c.phases.empty()) {
            if (const std::optional<double> t = nextCrossing(signal, level, rising, 0.0))
                c.phases.push_back(*t - period * std::floor(*t / period));
        }
        std::sort(c.phases.begin(), c.phases.end());
    }
    if (c.phases.empty()) return std::nullopt;
    const double start = period * std::floor(from / period);
    const auto next = std::lower_bound(c.phases.begin(), c.phases.end(), from - start);
    return next != c.phases.end() ? start + *next : start + period + c.phases.front();
}

bool SimRecords::findTrigger(double from, bool force) {
    std::optional<double> t;
    const TriggerCondition condition = TriggerCondition::decode(d_settings);
    if (condition.advanced()) {
        const Signal* const signals[2] = {d_options.signal[0].get(), d_options.signal[1].get()};
        // Each channel is compared with its own trigger level.
        const double levels[2] = {triggerVoltsOf(d_settings, 0), triggerVoltsOf(d_settings, 1)};
        t = condition.next(signals, levels, from);
    } else {
        const int src = d_settings.edgeSource == 2 ? 1 : 0;
        t = crossingAfter(*d_options.signal[src], d_triggerLevel, d_settings.risingEdge, from);
    }
    if (t) {
        d_info.triggered = true;
        d_info.triggerTime = *t;
        return true;
    }
    if (d_settings.normalTriggerMode && !force) return false;
    d_info.triggered = false;
    d_info.triggerTime = from;
    return true;
}

void SimRecords::putWord(size_t at, int code, int channelBit) {
    if (at + 1 >= d_record.size()) return;
    const unsigned char ch = static_cast<unsigned char>(channelBit ? 0x40 : 0x00);
    const unsigned char hi = static_cast<unsigned char>(0x80 | ch | ((code >> 6) & 0x3F));
    const unsigned char lo = static_cast<unsigned char>(ch | (code & 0x3F));
    // Words go out in either byte order, changing every second word (the status word and
    // its copy alike).
    const bool hiFirst = ((at >> 2) & 1) != 0;
    d_record[at] = hiFirst ? hi : lo;
    d_record[at + 1] = hiFirst ? lo : hi;
}

void SimRecords::putStatus(int tdcCount, bool secondHalf) {
    int status = (tdcCount & 0x7F) | (secondHalf ? 0 : 0x80) | (d_info.triggered ? 0x100 : 0);
    if (d_hardware.generation >= 3 && (tdcCount & 0x80)) status |= 0x200;
    d_info.status = status;
    d_info.tdcCount = tdcCount;
    putWord(0, status, 0);
    putWord(2, status, 0);
}

int SimRecords::sample(int c, int converterBit, double t) {
    const double volts = d_channel[c].signal->volts(t);
    return t < d_settling[c].until ? convertSettling(c, converterBit, volts, t) : convert(c, converterBit, volts);
}

int SimRecords::convertSettling(int c, int converterBit, double signalVolts, double t) {
    const Settling& s = d_settling[c];
    const double sinceSwitch = t - s.switchedAt;
    if (t >= d_armedAt && sinceSwitch >= 0 && sinceSwitch < RELAY_SETTLE &&
        static_cast<int>(sinceSwitch / RELAY_BOUNCE) % 2 == 0)
        return convert(s.before, converterBit, signalVolts);
    // What the capacitor has not yet taken away of the DC it removes once settled.
    const double left = d_channel[c].dcRemoved * std::exp(-std::max(t - s.acFrom, 0.0) / AC_TAU);
    return convert(d_channel[c], converterBit, signalVolts + left);
}

int SimRecords::convert(const Channel& ch, int converterBit, double signalVolts) {
    const double volts = signalVolts - ch.dcRemoved + d_options.inputNoise * d_noise.next();
    const double raw =
        ch.forward(converterBit, ch.offsetCode + volts * ch.codesPerVolt) + d_options.converterNoise * d_noise.next();
    // Rounded and clipped; clipped first, so truncation rounds down (no floor call per sample).
    const double up = raw + 0.5;
    if (!(up >= 1.0)) return 0;
    if (up >= ch.levels) return ch.levels - 1;
    return static_cast<int>(up);
}

int SimRecords::peakSample(int c, int converterBit, double from, double to, bool maximum) {
    const Channel& ch = d_channel[c];
    constexpr int kSteps = 16;
    double extreme = ch.signal->volts(from);
    for (int k = 1; k < kSteps; ++k) {
        const double v = ch.signal->volts(from + (to - from) * k / kSteps);
        extreme = maximum ? std::max(extreme, v) : std::min(extreme, v);
    }
    return convert(c, converterBit, extreme);
}

SimRecords::RealTimeGeometry SimRecords::realTimeGeometry() const {
    RealTimeGeometry g;
    const unsigned sc = d_settings.timeBaseEntry[0];
    const bool ch1 = bit(sc, 1), ch2 = bit(sc, 2);
    g.both = ch1 && ch2;
    g.interleaved = bit(sc, 3) && !g.both;
    g.channel = ch2 && !ch1 ? 1 : 0;
    const int divider1 = d_settings.timeBaseEntry[1] + 1;
    const int divider2 = (d_settings.timeBaseEntry[2] | (d_settings.timeBaseEntry[3] << 8)) + 1;
    const double converterRate = kConverterClock / divider1 / divider2;
    g.dt = g.interleaved ? 0.5 / converterRate : 1.0 / converterRate;
    g.samples = (recordWords() - 4) / (g.both ? 2 : 1);
    const int shown = g.samples / 100 * 100;
    const int td = std::clamp(d_settings.timeDivCode, 0, 32);
    const int latency = g.both ? d_hardware.pppRealTime2Ch[static_cast<size_t>(td)]
                               : d_hardware.pppRealTime1Ch[static_cast<size_t>(td)];
    g.post = (d_settings.delayCounter - (g.both ? 16 : 32) - latency) * (g.interleaved ? 2 : 1);
    g.triggerIndex = shown - g.post;
    return g;
}

SimRecords::EquivalentTimeGeometry SimRecords::equivalentTimeGeometry() const {
    EquivalentTimeGeometry g;
    const unsigned sc = d_settings.timeBaseEntry[0];
    g.pairs = bit(sc, 1) && bit(sc, 2);
    g.channel = bit(sc, 2) && !bit(sc, 1) ? 1 : 0;
    const int td = std::clamp(d_settings.timeDivCode, 0, 10);
    g.divisor = kPhaseDivisor[td];
    const int steps = recordWords() / 100 * 100;
    const int latencyColumns =
        g.pairs ? d_hardware.pppETS2Ch[static_cast<size_t>(td)] : d_hardware.pppETS1Ch[static_cast<size_t>(td)];
    // The first sample's time less the trigger's, all but the trigger's phase in the clock.
    g.offset = kPairPeriod * (d_settings.delayCounter - (g.pairs ? 16 : 17)) -
               latencyColumns * kSecondsPerDiv[td] / 50.0 - steps * kWordPeriod;
    return g;
}

double SimRecords::preTriggerSpan() const {
    if (kind() == Kind::RealTime) {
        const RealTimeGeometry g = realTimeGeometry();
        return std::max(g.triggerIndex, 0) * g.dt;
    }
    return std::max(-equivalentTimeGeometry().offset, 0.0);
}

void SimRecords::prepare(double now, bool force) {
    if (kind() == Kind::Roll) return;
    // Armed at now_, the instrument takes its pre-trigger samples first: the trigger it can
    // use comes no sooner than their span later, and never inside the last record.
    if (!findTrigger(std::max(d_nextSearch, now) + preTriggerSpan(), force)) return;
    d_record.assign(static_cast<size_t>(recordWords()) * 2, 0);
    d_info.words = recordWords() - 4;
    if (kind() == Kind::RealTime)
        encodeRealTime();
    else
        encodeEquivalentTime();
    if (d_fault.captures > 0) {
        if (d_fault.corruptWord >= 0) {
            const size_t at = 8 + 2 * static_cast<size_t>(d_fault.corruptWord);
            if (at + 1 < d_record.size()) {
                d_record[at] |= 0x80;
                d_record[at + 1] |= 0x80;
            }
        }
        if (d_fault.mismatchedStatus) putWord(2, d_info.status ^ 0x01, 0);
        --d_fault.captures;
    }
    d_prepared = true;
    d_position = 0;
}

std::shared_ptr<const SimRecords::PeriodTable> SimRecords::periodTable(const Channel& ch, int converterBit, double dt) {
    const double period = ch.signal ? ch.signal->period() : 0.0;
    if (!(period > 0) || !(dt > 0)) return nullptr;
    int bits = kMinTableBits;
    while (bits < kMaxTableBits && std::ldexp(1.0, bits) < 4 * period / dt) ++bits;
    const auto same = [&](const PeriodTable& t) {
        const Channel& a = t.channel;
        return t.converterBit == converterBit && t.sizeBits == bits && a.signal == ch.signal && a.levels == ch.levels &&
               a.codesPerVolt == ch.codesPerVolt && a.offsetCode == ch.offsetCode && a.dcRemoved == ch.dcRemoved &&
               a.poly[converterBit] == ch.poly[converterBit] &&
               a.converterOffset[converterBit] == ch.converterOffset[converterBit] && a.wide == ch.wide;
    };
    for (const auto& t : d_periodTables)
        if (same(*t)) return t;
    auto table = std::make_shared<PeriodTable>();
    table->channel = ch;
    table->converterBit = converterBit;
    table->sizeBits = bits;
    const size_t size = size_t(1) << bits;
    std::vector<double> volts(size);
    // Entry i holds the middle of its interval: a sample's phase, cut down to its entry, then
    // never meets an edge at a multiple of the interval (the square's at 0 and half the period)
    // on the wrong side.
    const double interval = period / static_cast<double>(size);
    ch.signal->sampleEvenly(interval / 2, interval, static_cast<int>(size), volts.data());
    table->code.resize(size);
    for (size_t i = 0; i < size; ++i)
        table->code[i] =
            static_cast<float>(ch.forward(converterBit, ch.offsetCode + (volts[i] - ch.dcRemoved) * ch.codesPerVolt));
    // The input's noise passes the converter's slope; the converter adds its own.
    const double mid = ch.levels / 2.0;
    const double slope = (ch.forward(converterBit, mid + 1) - ch.forward(converterBit, mid - 1)) / 2;
    const double input = d_options.inputNoise * ch.codesPerVolt * slope;
    table->noise = std::sqrt(input * input + d_options.converterNoise * d_options.converterNoise);
    if (d_periodTables.size() >= kPeriodTablesKept) d_periodTables.erase(d_periodTables.begin());
    d_periodTables.push_back(table);
    return table;
}

bool SimRecords::encodeFromPeriods(const RealTimeGeometry& g, bool settling) {
    const bool peak = d_settings.peakDetection;
    if (peak && settling) return false;
    // Converter bit of channel 1's and channel 2's words (both on), or of even and odd samples.
    const int c = g.channel;
    const int converter[2] = {g.both ? 0 : g.interleaved ? 0 : c, g.both ? 1 : g.interleaved ? 1 : c};
    const Channel& first = d_channel[g.both ? 0 : c];
    const Channel& second = d_channel[g.both ? 1 : c];
    const std::shared_ptr<const PeriodTable> tables[2] = {periodTable(first, converter[0], g.dt),
                                                          periodTable(second, converter[1], g.dt)};
    if (!tables[0] || !tables[1]) return false;
    struct Stream {
        const float* code;
        const float* before; // the path before the relays last moved (settling only)
        int channelIndex;
        float acShift; // codes per volt of AC coupling's residue
        // Peak detection: the entries two samples span, or the whole period's extremes.
        int span;
        bool wholePeriod;
        float lowest, highest;
        int shift;
        float noise;
        std::uint64_t phase, step;
        int levels;
        unsigned char channelBit;
    };
    const auto streamOf = [&](const PeriodTable& t, int channelIndex) {
        const double period = t.channel.signal->period();
        const double mid = t.channel.levels / 2.0;
        const Channel& ch = t.channel;
        Stream s{t.code.data(),
                 t.code.data(),
                 channelIndex,
                 static_cast<float>(ch.codesPerVolt *
                                    (ch.forward(t.converterBit, mid + 1) - ch.forward(t.converterBit, mid - 1)) / 2),
                 0,
                 false,
                 0,
                 0,
                 64 - t.sizeBits,
                 static_cast<float>(t.noise),
                 0,
                 0,
                 t.channel.levels,
                 static_cast<unsigned char>(t.converterBit ? 0x40 : 0x00)};
        s.phase = phaseOf(d_info.firstSampleTime / period);
        s.step = phaseOf(g.dt / period);
        if (peak) {
            const double entries = 2 * g.dt / period * static_cast<double>(t.code.size());
            s.wholePeriod = entries >= static_cast<double>(t.code.size());
            s.span = s.wholePeriod ? 0 : static_cast<int>(std::ceil(entries));
            if (s.wholePeriod) {
                const auto [lo, hi] = std::minmax_element(t.code.begin(), t.code.end());
                s.lowest = *lo;
                s.highest = *hi;
            }
        }
        return s;
    };
    Stream streams[2] = {streamOf(*tables[0], g.both ? 0 : c), streamOf(*tables[1], g.both ? 1 : c)};
    // Settling: each channel's AC residue by sample, in volts, and the old path's table for the
    // relay's bounces.
    const int samples = g.samples;
    std::shared_ptr<const PeriodTable> before[2];
    if (settling) {
        for (int k = 0; k < 2; ++k) {
            const Settling& st = d_settling[k];
            std::vector<double>& residue = d_volts[k];
            residue.assign(static_cast<size_t>(samples), 0.0);
            const double decay = std::exp(-g.dt / AC_TAU);
            double left = -1;
            for (int j = 0; j < samples; ++j) {
                const double t = d_info.firstSampleTime + j * g.dt;
                if (t >= st.until) break;
                if (t < st.acFrom) {
                    residue[static_cast<size_t>(j)] = d_channel[k].dcRemoved;
                    continue;
                }
                left = left < 0 ? d_channel[k].dcRemoved * std::exp(-(t - st.acFrom) / AC_TAU) : left * decay;
                residue[static_cast<size_t>(j)] = left;
            }
        }
        for (int n = 0; n < 2; ++n) {
            const Settling& st = d_settling[streams[n].channelIndex];
            if (st.switchedAt + RELAY_SETTLE <= d_info.firstSampleTime) continue; // no bounce in the record
            before[n] = periodTable(st.before, converter[n], g.dt);
            if (!before[n] || before[n]->sizeBits != 64 - streams[n].shift) return false;
            streams[n].before = before[n]->code.data();
        }
    }
    // The noiseless code of sample j (time t) from stream s. Peak detection: each pair of
    // samples spans two sample times; the first holds the largest value there, the second the
    // smallest.
    const auto base = [&](const Stream& st, int j) {
        const std::uint64_t at = st.phase >> st.shift;
        if (peak) {
            const bool lowest = (j & 1) != 0;
            if (st.wholePeriod) return lowest ? st.lowest : st.highest;
            const std::uint64_t mask = (std::uint64_t(1) << (64 - st.shift)) - 1;
            std::uint64_t i = ((lowest ? st.phase - st.step : st.phase) >> st.shift) & mask;
            float extreme = st.code[i];
            for (int k = 0; k < st.span; ++k) {
                i = (i + 1) & mask;
                extreme = lowest ? std::min(extreme, st.code[i]) : std::max(extreme, st.code[i]);
            }
            return extreme;
        }
        if (!settling) return st.code[at];
        const int k = st.channelIndex;
        const double t = d_info.firstSampleTime + j * g.dt;
        const double since = t - d_settling[k].switchedAt;
        if (t < d_settling[k].until && t >= d_armedAt && since >= 0 && since < RELAY_SETTLE &&
            static_cast<int>(since / RELAY_BOUNCE) % 2 == 0)
            return st.before[at];
        return st.code[at] + st.acShift * static_cast<float>(d_volts[k][static_cast<size_t>(j)]);
    };
    const float* gauss = gaussTable().data();
    NoiseBits bits{static_cast<std::uint64_t>(d_noise.uniform() * 9007199254740992.0)};
    std::uint64_t random = 0;
    int left = 0;
    const auto code = [&](Stream& s, int j) {
        if (left == 0) {
            random = bits.next();
            left = 64 / kGaussBits;
        }
        const float g = gauss[random & kGaussMask];
        random >>= kGaussBits;
        --left;
        const float up = base(s, j) + s.noise * g + 0.5f;
        // Rounded and clipped, as convert() does.
        return !(up >= 1.0f) ? 0 : up >= static_cast<float>(s.levels) ? s.levels - 1 : static_cast<int>(up);
    };
    const auto word = [](unsigned char* at, int value, unsigned char channelBit, bool hiFirst) {
        const unsigned char hi = static_cast<unsigned char>(0x80 | channelBit | ((value >> 6) & 0x3F));
        const unsigned char lo = static_cast<unsigned char>(channelBit | (value & 0x3F));
        at[0] = hiFirst ? hi : lo;
        at[1] = hiFirst ? lo : hi;
    };
    if (d_record.size() < 8 + static_cast<size_t>(samples) * (g.both ? 4 : 2)) return false;
    unsigned char* out = d_record.data() + 8;
    if (g.both) {
        // Word pairs at 8 + 4j: the byte order changes with each pair.
        for (int j = 0; j < samples; ++j, out += 4) {
            const bool hiFirst = (j & 1) != 0;
            word(out, code(streams[0], j), streams[0].channelBit, hiFirst);
            word(out + 2, code(streams[1], j), streams[1].channelBit, hiFirst);
            streams[0].phase += streams[0].step;
            streams[1].phase += streams[1].step;
        }
    } else {
        // Words at 8 + 2j: the byte order changes every second word; interleaved converters
        // take turns.
        for (int j = 0; j < samples; ++j, out += 2) {
            Stream& s = streams[j & 1];
            word(out, code(s, j), s.channelBit, ((j >> 1) & 1) != 0);
            streams[0].phase += streams[0].step;
            streams[1].phase += streams[1].step;
        }
    }
    return true;
}

void SimRecords::encodeRealTime() {
    const RealTimeGeometry g = realTimeGeometry();
    const bool both = g.both, interleaved = g.interleaved;
    const int c = g.channel;
    const double dt = g.dt;
    const int samples = g.samples;
    const int triggerIndex = g.triggerIndex;
    const double jitter = d_noise.uniform();
    const double T = d_info.triggerTime;
    d_info.firstSampleTime = T + (jitter - triggerIndex) * dt;
    const int phase = static_cast<int>(d_noise.uniform() * 100);
    d_info.phase = phase;
    putStatus(tdcCountFor(phase), phase >= 50);
    const bool peak = d_settings.peakDetection;
    // Peak detection: each pair of samples spans two sample times; the first holds the
    // largest value there, the second the smallest.
    auto value = [&](int ch, int converter, int j, double t) {
        if (!peak) return sample(ch, converter, t);
        const double from = t - (j & 1) * dt;
        return peakSample(ch, converter, from, from + 2 * dt, (j & 1) == 0);
    };
    const bool settling = d_info.firstSampleTime < std::max(d_settling[0].until, d_settling[1].until);
    if (encodeFromPeriods(g, settling)) {
        d_nextSearch = d_info.firstSampleTime + samples * dt;
        d_readyAt = d_nextSearch;
        return;
    }
    if (peak) {
        for (int j = 0; j < samples; ++j) {
            const double t = T + (j - triggerIndex + jitter) * dt;
            if (both) {
                putWord(8 + 4 * static_cast<size_t>(j), value(0, 0, j, t), 0);
                putWord(10 + 4 * static_cast<size_t>(j), value(1, 1, j, t), 1);
            } else {
                const int converter = interleaved ? (j & 1) : c;
                putWord(8 + 2 * static_cast<size_t>(j), value(c, converter, j, t), converter);
            }
        }
    } else {
        // The signals of the whole record at once (signal_source.h), then noise and converter.
        const size_t n = static_cast<size_t>(std::max(samples, 0));
        for (int k = 0; k < 2; ++k)
            if (both || k == c) {
                d_volts[k].resize(n);
                d_channel[k].signal->sampleEvenly(d_info.firstSampleTime, dt, samples, d_volts[k].data());
            }
        auto encode = [&](auto conv) {
            for (int j = 0; j < samples; ++j) {
                if (both) {
                    putWord(8 + 4 * static_cast<size_t>(j), conv(0, 0, j), 0);
                    putWord(10 + 4 * static_cast<size_t>(j), conv(1, 1, j), 1);
                } else {
                    const int converter = interleaved ? (j & 1) : c;
                    putWord(8 + 2 * static_cast<size_t>(j), conv(c, converter, j), converter);
                }
            }
        };
        if (d_info.firstSampleTime < std::max(d_settling[0].until, d_settling[1].until)) {
            encode([&](int k, int converter, int j) {
                const double t = d_info.firstSampleTime + j * dt;
                const double v = d_volts[k][static_cast<size_t>(j)];
                return t < d_settling[k].until ? convertSettling(k, converter, v, t) : convert(k, converter, v);
            });
        } else {
            encode(
                [&](int k, int converter, int j) { return convert(k, converter, d_volts[k][static_cast<size_t>(j)]); });
        }
    }
    // Ready once the last sample is taken.
    d_nextSearch = d_info.firstSampleTime + samples * dt;
    d_readyAt = d_nextSearch;
}

void SimRecords::encodeEquivalentTime() {
    const EquivalentTimeGeometry g = equivalentTimeGeometry();
    const bool pairs = g.pairs;
    const int c = g.channel;
    const int divisor = g.divisor;
    const double step = kPhaseUnit * divisor; // one record position

    // A phase the counter can report.
    int phase = 0;
    for (int tries = 0; tries < 100; ++tries) {
        phase = static_cast<int>(d_noise.uniform() * 100);
        if (tdcCountFor(phase) >= 0) break;
    }
    d_info.phase = phase;
    putStatus(std::max(tdcCountFor(phase), 0), phase >= 50);
    const double placed = (phase / divisor + d_noise.uniform()) * step;
    const double T = d_info.triggerTime;
    const double first = T + placed + g.offset;
    d_info.firstSampleTime = first;
    for (int w = 0; w < d_info.words; ++w) {
        const size_t at = 8 + 2 * static_cast<size_t>(w);
        if (pairs) {
            const int k = w & 1;
            const double t = first + (w / 2) * kPairPeriod + (k ? 4 * step : 0.0);
            putWord(at, sample(k, k, t), k);
        } else {
            putWord(at, sample(c, w & 1, first + w * kWordPeriod), w & 1);
        }
    }
    d_nextSearch = first + d_info.words * kWordPeriod + kPairPeriod;
    d_readyAt = d_nextSearch;
}

int SimRecords::encodeRollRead(unsigned char* out, int length) {
    const int slot = std::clamp(d_settings.timeDivCode - kFirstRollCode, 0, 3);
    const int pairs = kRollBytes[slot] / 4;
    const double period = 1.0 / kRollRate[slot];
    if (d_options.pace) {
        const double due = d_rollTime + pairs * period;
        const double now = d_options.pace->now().count() / 1000.0;
        if (due > now)
            d_options.pace->sleepFor(std::chrono::milliseconds(static_cast<long>((due - now) * 1000.0 + 0.5)));
    }
    // Exactly the pairs of this read: the short packet ends the host's longer read.
    d_record.assign(static_cast<size_t>(kRollBytes[slot]), 0);
    for (int m = 0; m < pairs; ++m) {
        for (int k = 0; k < 2; ++k) putWord(4 * static_cast<size_t>(m) + 2 * k, sample(k, k, d_rollTime), k);
        d_rollTime += period;
    }
    const int n = std::min(length, kRollBytes[slot]);
    std::copy_n(d_record.begin(), n, out);
    return n;
}

bool SimRecords::ready(std::chrono::milliseconds now) {
    if (kind() == Kind::Roll) return true;
    const double seconds = now.count() / 1000.0;
    // Paced, the instrument has been capturing since it was armed or last read out, not
    // since this poll: a host that waits finds the record ready.
    if (!d_prepared) prepare(d_options.pace ? d_now : seconds, false);
    if (!d_prepared) return false;
    // Paced: the record is there once its last sample has been taken.
    return !d_options.pace || seconds >= d_readyAt;
}

int SimRecords::read(unsigned char* out, int length) {
    if (length <= 0) return 0;
    if (kind() == Kind::Roll) return encodeRollRead(out, length);
    // A read without a ready record takes one now; without a trigger it reports none.
    if (!d_prepared) prepare(d_options.pace ? d_options.pace->now().count() / 1000.0 : 0.0, true);
    const size_t available = d_position < d_record.size() ? d_record.size() - d_position : 0;
    const size_t n = std::min(available, static_cast<size_t>(length));
    std::copy_n(d_record.begin() + static_cast<std::ptrdiff_t>(d_position), n, out);
    d_position += n;
    if (d_position >= d_record.size()) {
        d_prepared = false;
        if (d_options.pace) d_now = std::max(d_now, d_options.pace->now().count() / 1000.0);
    }
    return static_cast<int>(n);
}
