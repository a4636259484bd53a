#pragma once
// The start-up's timing lines, off unless asked for (QT_LOGGING_RULES="velmora2.startup.info=true"):
// the kernel's start, the first record drawn and the first frame painted, which
// scripts/measure-demo.sh takes apart into the instrument's share and the program's.

#include <QLoggingCategory>

#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Whole milliseconds from `since` to now.
inline long long millisecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}
