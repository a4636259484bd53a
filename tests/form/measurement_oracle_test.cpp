// The 23 measurements against the data the program saves. A seeded generator picks settings a
// user reaches (volt/div, offset, invert, probe, coupling, time/div in every acquisition
// method, 10k and 500k, running and stopped, math with inverted sources); the simulated
// instrument captures, the records are treated and drawn as the cycle does, and the
// measurement set measures the pictures. The oracle reads only the text data file (.dat) and
// the settings: it places each saved sample in its display column and row, and measures that
// picture by the definitions of each measurement. Levels must agree within one display row,
// times within one display column. What saved data cannot tell is not compared, each with its
// reason below: the random dithering of running dots, times where the two read different
// reference levels, the peaks of a trace of noise, and the math trace's weighted figures
// where it reaches the edge of the display.
#include "codes.h"
#include "measure_readout.h"
#include "measure_set.h"
#include "simulated_kernel.h"
#include "time_base_tables.h"
#include "tool_window_kernel.h"
#include "units.h"
#include "waveform_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 500;
constexpr int kRows = 400;
// One row or column, and the single-precision volts per division the library takes.
constexpr double kOneStep = 1.0 + 1e-4;

struct ChannelChoice {
    bool on = true;
    int voltDiv = 7;
    int offset = 200;
    bool inverted = false;
    int probe = _X1;
    int coupling = _DC;
};

struct Settings {
    bool points500k = false;
    int timeDiv = _1MS_DIV;
    bool ets = false;
    bool stopped = false;
    int voltDivWhileStopped = -1; // channel 1's volt/div changed after the stop (redrawn)
    int lineJoin = 1;
    ChannelChoice ch[3]; // channel 1, channel 2, math
    int mathOperation = _ADD;

    std::string describe() const {
        std::ostringstream s;
        s << (points500k ? "500k" : "10k") << " time/div " << timeDiv << (ets ? " ETS" : "")
          << (stopped ? " stopped" : " running") << " join " << lineJoin;
        if (voltDivWhileStopped >= 0) s << " then CH1 volt/div " << voltDivWhileStopped;
        const char* names[3] = {" | CH1", " | CH2", " | MATH"};
        for (int i = 0; i < 3; ++i) {
            const ChannelChoice& c = ch[i];
            s << names[i] << (c.on ? "" : " off") << " v/div " << c.voltDiv << " offset " << c.offset
              << (c.inverted ? " inverted" : "") << " x" << c.probe << " coupling " << c.coupling;
        }
        return s.str() + " op " + std::to_string(mathOperation);
    }
};

// The generator: one draw of everything a user sets, from the seed alone.
Settings generate(std::uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Settings s;
    s.points500k = pick(0, 3) == 0;
    s.timeDiv = s.points500k ? pick(17, 25) : pick(0, 29);
    s.ets = pick(0, 1) == 1;
    // A running picture below 7 is a window of interleaved captures; stopped, the whole record.
    s.stopped = s.timeDiv < 7 || pick(0, 2) == 0;
    if (s.stopped && pick(0, 1) == 1) s.voltDivWhileStopped = pick(5, 8);
    // Running dots are dithered a row at random (the display's jitter), which no saved data can
    // tell: dots are drawn stopped, vectors either way.
    s.lineJoin = s.stopped ? pick(0, 1) : 1;
    for (int i = 0; i < 3; ++i) {
        ChannelChoice& c = s.ch[i];
        c.on = i == 2 ? pick(0, 1) == 1 : pick(0, 4) != 0;
        c.voltDiv = pick(5, 8);
        c.offset = pick(120, 280);
        c.inverted = i < 2 && pick(0, 1) == 1;
        const int probes[] = {_X1, _X10, _X100, _X1000};
        c.probe = i < 2 ? probes[pick(0, 3)] : _X1;
        c.coupling = i < 2 ? (pick(0, 3) == 0 ? _AC : _DC) : _DC;
    }
    if (s.ch[2].on) s.ch[0].on = s.ch[1].on = true;
    if (!s.ch[0].on && !s.ch[1].on) s.ch[pick(0, 1)].on = true;
    s.mathOperation = pick(0, 1) == 0 ? _ADD : _SUBTRACT;
    // The math trace of probe-scaled sources spans the volt/div of the probe.
    s.ch[2].voltDiv = pick(6, 8);
    return s;
}

// A saved .dat file: volts per channel (NaN for an empty sample).
struct DataFile {
    std::vector<double> volts[2];
};

DataFile parseDataFile(const std::string& text) {
    DataFile file;
    std::istringstream in(text);
    std::vector<double>* into = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line == "***** CHANNEL 1 *****")
            into = &file.volts[0];
        else if (line == "***** CHANNEL 2 *****")
            into = &file.volts[1];
        else if (into && line.find("NULL") != std::string::npos)
            into->push_back(std::nan(""));
        else if (into)
            into->push_back(std::stod(line));
    }
    return file;
}

// The oracle's picture: for each column the rows its samples hit (with the joins between
// columns when the trace is drawn as vectors), and the measurements read from it.
struct OraclePicture {
    std::vector<std::vector<int>> hits; // per column, rows hit (may repeat)
    int zero = 200;
    bool reachesEdge = false; // a sample within a row of the bottom or top or beyond
};

// `codeRows`: for the math trace, the row of each of its converter codes (empty for a
// channel, whose saved volts sit on whole rows). The math trace places a value by truncation
// toward zero (its own scale) and keeps the highest code at or below that row; a code's row
// is rounded half up but toward zero below row 0, so there it keeps the row above's code.
// `range`: the rows of the trace's lowest and highest converter codes, where a value beyond
// them is drawn.
OraclePicture drawSamples(const std::vector<double>& volts, double voltsPerRow, int zero, bool vectors,
                          const std::vector<int>& codeRows, std::pair<int, int> range) {
    OraclePicture p;
    p.zero = zero;
    p.hits.assign(kColumns, {});
    const int perColumn = int(volts.size()) / kColumns;
    std::vector<int> low(kColumns, INT32_MAX), high(kColumns, INT32_MIN);
    for (int x = 0; x < kColumns; ++x)
        for (int i = x * perColumn; i < (x + 1) * perColumn; ++i) {
            const double v = volts[std::size_t(i)];
            if (std::isnan(v)) continue;
            const double place = v / voltsPerRow;
            int row = zero + int(std::lround(place));
            if (!codeRows.empty()) {
                // A value on a row is on that row, whatever the rounding of the division.
                const double at = zero + place;
                row = int(std::fabs(at - std::round(at)) < 1e-6 ? std::round(at) : std::trunc(at));
                if (row < 0) ++row;
                const auto above = std::upper_bound(codeRows.begin(), codeRows.end(), row);
                if (above != codeRows.begin()) row = *(above - 1);
            }
            row = std::clamp(row, range.first, range.second);
            p.reachesEdge = p.reachesEdge || row <= 0 || row >= kRows - 1;
            low[std::size_t(x)] = std::min(low[std::size_t(x)], row);
            high[std::size_t(x)] = std::max(high[std::size_t(x)], row);
            p.hits[std::size_t(x)].push_back(row);
        }
    if (vectors)
        for (int x = 0; x + 1 < kColumns; ++x) {
            if (high[std::size_t(x)] < low[std::size_t(x)]) continue;
            for (int r = low[std::size_t(x)]; r <= high[std::size_t(x)]; ++r) p.hits[std::size_t(x)].push_back(r);
            const int nl = low[std::size_t(x) + 1], nh = high[std::size_t(x) + 1];
            if (nh < nl) continue;
            if (high[std::size_t(x)] < nl)
                for (int r = high[std::size_t(x)]; r <= nl; ++r) p.hits[std::size_t(x)].push_back(r);
            else if (nh < low[std::size_t(x)])
                for (int r = nh; r <= low[std::size_t(x)]; ++r) p.hits[std::size_t(x)].push_back(r);
        }
    for (auto& column : p.hits)
        column.erase(std::remove_if(column.begin(), column.end(), [](int r) { return r < 0 || r >= kRows; }),
                     column.end());
    return p;
}

// Results in display rows (levels, from the zero row) and columns (times); nullopt where the
// picture holds no such figure.
struct OracleFigures {
    std::optional<double> value[kMeasureSlots];
};

// `step`: the intensity one hit adds; a pixel holds at most 127, as on the screen.
OracleFigures measurePicture(const OraclePicture& p, int step, int upper, int lower) {
    OracleFigures f;
    std::vector<double> hist(kRows, 0.0);
    std::vector<int> first(kColumns, -1), last(kColumns, -1);
    // Per column: (row, intensity) of each pixel hit, rows ascending.
    std::vector<std::vector<std::pair<int, int>>> pixels(kColumns);
    for (int x = 0; x < kColumns; ++x) {
        std::vector<int> rows = p.hits[std::size_t(x)];
        std::sort(rows.begin(), rows.end());
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i;
            while (j < rows.size() && rows[j] == rows[i]) ++j;
            pixels[std::size_t(x)].push_back({rows[i], std::min(127, int(j - i) * step)});
            i = j;
        }
        for (const auto& [r, w] : pixels[std::size_t(x)]) hist[std::size_t(r)] += w;
        if (!rows.empty()) {
            first[std::size_t(x)] = rows.front();
            last[std::size_t(x)] = rows.back();
        }
    }
    double total = 0;
    int mn = -1, mx = -1;
    for (int r = 0; r < kRows; ++r)
        if (hist[std::size_t(r)] > 0) {
            if (mn < 0) mn = r;
            mx = r;
            total += hist[std::size_t(r)];
        }
    if (mn < 0) return f;
    auto mode = [&](int from, int to) {
        int best = from;
        for (int r = from; r <= to; ++r)
            if (hist[std::size_t(r)] > hist[std::size_t(best)]) best = r;
        return best;
    };
    int base = mode(mn, mn + int(0.4 * (mx - mn)));
    if (hist[std::size_t(base)] < 0.05 * total) base = mn;
    // Top is sought from 40 % of the span below Maximum truncated: a row more than Base's
    // window where that falls within a row.
    int top = mode(int(mx - 0.4 * (mx - mn)), mx);
    if (hist[std::size_t(top)] < 0.05 * total) top = mx;
    // The percentages in single precision, as the levels are defined.
    const int lo = base + int((top - base) * float(lower * 0.01));
    const int hi = base + int((top - base) * float(upper * 0.01));
    const int mid = (base + top) / 2;
    double mean = 0;
    for (int r = mn; r <= mx; ++r) mean += r * hist[std::size_t(r)];
    mean = std::trunc(mean / total);
    const int z = p.zero;
    f.value[_MEASURE_MINIMUM] = mn - z;
    f.value[_MEASURE_MAXIMUM] = mx - z;
    f.value[_MEASURE_BASE] = base - z;
    f.value[_MEASURE_TOP] = top - z;
    f.value[_MEASURE_LOWER] = lo - z;
    f.value[_MEASURE_MIDDLE] = mid - z;
    f.value[_MEASURE_UPPER] = hi - z;
    f.value[_MEASURE_P_TO_P] = mx - mn;
    f.value[_MEASURE_AMPLITUDE] = top - base;
    f.value[_MEASURE_MEAN] = mean - z;
    f.value[_MEASURE_P_OVERSHOOT] = mx - top;
    f.value[_MEASURE_N_OVERSHOOT] = base - mn;

    // RMS: each column read at its row the trace passes most (the brightest), from the zero.
    auto rmsOver = [&](int from, int to) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (int x = from; x <= to; ++x) {
            if (pixels[std::size_t(x)].empty()) continue;
            int best = -1, brightest = 0; // the lowest of the brightest pixels
            for (const auto& [r, w] : pixels[std::size_t(x)])
                if (w > brightest) best = r, brightest = w;
            sum += double(best - z) * double(best - z);
            ++n;
        }
        if (n == 0) return std::nullopt;
        return std::trunc(std::sqrt(sum / n)); // whole rows, toward zero
    };
    f.value[_MEASURE_RMS] = rmsOver(0, kColumns - 1);

    // Edges, by their definitions: the middle of each column's span (0 for an empty column)
    // meeting or passing the lower (1), middle (2) and upper (3) levels from column 10 on; an
    // edge is a lower event followed by an upper one (rising) or the reverse (falling),
    // directly or through middle events, and lies where the trace passes the middle level.
    std::vector<int> m(kColumns, 0);
    for (int x = 0; x < kColumns; ++x)
        if (first[std::size_t(x)] >= 0) m[std::size_t(x)] = (first[std::size_t(x)] + last[std::size_t(x)]) / 2;
    struct Event {
        int column, kind;
    };
    std::vector<Event> events;
    for (int c = 10; c < kColumns; ++c) {
        const int a = m[std::size_t(c)];
        const int b = c + 1 < kColumns ? m[std::size_t(c) + 1] : a;
        auto passes = [&](int level) { return c + 1 < kColumns && (a - level) * (b - level) < 0; };
        if (a == lo)
            events.push_back({c, 1});
        else if (passes(lo)) {
            if (!passes(hi))
                events.push_back({c, 1});
            else if (b < a)
                events.insert(events.end(), {{c, 3}, {c, 1}});
            else
                events.insert(events.end(), {{c, 1}, {c, 3}});
        } else if (a == hi || passes(hi))
            events.push_back({c, 3});
        else if (a == mid || passes(mid))
            events.push_back({c, 2});
    }
    if (events.size() > 500) events.resize(500);
    struct Edge {
        int column = 0;
        bool found = false;
        int width = 0;
    };
    auto edges = [&](int from, int to) {
        std::array<Edge, 2> e{};
        int n = 0;
        const int count = int(events.size());
        for (int k = 0; k + 1 < count && n < 2; ++k) {
            const Event& here = events[std::size_t(k)];
            const Event& next = events[std::size_t(k) + 1];
            if (here.kind != from) continue;
            if (next.kind == to) {
                const bool firstNearer =
                    std::abs(m[std::size_t(here.column)] - mid) <= std::abs(m[std::size_t(next.column)] - mid);
                e[std::size_t(n)] = {firstNearer ? here.column : next.column, true,
                                     n == 0 ? next.column - here.column : 0};
                ++n;
            } else if (next.kind == 2 && k != count - 2) {
                int j = k + 2;
                while (j < count && events[std::size_t(j)].kind == 2) ++j;
                if (j < count && events[std::size_t(j)].kind == to) {
                    e[std::size_t(n)] = {(next.column + events[std::size_t(j) - 1].column) / 2, true,
                                         n == 0 ? events[std::size_t(j)].column - here.column : 0};
                    ++n;
                }
            }
        }
        return e;
    };
    const auto r = edges(1, 3);
    const auto d = edges(3, 1);
    int period = 0, cycleFrom = 0, cycleTo = 0;
    if (r[1].found || d[1].found) {
        const bool risingFirst = r[0].column < d[0].column;
        const auto& use = (risingFirst ? r : d)[1].found ? (risingFirst ? r : d) : (risingFirst ? d : r);
        period = use[1].column - use[0].column;
        cycleFrom = use[0].column;
        cycleTo = use[1].column;
    }
    if (hi - lo < 5) period = 0;
    f.value[_MEASURE_PERIOD] = period;
    f.value[_MEASURE_RISE_TIME] = r[0].width;
    f.value[_MEASURE_FALL_TIME] = d[0].width;
    int positive = 0, negative = 0;
    if (r[0].column < d[0].column && r[0].found)
        positive = d[0].column - r[0].column;
    else if (d[0].column < r[0].column && d[1].found)
        positive = d[1].column - r[0].column;
    if (d[0].column < r[0].column && d[0].found)
        negative = r[0].column - d[0].column;
    else if (r[0].column < d[0].column && r[1].found)
        negative = r[1].column - d[0].column;
    f.value[_MEASURE_P_PULSE_WIDTH] = positive;
    f.value[_MEASURE_N_PULSE_WIDTH] = negative;
    if (cycleTo != 0) {
        double cycleSum = 0, cycleTotal = 0;
        for (int x = cycleFrom; x <= cycleTo; ++x)
            for (const auto& [row, w] : pixels[std::size_t(x)]) {
                cycleSum += double(row) * w;
                cycleTotal += w;
            }
        f.value[_MEASURE_CYCLE_MEAN] = cycleTotal > 0 ? std::trunc(cycleSum / cycleTotal) - z : -z;
        f.value[_MEASURE_CYCLE_RMS] = rmsOver(cycleFrom, cycleTo);
    }
    return f;
}

// What the program shows, in the units of its picture: each source measured by measurement
// sets of at most ten items, as the window would.
struct Measured {
    bool measured[3][kMeasureSlots] = {};
    double value[3][kMeasureSlots] = {};
};

Measured measureSources(const unsigned char* images[3]) {
    Measured m;
    FacadeToolWindowKernel kernel;
    for (int source = 0; source < 3; ++source)
        for (int from = 0; from < kMeasureSlots; from += kMeasureLines) {
            MeasureSet set;
            for (int slot = from; slot < std::min(from + kMeasureLines, kMeasureSlots); ++slot)
                set.AddMeasureItem(source + 1, slot);
            set.UpdateMeasurements(kernel, images[0], images[1], images[2], 90, 10, true);
            for (const MeasureItem& item : set.items()) {
                m.measured[source][item.slot] = set.measured(source, item.slot);
                m.value[source][item.slot] = set.displayedValue(kernel, item, false);
            }
        }
    return m;
}

void applySettings(const Settings& s) {
    ASSERT_TRUE(controlSetTriggerMode(_AUTO));
    ASSERT_TRUE(controlSetBufferSizeMode(s.points500k ? _500K : _10K));
    ASSERT_TRUE(controlSetETSOnOff(s.ets));
    ASSERT_TRUE(controlSetTimeDiv(s.timeDiv));
    ASSERT_TRUE(controlSetLineJoinMode(s.lineJoin));
    // The shortest persistence: what an earlier picture leaves fades below any hit at once,
    // and is not measured.
    ASSERT_TRUE(controlSetPersistence(0));
    for (int ch : {int(_CH1), int(_CH2), int(_MATH)}) {
        const ChannelChoice& c = s.ch[ch - 1];
        ASSERT_TRUE(controlSetChannelOnOff(ch, c.on));
        if (!c.on) continue;
        ASSERT_TRUE(controlSetVoltageDiv(ch, c.voltDiv));
        ASSERT_TRUE(controlSetVoltageOffset(ch, c.offset));
        ASSERT_TRUE(controlSetProbeAttenuation(ch, c.probe));
        if (ch != _MATH) {
            ASSERT_TRUE(controlSetChannelCoupling(ch, c.coupling));
        }
        if (c.inverted) {
            ASSERT_TRUE(controlSetTraceInverted(ch, true)); // the Invert command
        }
    }
    ASSERT_TRUE(controlSetMathSource1(_CH1));
    ASSERT_TRUE(controlSetMathSource2(_CH2));
    ASSERT_TRUE(controlSetMathOperation(s.mathOperation));
}

// Captures, treats and (stopped) re-renders the records as the acquisition cycle does.
void captureAsTheCycle(const Settings& s, short*& ch1, short*& ch2) {
    const int channels = controlGetChannelsOnOff();
    const int sel = channels == _CH1_ON_CH2_ON ? 0 : channels == _CH1_ON_CH2_OFF ? _CH1 : _CH2;
    // A few records, as a running display shows them; a capture that brings none is repeated.
    int records = 0;
    for (int tries = 0; tries < 20 && records < 3; ++tries) {
        if (!(sel == _CH2 ? controlAcquire(_CH2, &ch2, nullptr) : controlAcquire(sel, &ch1, sel == 0 ? &ch2 : nullptr)))
            continue;
        ++records;
        for (int ch : {int(_CH1), int(_CH2)}) {
            if (!controlGetChannelOnOff(ch)) continue;
            if (controlGetChannelCoupling(ch) == _GND) controlFillGroundLevel(ch);
            if (controlGetInvertOnOff(ch)) controlInvertChannel(ch);
        }
    }
    ASSERT_GT(records, 0) << get_error_text();
    if (s.stopped) {
        ASSERT_TRUE(controlSetRunState(_STOP));
        if (s.voltDivWhileStopped >= 0 && controlGetChannelOnOff(_CH1)) {
            ASSERT_TRUE(controlSetVoltageDiv(_CH1, s.voltDivWhileStopped));
        }
        if (controlGetChannelOnOff(_CH1)) controlGetStoppedData(_CH1, &ch1);
        if (controlGetChannelOnOff(_CH2)) controlGetStoppedData(_CH2, &ch2);
    }
    if (controlGetChannelOnOff(_MATH)) controlUpdateMath();
}

// One row of the display in volts as the read-out shows it, for a trace.
double rowVolts(int ch) {
    const double scale = ch == _MATH ? 1.0 : controlGetScaleFactor(ch);
    return 0.02 * volt_per_div(controlGetVoltageDiv(ch)) * controlGetProbeAttenuation(ch) * scale;
}

int zeroRowOf(int ch) {
    const int offset = int(controlGetVoltageOffset(ch));
    return ch != _MATH && controlGetInvertOnOff(ch) ? kRows - offset : offset;
}

// The intensity a hit adds at the current time base: the display's factor times the time
// base's intensity per hit.
int hitStep() {
    const TimeBaseTable* table =
        timeBaseTable(controlGetBufferSizeMode(), controlGetETSOnOff(), controlGetChannelsOnOff() == _CH1_ON_CH2_ON);
    const double step = controlGetIntensityFactor() * (*table)[std::size_t(controlGetTimeDiv())].intensityBase;
    return step >= 127 ? 127 : step > 0 ? int(step) : 0;
}

// Checks one seed; the failures name the seed and the settings.
void checkSeed(std::uint32_t seed) {
    const Settings s = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + s.describe());
    SimulatorConfig config;
    config.hardwareVersion = _HW4;
    config.programmed = true;
    config.paceRecords = false; // a record at every capture, on the virtual clock
    SimulatedKernel kernel(std::make_shared<SimulatedBus>(config), false);
    ASSERT_TRUE(kernel.create()) << get_error_text();
    applySettings(s);
    if (::testing::Test::HasFatalFailure()) return;
    short* ch1 = nullptr;
    short* ch2 = nullptr;
    captureAsTheCycle(s, ch1, ch2);
    if (::testing::Test::HasFatalFailure()) return;

    const unsigned char* images[3] = {};
    for (int ch : {int(_CH1), int(_CH2), int(_MATH)})
        if (controlGetChannelOnOff(ch)) images[ch - 1] = controlGetDisplayBuffer(ch);
    const Measured measured = measureSources(images);

    // The saved data file, as File > Save Data writes it.
    WaveformFileSettings file;
    file.bufferSize = controlGetBufferSize();
    file.acquireLength = controlGetAcquireLength();
    file.timeDiv = controlGetTimeDiv();
    file.bothChannels = controlGetChannelsOnOff() == _CH1_ON_CH2_ON;
    file.points500k = controlGetBufferSizeMode() == _500K;
    auto volts = [](int ch) { return RawToVolts([ch](short code) { return controlRawToVoltage(ch, code); }); };
    const DataFile data =
        parseDataFile(waveformDataText(file, {controlGetChannelOnOff(_CH1) ? ch1 : nullptr, volts(_CH1)},
                                       {controlGetChannelOnOff(_CH2) ? ch2 : nullptr, volts(_CH2)}));

    const double secondsPerColumn = 0.02 * sec_per_div(controlGetTimeDiv());
    for (int ch : {int(_CH1), int(_CH2), int(_MATH)}) {
        if (!controlGetChannelOnOff(ch)) continue;
        std::vector<double> v;
        if (ch == _MATH) {
            const auto& a = data.volts[0];
            const auto& b = data.volts[1];
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) v.push_back(s.mathOperation == _ADD ? a[i] + b[i] : a[i] - b[i]);
        } else {
            v = data.volts[ch - 1];
        }
        ASSERT_EQ(int(v.size()), controlGetBufferSize()) << "trace " << ch;
        const double row = rowVolts(ch);
        std::vector<int> codeRows;
        if (ch == _MATH)
            for (int code = 0; code < controlGetAdcLevels(); ++code)
                codeRows.push_back(controlRawToRow(ch, short(code)));
        const OraclePicture picture =
            drawSamples(v, row, zeroRowOf(ch), controlGetLineJoinMode() != 0, codeRows,
                        {controlRawToRow(ch, 0), controlRawToRow(ch, short(controlGetAdcLevels() - 1))});
        const OracleFigures oracle = measurePicture(picture, hitStep(), 90, 10);
        // Edges are found where the trace passes the reference levels: on a slow or noisy trace
        // a level a row apart moves them by any number of columns, so times are compared where
        // both read the same levels.
        auto sameLevel = [&](int slot) {
            const std::optional<double>& o = oracle.value[slot];
            return o && std::lround(measured.value[ch - 1][slot] / row) == std::lround(*o);
        };
        const bool sameLevels = sameLevel(_MEASURE_LOWER) && sameLevel(_MEASURE_MIDDLE) && sameLevel(_MEASURE_UPPER);
        // Base and Top are the histogram's peaks: on a trace of a few rows (a flat, noisy line)
        // (less than 0.4 division) they are ties among noise rows, which a pixel's intensity decides.
        const bool hasPeaks = oracle.value[_MEASURE_P_TO_P].value_or(0) >= 20;
        const auto fromPeaks = [](int slot) {
            return (slot >= _MEASURE_BASE && slot <= _MEASURE_UPPER) || slot == _MEASURE_AMPLITUDE ||
                   slot == _MEASURE_P_OVERSHOOT || slot == _MEASURE_N_OVERSHOOT;
        };
        for (int slot = 0; slot < kMeasureSlots; ++slot) {
            const std::optional<double>& o = oracle.value[slot];
            const double got = measured.value[ch - 1][slot];
            // A figure the picture does not give shows no number.
            if (!measured.measured[ch - 1][slot]) continue;
            if (fromPeaks(slot) && !hasPeaks) continue;
            // A running record that the display completes between its samples (held or
            // interpolated) is completed for the math trace from its own samples, which exist
            // where both sources have one and are clipped to its codes, not from the two
            // completed records the file holds: at an edge of the display that decides whether
            // a sample is drawn at all, and the weighted figures follow.
            if (ch == _MATH && !s.stopped && picture.reachesEdge &&
                (slot == _MEASURE_MEAN || slot == _MEASURE_RMS || slot == _MEASURE_CYCLE_MEAN ||
                 slot == _MEASURE_CYCLE_RMS))
                continue;
            if (slot > _MEASURE_N_OVERSHOOT || slot == _MEASURE_CYCLE_MEAN || slot == _MEASURE_CYCLE_RMS)
                if (!sameLevels) continue;
            const std::string where =
                "trace " + std::to_string(ch) + " " + std::string(measureLongNames[std::size_t(slot)]);
            if (slot <= _MEASURE_N_OVERSHOOT) {
                if (o) {
                    EXPECT_NEAR(got / row, *o, kOneStep) << where << " = " << got;
                }
            } else if (slot <= _MEASURE_N_PULSE_WIDTH) {
                EXPECT_NEAR(got / secondsPerColumn, o.value_or(0), kOneStep) << where << " = " << got;
            } else {
                // From the period and the widths: within what a column of each allows.
                const double period = oracle.value[_MEASURE_PERIOD].value_or(0);
                const int widthSlot = slot == _MEASURE_N_DUTY_CYCLE ? _MEASURE_N_PULSE_WIDTH : _MEASURE_P_PULSE_WIDTH;
                const double width = oracle.value[widthSlot].value_or(0);
                if (period <= 1) {
                    if (period == 0) {
                        EXPECT_EQ(got, 0.0) << where;
                    }
                    continue;
                }
                double least = 0, most = 0;
                if (slot == _MEASURE_FREQUENCY) {
                    least = 1 / ((period + kOneStep) * secondsPerColumn);
                    most = 1 / ((period - kOneStep) * secondsPerColumn);
                } else {
                    least = std::max(width - kOneStep, 0.0) / (period + kOneStep) * 100;
                    most = (width + kOneStep) / (period - kOneStep) * 100;
                }
                EXPECT_GE(got, least) << where;
                EXPECT_LE(got, most) << where;
            }
        }
    }
}

// CI's fixed seeds, one test each; a failure names its seed and settings.
class MeasurementOracle : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MeasurementOracle, MeasurementsMatchTheSavedData) { checkSeed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(FixedSeeds, MeasurementOracle, ::testing::Range(std::uint32_t(1), std::uint32_t(41)));
// Seeds that found a fault: 879, math values on a row drawn a row low.
INSTANTIATE_TEST_SUITE_P(FoundSeeds, MeasurementOracle, ::testing::Values(std::uint32_t(879)));

// Any other seed: VELMORA2_MEASURE_SEED=<seed>.
TEST(MeasurementOracleSeed, FromTheEnvironment) {
    const char* seed = std::getenv("VELMORA2_MEASURE_SEED");
    if (!seed) GTEST_SKIP() << "no VELMORA2_MEASURE_SEED";
    checkSeed(std::uint32_t(std::stoul(seed)));
}

} // namespace
