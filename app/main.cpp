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
        // Anything else has no message to show: it is reported as an empty one.
        try {
            throw Exception("");
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
    }
    return 0;
}
