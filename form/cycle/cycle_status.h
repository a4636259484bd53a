#pragma once
// The caption of the status panel after each cycle, and the count of consecutive running
// cycles whose capture timed out waiting for a trigger. A time-out changes the text only
// from the 20th consecutive one on, so a slow trigger does not make the caption flicker. An
// instrument that stops answering is no trigger matter: "Time-out" shows at once; one whose
// captures keep being dropped for differing status copies shows "Status error", one that has
// left the bus "Unplugged".

#include <chrono>
#include <string>

class CycleStatus {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int TIMEOUTS_BEFORE_CHANGE = 20;
    // A text of its own ("Reconnected") stays this long against the trigger's texts, as
    // "Unplugged" stays while the instrument is away: long enough to be read.
    static constexpr std::chrono::seconds HOLD{2};

    struct Inputs {
        int runState = 0;                // _SINGLE, _RUN, _STOP as read at the start of the cycle
        bool timedOut = false;           // triggerTimeoutFlag after the capture
        bool triggered = false;          // controlGetTriggeredFlag()
        int triggerMode = 0;             // _AUTO or _NORMAL
        bool roll = false;               // controlIsRoll()
        bool deviceTimedOut = false;     // this cycle's capture failed: the instrument stopped answering
        bool statusCopiesDiffer = false; // captures keep being dropped for differing status copies
        bool instrumentGone = false;     // the instrument has left the bus
    };

    // Applies one cycle at `now`. Returns true when the text changed; text() then holds the
    // new one. While a forced text is held, only a fault or a run state other than running
    // replaces it.
    bool update(const Inputs& in, TimePoint now = std::chrono::steady_clock::now());
    // A text of its own ("Reconnected"), held for HOLD from `now`; true when it changed.
    bool force(const char* text, TimePoint now = std::chrono::steady_clock::now());

    // "" until the first cycle sets it.
    const std::string& text() const { return d_text; }
    int waitCount() const { return d_waitCount; }

private:
    bool set(const char* text);

    std::string d_text;
    int d_waitCount = 0;
    TimePoint d_heldUntil{};
};
