// The application object of a benchmark that shows widgets, apart from the renderer's headers.
#include <QApplication>

QCoreApplication* newWidgetApplication(int& argc, char** argv) { return new QApplication(argc, argv); }
