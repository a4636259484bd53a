// Every action of the main window at once: each is placed in a menu or a tool bar, reaches a
// handler, and is enabled by its rule of control_enables.h, running and stopped, on every
// generation. A command added without its place, its connection or its enabled line fails
// here, whatever its name.
#include "main_window_fixture.h"

#include "codes.h"
#include "control_enables.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Whether a signal of an action has a receiver (QObject::isSignalConnected is protected; a
// pointer to it taken through a derived class may be used on any object).
struct SignalProbe : QObject {
    static bool connected(const QObject& object, const QMetaMethod& signal) {
        return (object.*(&SignalProbe::isSignalConnected))(signal);
    }
};

bool reachesAHandler(const QAction& action) {
    return SignalProbe::connected(action, QMetaMethod::fromSignal(&QAction::triggered)) ||
           SignalProbe::connected(action, QMetaMethod::fromSignal(&QAction::toggled));
}

bool placed(const QAction& action) {
    for (QObject* o : action.associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QToolBar*>(o)) return true;
    return false;
}

using Rule = std::function<bool(const ControlEnables&)>;

struct ActionRule {
    Rule enabled;        // empty: always enabled
    bool command = true; // false: no command of its own, kept for its enabled state
};

// The rule of every action that has one; any other action is always enabled.
std::map<const QAction*, ActionRule> enabledRules(const MainWindowControls& c) {
    std::map<const QAction*, ActionRule> rules;
    for (std::size_t i = 0; i < 4; ++i) {
        rules[c.ActionChannelVoltage[i]] = {[i](const ControlEnables& e) { return e.traceSettings[i]; }};
        rules[c.ActionChannelProbe[i]] = {[i](const ControlEnables& e) { return e.traceSettings[i]; }};
        rules[c.ActionChannelScaleFactor[i]] = {[i](const ControlEnables& e) { return e.traceSettings[i]; }, false};
        rules[c.ActionChannelOnOff[i]] = {[i](const ControlEnables& e) { return e.traceOnOff[i]; }};
    }
    for (std::size_t i = 0; i < 2; ++i) {
        rules[c.ActionChannelADC[i]] = {[i](const ControlEnables& e) { return e.coupling[i]; }};
        rules[c.ActionChannelInvertOnOff[i]] = {[i](const ControlEnables& e) { return e.invert[i]; }};
        rules[c.ActionChannelBandLimit[i]] = {[i](const ControlEnables& e) { return e.bandLimit[i]; }};
    }
    rules[c.ActionTriggerSlope] = {[](const ControlEnables& e) { return e.triggerSlope; }};
    rules[c.ActionTriggerSource] = {[](const ControlEnables& e) { return e.triggerSource; }};
    rules[c.ActionTriggerMode] = {[](const ControlEnables& e) { return e.triggerMode; }};
    rules[c.ActionTriggerAT] = {[](const ControlEnables& e) { return e.advancedTrigger; }};
    rules[c.ActionTriggerHighFrequencyReject] = {[](const ControlEnables& e) { return e.highFrequencyReject; }};
    rules[c.ActionAcquireETS] = {[](const ControlEnables& e) { return e.ets; }};
    rules[c.ActionAcquriePeakDetection] = {[](const ControlEnables& e) { return e.peakDetection; }};
    rules[c.ActionAcquireAutoSet] = {[](const ControlEnables& e) { return e.autoSet; }};
    rules[c.ActionAcquireAverage] = {[](const ControlEnables& e) { return e.average; }};
    rules[c.ActionUtilCalibration] = {[](const ControlEnables& e) { return e.calibration; }};
    rules[c.ActionUtilXYPlot] = {[](const ControlEnables& e) { return e.xyPlot; }};
    rules[c.ActionAcquireBufferSizeChange] = {[](const ControlEnables& e) { return e.bufferSize; }};
    rules[c.ETSCalibration] = {[](const ControlEnables& e) { return e.etsCalibration; }};
    return rules;
}

TEST_F(MainWindowTest, EveryActionIsPlacedConnectedAndFollowsItsEnabledRule) {
    for (int generation : {_HW1, _HW2, _HW3, _HW4}) {
        TearDown();
        start("[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\nchannelOnOff3=1\n", generation);
        const auto rules = enabledRules(window->controls());
        // The window's own actions, and the menu entries that carry a rule.
        std::vector<const QAction*> all;
        for (const QAction* a : window->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) all.push_back(a);
        for (const auto& [a, rule] : rules)
            if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
        ASSERT_GT(all.size(), 100u);

        for (const QAction* a : all) {
            const auto rule = rules.find(a);
            const bool command = rule == rules.end() || rule->second.command;
            const std::string name = a->objectName().toStdString();
            if (a->menu()) continue; // a submenu's entry: its items are the commands
            EXPECT_EQ(placed(*a), command) << name << " (generation " << generation << ")";
            EXPECT_EQ(reachesAHandler(*a), command) << name << " (generation " << generation << ")";
        }

        // Running and stopped, and with channel 2 off: each action as its rule says.
        const std::function<void()> states[] = {
            [] {},
            [this] { actions().actionRunStop(); },
            [this] {
                actions().actionRunStop();
                actions().actionSetChannelOnOff(_CH2, false);
            },
        };
        const char* stateNames[] = {"running", "stopped", "running, channel 2 off"};
        for (std::size_t s = 0; s < std::size(states); ++s) {
            states[s]();
            const ControlEnables e = controlEnables(kernelEnableInputs());
            for (const QAction* a : all) {
                const auto rule = rules.find(a);
                const bool expected = rule == rules.end() || !rule->second.enabled || rule->second.enabled(e);
                EXPECT_EQ(a->isEnabled(), expected)
                    << a->objectName().toStdString() << " " << stateNames[s] << ", generation " << generation;
            }
        }
    }
}

// A refresh made of the refreshes of several controls works the enabled states out once.
TEST_F(MainWindowTest, EachRefreshAppliesTheEnabledStatesOnce) {
    start("[CHANNEL]\nchannelOnOff1=1\nchannelOnOff2=1\n");
    const struct {
        const char* name;
        std::function<void()> refresh;
    } refreshes[] = {
        {"all", [this] { views().updateAllViews(); }},
        {"channels", [this] { views().updateChannelViews(); }},
        {"buffer size", [this] { views().updateBufferSizeView(); }},
        {"run/stop", [this] { actions().actionRunStop(); }},
        {"channel 2 off", [this] { actions().actionSetChannelOnOff(_CH2, false); }},
    };
    for (const auto& r : refreshes) {
        const int before = window->enabledControlsApplied();
        r.refresh();
        EXPECT_EQ(window->enabledControlsApplied() - before, 1) << r.name;
    }
}

} // namespace
