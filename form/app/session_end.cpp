#include "session_end.h"

#include "message_box.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

int g_pipeWrite = -1; // read by the signal handler

struct SessionEnd {
    bool requested = false;
    std::function<void()> handler;
};

SessionEnd& sessionEnd() {
    static SessionEnd end;
    return end;
}

void onSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds an end that is waiting.
    if (g_pipeWrite >= 0 && ::write(g_pipeWrite, &byte, 1) < 0) errno = saved;
    errno = saved;
}

} // namespace

struct SessionEndSignals::Watch {
    std::array<int, 2> pipe{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
    std::unique_ptr<QSocketNotifier> notifier;
};

SessionEndSignals::SessionEndSignals() : p_watch(std::make_unique<Watch>()) {
    if (::pipe2(p_watch->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_pipeWrite = p_watch->pipe[1];
    p_watch->notifier = std::make_unique<QSocketNotifier>(p_watch->pipe[0], QSocketNotifier::Read);
    QObject::connect(p_watch->notifier.get(), &QSocketNotifier::activated, [fd = p_watch->pipe[0]] {
        unsigned char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        requestSessionEnd();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The second signal finds the system's own handling.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &p_watch->previous[i]);
}

SessionEndSignals::~SessionEndSignals() {
    if (p_watch->pipe[1] < 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &p_watch->previous[i], nullptr);
    g_pipeWrite = -1;
    p_watch->notifier.reset();
    for (int fd : p_watch->pipe) ::close(fd);
    // The end was this watch's (tests make one per run).
    sessionEnd() = {};
    endMessageBoxes(false);
}

void requestSessionEnd() {
    SessionEnd& end = sessionEnd();
    if (end.requested) return;
    end.requested = true;
    endMessageBoxes();
    if (end.handler) end.handler();
}

bool sessionEndRequested() { return sessionEnd().requested; }

void setSessionEndHandler(std::function<void()> end) {
    sessionEnd().handler = std::move(end);
    if (sessionEnd().requested && sessionEnd().handler) sessionEnd().handler();
}
