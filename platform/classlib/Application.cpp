#include "Application.h"

#include "AppIcon.h"
#include "MemoryBudget.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Enough for the error box, its window and a repaint of the main window.
constexpr size_t kMemoryReserveBytes = size_t(8) << 20;

// The program's own Qt application. Our handlers let no exception into Qt's code, which cannot
// unwind one; should one still escape an event's delivery, it is reported after the event here,
// not by std::terminate.
class ProgramApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            HandleEventExceptionLater(std::current_exception());
            return false;
        }
    }
};

// The program's file name, as its one-line errors name it.
std::string programName(const char* programPath)
{
    return std::filesystem::path(programPath).filename().string();
}

// Starting takes address space beyond what the process holds before Qt is made: Qt's platform
// plugin, fonts and first paints (about 24 MiB measured with Qt 6.4 on X11; 48 MiB allowed), and a
// stack for each thread Qt may start: the event reader's, the D-Bus connection's, and as many
// image converters as the machine has cores.
uint64_t startupAddressSpaceBytes()
{
    size_t stackBytes = size_t(8) << 20;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stackBytes);
        pthread_attr_destroy(&attributes);
    }
    const uint64_t threads = 2 + static_cast<uint64_t>(std::max(1, QThread::idealThreadCount()));
    return (uint64_t(48) << 20) + threads * stackBytes;
}

// Room under the memory budget for the first work once the window shows, so that a window never
// comes up unable to do it: the program's first fill of 10,000 stored rows takes a few MiB (its
// blocks of items and its position list).
constexpr uint64_t kFirstWorkBytes = uint64_t(16) << 20;

// Whole MiB of bytes, rounded down or up.
unsigned long long mibDown(uint64_t bytes)
{
    return static_cast<unsigned long long>(bytes >> 20);
}
unsigned long long mibUp(uint64_t bytes)
{
    return static_cast<unsigned long long>((bytes + (uint64_t(1) << 20) - 1) >> 20);
}

// A limit of the process's own must leave room to start, for the memory reserve and the first
// work, and what the budget holds back from it. The line that refuses gives what is left rounded
// down and what is needed rounded up, so the two figures never look equal.
void checkMemoryToStart(const char* programPath)
{
    const MemoryFigures figures = ReadMemoryFigures();
    if (figures.addressSpace)
        mallopt(M_ARENA_MAX, 1);
    const uint64_t startBytes = startupAddressSpaceBytes() + kMemoryReserveBytes + kFirstWorkBytes;
    const uint64_t heldBackBytes = MemoryReserveBytes(MemoryLimitKind::Process);
    const auto check = [&](const std::optional<MemoryLimit>& limit, const char* what) {
        if (!limit)
            return;
        const uint64_t freeBytes = limit->limitBytes > limit->usedBytes ? limit->limitBytes - limit->usedBytes : 0;
        if (freeBytes >= startBytes + heldBackBytes)
            return;
        const unsigned long long limitMiB = mibDown(limit->limitBytes);
        const unsigned long long freeMiB = std::min(mibDown(freeBytes), limitMiB);
        std::fprintf(stderr,
                     "%s: too little memory to start: %s allows %llu MiB, %llu MiB of it in use, which leaves "
                     "%llu MiB; starting needs %llu MiB: %llu MiB to start and fill the first rows, and %llu MiB "
                     "held back for the error box and repaints\n",
                     programName(programPath).c_str(), what, limitMiB, limitMiB - freeMiB, freeMiB,
                     mibUp(startBytes + heldBackBytes), mibUp(startBytes), mibDown(heldBackBytes));
        std::exit(1);
    };
    check(figures.addressSpace, "the address space limit (ulimit -v)");
    check(figures.dataSegment, "the data segment limit (ulimit -d)");
}

// Qt's messages while it opens the display are held back: where it can open none it ends the
// process with a fatal message and an abort, after warnings that mean little to a user. The
// program prints one line instead, that says so and how to run it without a display, and ends
// with exit code 1. Once the display is open, the messages held back are passed on.
class DisplayOpening {
public:
    explicit DisplayOpening(const char* programPath)
    {
        s_programPath = programPath;
        s_previous = qInstallMessageHandler(&DisplayOpening::message);
    }

    ~DisplayOpening()
    {
        qInstallMessageHandler(s_previous);
        for (const Held& held : s_held) {
            const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
            if (s_previous)
                s_previous(held.type, context, held.text);
            else
                qt_message_output(held.type, context, held.text);
        }
        s_held.clear();
    }

    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

private:
    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };

    static void message(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtFatalMsg) {
            s_held.push_back({type, context.category ? context.category : "", text});
            return;
        }
        std::fprintf(stderr, "%s: no display could be opened (%s); to run it without one: xvfb-run -a %s\n",
                     programName(s_programPath).c_str(), describeDisplay().c_str(), s_programPath);
        std::fflush(stderr);
        // Not exit(): Qt is half made, and what atexit and the static destructors would free
        // is in no state to be freed.
        std::_Exit(1);
    }

    // The variables through which the desktop names the display, as they are.
    static std::string describeDisplay()
    {
        std::string description;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            const char* value = std::getenv(name);
            if (!value && std::strcmp(name, "DISPLAY") != 0)
                continue;
            if (!description.empty())
                description += ", ";
            description += value ? std::string(name) + "=" + value : std::string(name) + " is not set";
        }
        return description;
    }

    static inline const char* s_programPath = "";
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<Held> s_held;
};

} // namespace

// Made before main and never freed: at static destruction Qt's own global objects are already
// gone, and freeing widgets or the Qt application then crashes. What it holds stays reachable
// through this pointer until the process ends; Run frees the forms before that.
TApplication* Application = new TApplication;

TApplication::TApplication()
    : TComponent(nullptr)
{
    SetEventExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication()
{
    SetEventExceptionHandler(nullptr);
    releaseMemoryReserve();
    // Widgets first, then the Qt application they need.
    DestroyComponents();
    m_ownedApplication.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // The process's own command line: the program file, nothing else (the program takes no
    // arguments). Static, as Qt keeps referring to it.
    static char programName[] = "lvbench";
    static char* argv[] = {program_invocation_name ? program_invocation_name : programName, nullptr};
    static int argc = 1;
    Initialize(argc, argv);
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!QApplication::instance()) {
        const char* programPath = argc > 0 && argv[0] ? argv[0] : "lvbench";
        checkMemoryToStart(programPath);
        const DisplayOpening opening(programPath);
        m_ownedApplication = std::make_unique<ProgramApplication>(argc, argv);
    }
    QApplication::setWindowIcon(LoadIcon("MAINICON"));
    PrepareLaterExceptionReports();
    if (!m_memoryReserveRetry) {
        m_memoryReserveRetry = new QTimer(QApplication::instance());
        m_memoryReserveRetry->setSingleShot(true);
        m_memoryReserveRetry->setInterval(1000);
        QObject::connect(m_memoryReserveRetry, &QTimer::destroyed, [this] { m_memoryReserveRetry = nullptr; });
        QObject::connect(m_memoryReserveRetry, &QTimer::timeout, [this] { takeMemoryReserveBack(); });
    }
    takeMemoryReserveBack();
}

void TApplication::releaseMemoryReserve()
{
    std::free(m_memoryReserve);
    m_memoryReserve = nullptr;
}

void TApplication::takeMemoryReserveBack()
{
    if (m_memoryReserve)
        return;
    // malloc rather than new: it is raw memory, and written through so that it is really held
    // (Linux hands out untouched pages only when they are first written).
    m_memoryReserve = std::malloc(kMemoryReserveBytes);
    if (m_memoryReserve)
        std::memset(m_memoryReserve, 0, kMemoryReserveBytes);
    else if (m_memoryReserveRetry)
        m_memoryReserveRetry->start();
}

void TApplication::prepareFormCreation()
{
    if (!QApplication::instance())
        Initialize();
}

void TApplication::formCreated(TForm* form)
{
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::Run()
{
    if (!m_mainForm || m_terminated)
        return;
    // The loop ends when the main form closes, not when the last window does (an error box
    // may be the last one open for a moment).
    QApplication::setQuitOnLastWindowClosed(false);
    m_mainForm->Show();
    m_running = true;
    QApplication::exec();
    m_running = false;
    // The program ends now: the application frees its forms, and they their controls, while
    // everything they need still exists; then the Qt application it made.
    DestroyComponents();
    m_mainForm = nullptr;
    m_ownedApplication.reset();
}

void TApplication::Terminate()
{
    m_terminated = true;
    // QCoreApplication::exit ends every running event loop of the thread; outside Run (tests
    // that drive forms with their own loops) there is none of ours to end.
    if (m_running)
        QCoreApplication::exit(0);
}

void TApplication::formClosed(TForm* form)
{
    if (form == m_mainForm)
        Terminate();
}

void TApplication::formDestroyed(TForm* form)
{
    if (form == m_mainForm)
        m_mainForm = nullptr;
}

AnsiString TApplication::ExeName() const
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString() : path.string();
}

AnsiString TApplication::Title() const
{
    return std::filesystem::path(ExeName()).filename().string();
}

void TApplication::ShowException(const Exception& E)
{
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), E.Message().c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()), QString::fromStdString(E.Message()),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TApplication::HandleException(std::exception_ptr error)
{
    // Taken back however the report ends.
    struct ReserveBack {
        TApplication* application;
        ~ReserveBack() { application->takeMemoryReserveBack(); }
    } reserveBack{this};
    const auto report = [this](const Exception& E) {
        if (OnException)
            OnException(this, E);
        else
            ShowException(E);
    };
    try {
        std::rethrow_exception(error);
    } catch (const Exception& E) {
        report(E);
    } catch (const std::bad_alloc&) {
        releaseMemoryReserve();
        report(EOutOfMemory());
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception(""));
    }
}
