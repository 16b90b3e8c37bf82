#pragma once

#include "Controls.h"
#include "Exception.h"
#include "FormLoader.h"
#include "Forms.h"

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QApplication;
class QTimer;

// The application object: the Qt application, the forms it owns, the message loop and the
// handler that every exception from an event handler reaches.
//
// The program's entry point reads:
//
//     Application->Initialize();
//     Application->CreateForm(frmMain);
//     Application->Run();
//
// and shows an exception that escapes those steps with Application->ShowException.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Makes the Qt application and sets the program's icon. Initialize() hands Qt the program's
    // name and nothing else, so that no argument reaches Qt's option parsing (the environment
    // through which the desktop names the display, scale, style and theme still does);
    // Initialize(argc, argv) hands it argc and argv, which must outlive it. Where no display can be
    // opened, it prints one line that says so and how to run without one, and ends the process
    // with exit code 1. Where a Qt application exists already (a test harness made it), that one
    // is used as it is.
    void Initialize();
    void Initialize(int& argc, char** argv);

    // Creates a form of class T owned by the application, built from the description that
    // FormClassOf<T>() gives (see FormLoader.h), and stores it in reference. The first form
    // created becomes the main form. T needs a constructor T(TComponent* owner).
    //
    // The reference is set as soon as the object exists, before its description is loaded, so
    // that code reached during loading (a form's constructor, a setter) already finds the form
    // through it. If loading fails, the form is freed, the reference set back to nullptr, and the
    // exception passed on.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main form and runs the message loop until the main form closes (or Terminate),
    // then frees the forms and the Qt application Initialize made: the program ends after Run.
    // Without a main form it returns at once.
    void Run();
    // Ends the message loop as soon as control returns to it.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    TForm* MainForm() const { return m_mainForm; }

    // The full path of the program file, and the title of the error boxes: the program file's name.
    AnsiString ExeName() const;
    AnsiString Title() const;

    // The standard error box: modal, with the critical icon and an OK button, titled with Title,
    // showing the exception's message (on standard error while there is no Qt application).
    void ShowException(const Exception& E);

    // The message loop's exception handler: every exception from an event handler arrives here
    // (through Dispatch). It calls OnException when set, else ShowException. std::bad_alloc is
    // handled as EOutOfMemory, after the memory reserve is let go of so that the box can still be
    // built; any other exception outside the Exception family as an Exception with its what() text;
    // anything else as one with the empty message.
    void HandleException(std::exception_ptr error);

    // A few megabytes held from Initialize on and let go of when memory runs out (std::bad_alloc
    // reaches HandleException); taken back after the error is reported, or, while memory is still
    // short, by a retry every second.
    bool HoldsMemoryReserve() const { return m_memoryReserve != nullptr; }

    std::function<void(TObject* Sender, const Exception& E)> OnException;

private:
    friend class TForm;
    void formClosed(TForm* form);
    void formDestroyed(TForm* form);
    // Initializes on demand; a form needs the Qt application to exist.
    void prepareFormCreation();
    void formCreated(TForm* form);
    void releaseMemoryReserve();
    void takeMemoryReserveBack();

    std::unique_ptr<QApplication> m_ownedApplication;
    void* m_memoryReserve = nullptr;
    QTimer* m_memoryReserveRetry = nullptr; // a child of the Qt application
    TForm* m_mainForm = nullptr;
    bool m_running = false;
    bool m_terminated = false;
};

// The one application object, made before main; it lives as long as the process.
extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference)
{
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    prepareFormCreation();
    T* form = new T(this);
    reference = form;
    try {
        LoadForm(*form, FormClassOf<T>());
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    formCreated(form);
}
