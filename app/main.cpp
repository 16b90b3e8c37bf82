#include "Application.h"
#include "mainUnit.h"

int main(int argc, char** argv)
{
    try {
        Application->Initialize(argc, argv);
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
