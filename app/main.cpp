#include "Application.h"
#include "mainUnit.h"

// The program reads no command line: Initialize hands Qt the program's name only, so that no
// argument (Qt's own -platform, -style, -reverse, ...) changes what it does.
int main()
{
    try {
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        // Anything outside the Exception family is reported as one with the empty message.
        Application->ShowException(Exception(""));
    }
    return 0;
}
