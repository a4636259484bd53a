// One command to the instrument, taken whole or not at all. A setter's writes run as one
// change: a write that fails is asked again once by the transport (a glitch); a write that
// fails twice takes the change back. The kernel returns to the settings it had and sends
// them again (every write is idempotent); if even that fails, or the instrument has stopped
// answering, the instrument is marked as differing and the next capture applies the whole
// State first. Either way one error, naming the setting, tells what failed.
#include "control.h"

#include "buffer_display_data.h"
#include "hardware.h"
#include "notifier.h"
#include "register.h"
#include "time_base_tables.h"
#include "transform_hardware_raw.h"
#include "transform_raw_display.h"
#include "trevan_error.h"
#include "usb_windriver.h"

namespace {

constexpr int kTimeOut = 500;

// Per thread: the GUI thread's setters and the worker's take-back and single-shot stop must
// not see each other's nesting.
thread_local int t_changes = 0;
thread_local int t_operations = 0;

struct Nesting {
    explicit Nesting(int& depth_) : depth(depth_) { ++depth; }
    ~Nesting() { --depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& depth;
};

} // namespace

bool Control::change(const std::string& what, const std::function<bool()>& writes) {
    // A setter inside another (volt/div moves the trigger level) is part of the outer change.
    if (t_changes > 0 || !p_state || !p_register || !p_hardware) return writes();
    Nesting nesting(t_changes);
    MessageHold hold;
    const unsigned long mark = error_mark();
    const State before = *p_state;
    const Register::Saved image = p_register->save();
    d_stoppedAnswering = false;
    bool ok = writes();
    // What the setter derived but did not send (a DAC that follows the other channel or the
    // time base, a bit the setter leaves to a later block) goes too; not while a whole State
    // is being composed.
    if (ok && !errors_since(mark) && !p_hardware->composing()) ok = sendImage();
    // A refused argument pushes nothing and has written nothing; a write that failed twice
    // pushed its error, whether or not the setter looked at the result.
    if (!errors_since(mark)) return ok;

    const bool silent = p_hardware->lastTransferTimedOut() || p_hardware->instrumentGone();
    d_stoppedAnswering = silent;
    keep_first_error_since(mark, silent ? what + ": the instrument does not answer" : what);
    const unsigned long kept = error_mark();
    takeBack(before, image);
    if (silent || !sendImage()) d_instrumentDiffers = true;
    drop_errors_since(kept); // the take-back's own failures: the one error says enough
    if (t_operations == 0) {
        const std::string text = take_errors_since(mark);
        if (!text.empty()) notifyUser(text);
    }
    return false;
}

bool Control::operation(bool dropErrorsOnSuccess, const std::function<bool()>& body) {
    Nesting nesting(t_operations);
    MessageHold hold;
    const unsigned long mark = error_mark();
    const bool ok = body();
    if (ok && dropErrorsOnSuccess) drop_errors_since(mark);
    return ok;
}

bool Control::takeCapture(const std::function<bool()>& capture) {
    MessageHold hold;
    MessageHold::takeHeld(); // an earlier glitch's text is not this capture's
    const bool ok = capture();
    if (ok) d_capturesFailed = 0;
    if (ok || !captureFailedOnDevice()) return ok;
    // A lost instrument shows in the status; a failed take-back has told its end.
    if (++d_capturesFailed != CAPTURES_FAILED_TOLD || t_operations > 0 || instrumentGone() || d_takeBackGaveUp)
        return false;
    std::string text = MessageHold::takeHeld();
    if (text.empty()) text = error_message(captureTimedOut() ? _ERR_TIME_OUT : _ERR_READ_BUFFER);
    notifyUser(text);
    return false;
}

void Control::takeBack(const State& before, const Register::Saved& image) {
    const State failed = *p_state;
    *p_state = before;
    p_register->restore(image);
    State& s = *p_state;
    for (int ch = _CH1; ch <= _REFERENCE; ++ch) {
        if (failed.d_channel[ch].channelOnOff == s.d_channel[ch].channelOnOff) continue;
        if (s.d_channel[ch].channelOnOff)
            p_bufferDisplayData->create(ch, s.d_displayWidth, s.d_displayHeight);
        else
            p_bufferDisplayData->release(ch);
    }
    resizeRawRecords();
    if (failed.d_bufferSizeHardware != s.d_bufferSizeHardware)
        p_hardware->resize(static_cast<unsigned>(s.d_bufferSizeHardware));
    if (failed.d_acquisitionMode != s.d_acquisitionMode || failed.d_ETSOnOff != s.d_ETSOnOff) recreateAcquisition();
    for (int ch = _CH1; ch <= _REFERENCE; ++ch) p_transformRawDisplay->buildTable(ch);
    rebuildCalibrationTables();
    p_transformRawDisplay->initDecayTable();
    p_transformRawDisplay->updateETSWindow();
    updateReadLength();
    emptyRecords();
}

bool Control::sendImage() {
    const State& s = *p_state;
    Hardware& hw = *p_hardware;
    if (!hw.setRelays(p_register->getRelayByte(), kTimeOut)) return false;
    const int timeBase = timeBaseParameter(s.d_timeDiv);
    if (!s.isRoll() && hw.heldTimeBaseByte() != timeBase &&
        !hw.writeByte(static_cast<unsigned char>(timeBase), kTimeOut))
        return false;
    // The DACs follow the gain and the calibration of the channel's path, which also change with
    // the other channel and the time base: each is derived here and sent when it differs.
    for (int ch : {int(_CH1), int(_CH2)}) {
        const int dac = offsetDac(ch, s.d_channel[ch].voltageOffset);
        if (hw.heldDac(ch - _CH1) == dac) continue;
        p_register->setOffsetDac(ch, dac & 0xFF, (dac >> 8) & 0x0F);
        if (!hw.writeDacBlock(p_register->getDacBlock(), kTimeOut)) return false;
    }
    const int level = triggerLevelDac(s.d_triggerLevel);
    if (hw.heldDac(2 + s.d_triggerSource - _CH1) != level) {
        p_register->setTriggerLevelDac(s.d_triggerSource, level & 0xFF, (level >> 8) & 0x0F);
        if (!hw.writeDacBlock(p_register->getDacBlock(), kTimeOut)) return false;
    }
    unsigned char* block = p_register->getWriteBlock();
    block[hw.d_writeLength - 1] = 1; // the go strobe, as every block is sent
    if (hw.holdsBlock(block)) return true;
    if (!hw.writeRegisters(block, kTimeOut)) return false;
    return s.d_hardwareVersion < _HW3 || hw.writeRegisters2(block, kTimeOut);
}

bool Control::catchUp() {
    d_catchUpFailed = false;
    if (!d_instrumentDiffers.exchange(false)) return true;
    const bool ok = applyState(*p_state) && !d_instrumentDiffers.load();
    if (!ok) {
        d_instrumentDiffers = true;
        d_catchUpFailed = true;
    }
    return ok;
}
