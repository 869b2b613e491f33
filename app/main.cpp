#include "app/MainApp.h"
#include "app/startup/processHeap.h"

wxIMPLEMENT_APP_NO_MAIN(MainApp);

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    return wxEntry(argc, argv);
}
