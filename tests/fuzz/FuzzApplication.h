#pragma once

#include <QApplication>
#include <QByteArray>

// Makes the one QApplication of a fuzz target, on Qt's offscreen platform; for its
// LLVMFuzzerInitialize. It lives until the process ends, reachable through the pointer, as every
// input needs it, and so do the arguments it was given.
inline void startFuzzApplication(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {qstrdup(name), nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}
