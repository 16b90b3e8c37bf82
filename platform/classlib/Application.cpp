#include "Application.h"

#include "AppIcon.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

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
    if (!QApplication::instance())
        m_ownedApplication = std::make_unique<ProgramApplication>(argc, argv);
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
    if (!m_title.empty())
        return m_title;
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
