#include "message_box.h"

#include "atomic_file.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The window boxes stand over; none before the main window shows.
QPointer<QWidget>& boxWindow() {
    static QPointer<QWidget> window;
    return window;
}

// The boxes showing now, innermost last.
std::vector<QMessageBox*>& openBoxes() {
    static std::vector<QMessageBox*> boxes;
    return boxes;
}

bool& sessionEnded() {
    static bool ended = false;
    return ended;
}

// Room beside the title for the window manager's buttons and borders.
constexpr int TITLE_ALLOWANCE = 120;

// A one-line box is as wide as its text; the window manager would cut its title to "...".
void makeRoomForTitle(QMessageBox& box, const QString& title) {
    QFont font = box.font();
    font.setBold(true);
    const int wanted = QFontMetrics(font).horizontalAdvance(title) + TITLE_ALLOWANCE;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

MessageResult unanswered(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return MessageResult::Ok;
    case MessageButtons::YesNo: return MessageResult::No;
    default: return MessageResult::Cancel;
    }
}

} // namespace

void setMessageBoxWindow(QWidget* window) { boxWindow() = window; }

void endMessageBoxes(bool end) {
    sessionEnded() = end;
    if (!end) return;
    for (QMessageBox* box : std::vector<QMessageBox*>(openBoxes())) box->reject();
}

void setMessageBoxHandler(MessageBoxHandler h) { handler() = std::move(h); }

MessageResult showMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                          MessageIcon icon) {
    MessageRequest request{text, caption, buttons, icon};
    if (handler()) return handler()(request);

    QMessageBox::StandardButtons qb = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok: qb = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: qb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: qb = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    const QString title = caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
    if (sessionEnded()) {
        // The session ends: no one is there to answer, and a box would hold up the end.
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), text.c_str());
        return unanswered(buttons);
    }
    // No parent: a parent closed or deleted while the box is due would take the box with it,
    // unshown or unanswered (the splash, a window made for one job). It stands over the main
    // window, which outlives every box.
    QMessageBox box(qtIcon(icon), title, QString::fromStdString(text), qb);
    // First: it sets the box's window flags anew.
    box.setWindowModality(Qt::ApplicationModal);
    // Under one of our stay-on-top windows (the calibration dialogs, full screen) the box
    // could be neither read nor answered.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    makeRoomForTitle(box, title);
    if (const QWidget* over = boxWindow(); over && over->isVisible() && over->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(over->windowHandle());
    }
    bool finished = false;
    QObject::connect(&box, &QDialog::finished, &box, [&finished] { finished = true; });
    openBoxes().push_back(&box);
    box.show();
    // Not exec: the application's exit, asked for while the box is due, would end its loop
    // at once and the box would return unanswered.
    while (!finished) {
        if (!box.isVisible()) box.show();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::erase(openBoxes(), &box);
    switch (box.result()) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    default: return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Cancel;
    }
}

bool writeFileOrTell(const std::string& path, std::string_view content) {
    std::string why;
    if (atomicWriteFile(path, content, &why)) return true;
    showMessage("File open error: " + why);
    return false;
}
