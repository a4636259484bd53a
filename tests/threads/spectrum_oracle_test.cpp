// A randomized check of the spectrum window against the data the program saves: for settings
// drawn from a seed (volt/div, offset, invert, probe, coupling, time/div in every method, the
// spectrum's channel, window, size and scale, chosen while running and again while stopped),
// the spectrum the window holds and exports, and its figures, equal those of an FFT (FFTW) of
// the record in the saved .dat file, resampled to the size shown. CI runs the fixed seeds;
// VELMORA2_SPECTRUM_SEEDS=first,count runs others.
#ifdef VELMORA2_HAVE_FFTW
#include "cycle_rig.h"
#include "data_export.h"
#include "form_fft_dlg.h"
#include "spectrum_figures.h"
#include "tool_window_kernel.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a user chose, drawn from a seed.
struct SpectrumChoice {
    int channel = 0; // 0 channel 1, 1 channel 2
    int window = 0;
    int sizeIndex = 0;
    bool linear = false;
};

struct Draw {
    std::array<int, 2> voltDiv{}, probe{}, coupling{};
    std::array<double, 2> offset{};
    std::array<bool, 2> invert{};
    int timeDiv = 17;
    SpectrumChoice running, stopped;
    bool stop = false;

    std::string text() const {
        std::ostringstream s;
        for (int i = 0; i < 2; ++i)
            s << "CH" << i + 1 << " volt/div " << voltDiv[i] << " probe " << probe[i] << " coupling " << coupling[i]
              << " offset " << offset[i] << (invert[i] ? " inverted" : "") << "; ";
        auto choice = [&](const SpectrumChoice& c) {
            s << "channel " << c.channel + 1 << " window " << c.window << " size " << c.sizeIndex
              << (c.linear ? " linear" : " dB");
        };
        s << "time/div " << timeDiv << "; running: ";
        choice(running);
        if (stop) {
            s << "; stopped: ";
            choice(stopped);
        }
        return s.str();
    }
};

Draw draw(std::mt19937& g) {
    auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    Draw d;
    const int probes[] = {_X1, _X10, _X100, _X1000};
    for (std::size_t i = 0; i < 2; ++i) {
        d.voltDiv[i] = pick(_5MV_DIV, _10V_DIV);
        d.probe[i] = probes[pick(0, 3)];
        d.coupling[i] = pick(0, 9) == 0 ? _GND : pick(_AC, _DC);
        d.offset[i] = pick(40, 360);
        d.invert[i] = pick(0, 1) == 1;
    }
    d.timeDiv = pick(0, 24); // equivalent time, real time and roll
    auto choice = [&] { return SpectrumChoice{pick(0, 1), pick(0, 3), pick(0, 4), pick(0, 1) == 1}; };
    d.running = choice();
    d.stopped = choice();
    d.stop = pick(0, 1) == 1;
    return d;
}

// One channel's voltages in a saved .dat file; NULL lines are NaN.
std::vector<double> datChannel(const std::string& file, int ch) {
    std::ifstream in(file);
    const std::string header = "***** CHANNEL " + std::to_string(ch) + " *****";
    std::vector<double> volts;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("*****", 0) == 0) {
            inside = line == header;
            continue;
        }
        if (!inside) continue;
        volts.push_back(line.find("NULL") != std::string::npos ? std::nan("") : std::stod(line));
    }
    return volts;
}

double windowWeight(int window, int n, int i) {
    const double x = 2.0 * std::numbers::pi * i / (n - 1);
    switch (window) {
    case 1: return 0.5 - 0.5 * std::cos(x);
    case 2: return 0.54 - 0.46 * std::cos(x);
    case 3: return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    default: return 1.0;
    }
}

double coherentGain(int window) {
    const double gains[] = {1.0, 0.5, 0.54, 0.42};
    return gains[window];
}

// The spectrum of the record as the window shows it, in RMS volts: N points taken every L/N
// samples, weighted by the window, transformed by FFTW.
std::vector<float> oracleSpectrum(const std::vector<double>& record, int n, int span, int window) {
    std::vector<double> in(std::size_t(n), 0.0);
    std::vector<fftw_complex> out(std::size_t(n / 2 + 1));
    const float step = float(span) / float(n);
    for (int i = 0; i < n; ++i) {
        const int index = std::min(int(float(i) * step), int(record.size()) - 1);
        in[std::size_t(i)] = double(float(record[std::size_t(index)])) * windowWeight(window, n, i);
    }
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<float> lin(std::size_t(n / 2));
    for (int k = 0; k < n / 2; ++k)
        lin[std::size_t(k)] = float(std::hypot(out[std::size_t(k)][0], out[std::size_t(k)][1]) / n /
                                    coherentGain(window) * std::sqrt(2.0));
    return lin;
}

int recordSpan() {
    if (controlIsRIS() || controlIsEquivalentTime()) return 10000;
    if (controlIsRealTime()) return controlGetChannelsOnOff() == _CH1_ON_CH2_ON ? 5000 : 10000;
    return controlIsRoll() ? 3000 : 10000;
}

std::vector<unsigned> seeds() {
    unsigned first = 1, count = 12;
    if (const char* env = std::getenv("VELMORA2_SPECTRUM_SEEDS")) std::sscanf(env, "%u,%u", &first, &count);
    std::vector<unsigned> all;
    for (unsigned s = first; s < first + count; ++s) all.push_back(s);
    return all;
}

class SpectrumOracle : public ::testing::TestWithParam<unsigned> {};

TEST_P(SpectrumOracle, WindowShowsAndExportsTheSpectrumOfTheSavedRecord) {
    std::mt19937 g(GetParam());
    const Draw d = draw(g);
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ": " + d.text());

    CycleRig rig("[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n[ACQUIRE]\nbufferSizeMode=3\n");
    ASSERT_TRUE(rig.created) << get_error_text();
    rig.makeCycle(true);
    FacadeToolWindowKernel toolKernel;
    TFormFFTDlg spectrum(toolKernel);
    spectrum.show();
    rig.cycle->setSpectrumView(&spectrum);
    for (int ch : {_CH1, _CH2}) {
        const std::size_t i = std::size_t(ch - 1);
        ASSERT_TRUE(controlSetProbeAttenuation(ch, d.probe[i]));
        ASSERT_TRUE(controlSetVoltageDiv(ch, d.voltDiv[i]));
        ASSERT_TRUE(controlSetChannelCoupling(ch, d.coupling[i]));
        ASSERT_TRUE(controlSetVoltageOffset(ch, d.offset[i]));
        ASSERT_TRUE(controlSetInvertOnOff(ch, d.invert[i]));
    }
    ASSERT_TRUE(controlSetTimeDiv(d.timeDiv));
    auto choose = [&spectrum](const SpectrumChoice& c) {
        if (c.channel == 0)
            spectrum.rbFFTCh1Click();
        else
            spectrum.rbFFTCh2Click();
        spectrum.rbFFTWindowTypeClick(c.window);
        spectrum.winsizeClick(c.sizeIndex);
        if (c.linear)
            spectrum.rbFFTLinearClick();
        else
            spectrum.rbFFTdBClick();
    };
    choose(d.running);
    rig.runCycles(3);
    SpectrumChoice shown = d.running;
    if (d.stop) {
        ASSERT_TRUE(controlSetRunState(_STOP));
        rig.runCycles(2);
        choose(d.stopped);
        rig.runCycles(2);
        shown = d.stopped;
    }
    QCoreApplication::processEvents();

    TempDir dir;
    const std::string dat = dir.file("record.dat");
    ASSERT_TRUE(save_waveform_text(dat, {&rig.cycle->records().p_rawDataCh1, &rig.cycle->records().p_rawDataCh2}));
    std::vector<double> record = datChannel(dat, shown.channel + 1);
    ASSERT_FALSE(record.empty());
    const double empty = controlRawToVoltage(shown.channel + 1, 4096);
    for (double& v : record)
        if (std::isnan(v)) v = empty;

    const int n = kFftSizes[std::size_t(shown.sizeIndex)].size;
    const std::vector<float> lin = oracleSpectrum(record, n, recordSpan(), shown.window);
    std::vector<float> dB(lin.size());
    for (std::size_t k = 0; k < lin.size(); ++k) dB[k] = float(20.0 * std::log10(std::max(double(lin[k]), 1e-14)));

    // The spectrum the exports read: the settings chosen last, the magnitudes of the record.
    const SpectrumRecordCopy held = spectrum.spectrumRecord();
    ASSERT_EQ(held.size, n);
    EXPECT_EQ(held.linear, shown.linear);
    ASSERT_EQ(held.lin.size(), lin.size());
    const float top = *std::max_element(lin.begin(), lin.end());
    for (std::size_t k = 0; k < lin.size(); ++k) ASSERT_NEAR(held.lin[k], lin[k], 3e-4 + 1e-5 * top) << "bin " << k;

    // Its figures, from the same spectrum by the window's own definitions.
    SpectrumFigures figures;
    figures.UpdateFigures({n, lin.data(), dB.data(), !shown.linear, static_cast<unsigned short>(shown.window),
                           fftSecondsPerDivision(controlGetTimeDiv())});
    const auto shownNumber = [&spectrum](const char* label) {
        return std::stod(spectrum.findChild<QLabel*>(label)->text().toStdString());
    };
    EXPECT_NEAR(shownNumber("la_THD"), figures.thd(), 0.05);
    EXPECT_NEAR(shownNumber("la_SNR"), figures.snr(), 0.05);
    EXPECT_NEAR(shownNumber("la_SINAD"), figures.sinad(), 0.05);
    EXPECT_NEAR(shownNumber("la_ENOB"), figures.enob(), 0.01);
    EXPECT_NEAR(shownNumber("la_SFDR"), figures.sfdr(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpectrumOracle, ::testing::ValuesIn(seeds()));

} // namespace
#endif
