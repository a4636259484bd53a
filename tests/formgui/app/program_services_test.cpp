// The small services of the program: the kernel's messages on the GUI thread, the file
// dialogs' filters, the desktop opener and the screen-saver inhibition of the main window.
#include "main_window_fixture.h"

#include "desktop_opener.h"
#include "file_dialog.h"
#include "gui_notifier.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

TEST(GuiNotifier, RepeatedTextWaitingToBeShownIsQueuedOnce) {
    std::vector<std::string> shown;
    setMessageBoxHandler([&](const MessageRequest& r) {
        shown.push_back(r.text);
        return MessageResult::Ok;
    });
    auto now = GuiNotifier::TimePoint{};
    auto notifier = std::make_shared<GuiNotifier>(QCoreApplication::instance(), [&] { return now; });
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) notifier->notify("USB : read failed");
        notifier->notify("Trigger time-out");
    });
    worker.join();
    EXPECT_TRUE(shown.empty()); // nothing is shown on the calling thread
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, (std::vector<std::string>{"USB : read failed\nTrigger time-out"})); // one box

    now += GuiNotifier::QUIET - std::chrono::milliseconds(1);
    notifier->notify("USB : read failed"); // just closed: folded
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1u);
    now += std::chrono::milliseconds(1);
    notifier->notify("USB : read failed"); // quiet for long enough: shown again
    notifier.reset();                      // a queued message outlives its notifier
    QCoreApplication::processEvents();
    setMessageBoxHandler({});
    EXPECT_EQ(shown.size(), 2u);
}

// A flaky cable fails a transfer every few cycles: each failure tells the same texts while
// the first box is still open (its modal loop runs the queued ones).
TEST(GuiNotifier, BurstOfOneTextWhileItsBoxShowsOpensNoOtherBox) {
    std::vector<std::string> shown;
    std::shared_ptr<GuiNotifier> notifier;
    setMessageBoxHandler([&](const MessageRequest& r) {
        shown.push_back(r.text);
        if (shown.size() == 1) {
            std::thread worker([&] {
                for (int i = 0; i < 20; ++i) {
                    notifier->notify("Error : Can't read data from buffer");
                    notifier->notify("Operation not completed");
                }
            });
            worker.join();
            QCoreApplication::processEvents();
        }
        return MessageResult::Ok;
    });
    notifier = std::make_shared<GuiNotifier>(QCoreApplication::instance());
    notifier->notify("Error : Can't read data from buffer");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    setMessageBoxHandler({});
    EXPECT_EQ(shown, (std::vector<std::string>{"Error : Can't read data from buffer", "Operation not completed"}));
    EXPECT_EQ(notifier->folded(), 39);
}

TEST(FileDialogFilter, PairsBecomeDesktopFilters) {
    struct Case {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"INI files (*.ini)|*.ini", "INI files (*.ini)"},
        {"Reference files (*.ref)|*.REF", "Reference files (*.ref *.REF)"},
        {"DAT files (*.dat)|*.DAT|All files (*.*)|*.*", "DAT files (*.dat *.DAT);;All files (*.*)"},
        {"Pictures|*.bmp;*.jpg", "Pictures (*.bmp *.jpg)"},
    };
    for (const Case& c : cases) EXPECT_EQ(qtFileFilter(c.filter), c.qt) << c.filter;
}

TEST(FileDialogFilter, HandlerAnswersInsteadOfTheDialog) {
    std::vector<FileDialogRequest> asked;
    setFileDialogHandler([&](const FileDialogRequest& r) -> std::optional<std::string> {
        asked.push_back(r);
        if (r.kind == FileDialogKind::Open) return std::nullopt;
        return std::string("/tmp/x.ref");
    });
    EXPECT_EQ(runOpenDialog("INI files (*.ini)|*.ini", "ini"), std::nullopt);
    EXPECT_EQ(runSaveDialog("Reference files (*.ref)|*.REF", "ref"), std::optional<std::string>("/tmp/x.ref"));
    setFileDialogHandler({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, FileDialogKind::Save);
    EXPECT_EQ(asked[1].defaultExtension, "ref");
}

// An opener that waits for the application it started (xdg-open on some desktops) still runs
// at Quit: the program ends normally, the opener runs on, and nothing is told of it.
TEST(DesktopOpener, AnOpenerStillRunningAtTheEndIsLeftToRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    // The death test's child runs this again: it keeps its parent's file.
    ::setenv("VELMORA2_TEST_OPENER_PID", dir.file("opener.pid").c_str(), 0);
    const std::string pidFile = std::getenv("VELMORA2_TEST_OPENER_PID");
    EXPECT_EXIT(
        {
            setDesktopOpener({"/bin/sh", "-c",
                              "echo $$ > " + pidFile + ".part && mv " + pidFile + ".part " + pidFile +
                                  " && exec sleep 30 >/dev/null 2>&1",
                              "sh"});
            openWithDesktop(pidFile + ".xlsx", [] { showMessage("No program could open the file."); });
            for (int i = 0; i < 2000 && !std::filesystem::exists(pidFile); ++i) QThread::msleep(5);
            delete QCoreApplication::instance(); // the program's end
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("VELMORA2_TEST_OPENER_PID");
    setDesktopOpener({});
    const std::string pid = TempDir::read(pidFile);
    ASSERT_FALSE(pid.empty());
    const pid_t opener = std::stoi(pid);
    EXPECT_EQ(::kill(opener, 0), 0) << "the opener was ended";
    ::kill(opener, SIGKILL);
}

TEST_F(MainWindowTest, ScreenSaverIsHeldOffWhileTheWindowExists) {
    std::vector<bool> requests;
    screenSaver = [&](bool on) { requests.push_back(on); };
    start();
    EXPECT_EQ(requests, std::vector<bool>{true});
    window.reset();
    EXPECT_EQ(requests, (std::vector<bool>{true, false}));
}

} // namespace
