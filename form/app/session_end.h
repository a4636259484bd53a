#pragma once
// The end of a session: SIGTERM (the desktop session ends, a shutdown, a service stopped),
// SIGHUP (its terminal gone) and SIGINT (Ctrl+C) end the program as Quit does, without asking:
// the worker stopped, every settings file written, status 0. The signal handler only writes
// into a pipe; the GUI thread reads it and ends the session there. A second signal of the same
// kind ends the program at once, as the system would. GUI thread only.

#include <functional>
#include <memory>

// Catches the three signals while it exists; one, made after the application object.
class SessionEndSignals {
public:
    SessionEndSignals();
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> p_watch;
};

// The session ends: the message boxes showing are closed and later messages go to stderr
// (endMessageBoxes); the handler ends the program, now or, set later, at once.
void requestSessionEnd();
bool sessionEndRequested();
// What ends the program (the running main window's endSession); empty: none yet.
void setSessionEndHandler(std::function<void()> end);
