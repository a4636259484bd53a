#include "desktop_opener.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string>& opener() {
    static std::vector<std::string> command;
    return command;
}

constexpr std::chrono::milliseconds POLL_INTERVAL{250};

// Watches one started opener until it ends (pid -1: one that could not start). It never ends
// the opener: destroyed with the application (Quit), it leaves the opener running, and tells
// nothing.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, std::function<void()> failed)
        : QObject(QCoreApplication::instance()), d_pid(pid), d_failed(std::move(failed)) {
        setObjectName(QStringLiteral("desktopOpener"));
        // The program is ending: what the opener does from now on is no longer told.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            d_failed = nullptr;
            deleteLater();
        });
        if (pid < 0) {
            // Told from the event loop, as a failure of a started opener is.
            QTimer::singleShot(0, this, [this] { report(false); });
            return;
        }
        d_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (d_pidfd >= 0) {
            auto* notifier = new QSocketNotifier(d_pidfd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { poll(); });
        } else {
            // A kernel without pidfd: asked now and then.
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { poll(); });
            timer->start(POLL_INTERVAL);
        }
    }
    ~OpenerWatch() override {
        if (d_pidfd >= 0) ::close(d_pidfd);
    }

private:
    void poll() {
        int status = 0;
        const pid_t ended = ::waitpid(d_pid, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR)) return;
        report(ended == d_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    void report(bool ok) {
        const std::function<void()> failed = ok ? nullptr : std::move(d_failed);
        d_failed = nullptr;
        deleteLater();
        if (failed) failed();
    }

    pid_t d_pid;
    int d_pidfd = -1;
    std::function<void()> d_failed;
};

} // namespace

void setDesktopOpener(std::vector<std::string> command) { opener() = std::move(command); }

void openWithDesktop(const std::string& path, std::function<void()> failed) {
    std::vector<std::string> command = opener();
    if (command.empty()) command = {"xdg-open"};
    command.push_back(path);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of this program's (a library's pipe, a lock) stays open in an opener that outlives it.
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the terminal's Ctrl+C or hang-up, meant for this program, does not
    // end the application the user opened; its signals start as the system's.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    new OpenerWatch(started == 0 ? pid : -1, std::move(failed));
}
