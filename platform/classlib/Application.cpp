#include "Application.h"

#include "AppIcon.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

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
        m_ownedApplication = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(LoadIcon("MAINICON"));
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
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception(""));
    }
}
