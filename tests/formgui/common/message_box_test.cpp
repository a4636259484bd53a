// The program's message boxes on the screen: each is shown and waits for its answer, whatever
// happens to the windows around it while it is due.
#include "message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>

namespace {

// The main directory on a read-only mount, told at start: the splash is closing, the main
// window not yet there, the program may be asked to end.
TEST(MessageBox, ABoxDueWhileItsWindowGoesIsShownAndAnswered) {
    const std::string text =
        "The main directory /media/ro/velmora2 cannot be used: Read-only file system. Settings will not be saved.";
    const struct {
        const char* what;
        std::function<void(QWidget*& window)> meanwhile;
    } cases[] = {
        {"the window it would stand over is deleted",
         [](QWidget*& window) {
             delete window;
             window = nullptr;
         }},
        {"the window it would stand over is closed", [](QWidget*& window) { window->close(); }},
        {"the program's end is asked for", [](QWidget*&) { QCoreApplication::exit(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* window = new QWidget(nullptr, Qt::SplashScreen);
        window->show();
        QApplication::setActiveWindow(window);
        std::string shown;
        MessageResult result = MessageResult::Cancel;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { c.meanwhile(window); });
            QTimer::singleShot(50, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                shown = box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            });
            result = showMessage(text, "", MessageButtons::OkCancel);
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_EQ(shown, text);
        EXPECT_EQ(result, MessageResult::Ok);
        delete window;
    }
}

// The window manager writes the title beside its buttons: a one-word box is wide enough for it.
TEST(MessageBox, ASmallBoxIsWideEnoughForItsTitle) {
    const QString title = QStringLiteral("Velmora2 - Zero-offset calibration");
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QFont bold = box->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title);
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    showMessage("Done", title.toStdString());
    ASSERT_GT(needed, 0);
    // Its buttons (close, perhaps minimise and maximise) beside it.
    EXPECT_GE(width, needed + 3 * 24);
}

} // namespace
