#include "app/MainApp.h"

// The toolkit's standard entry: its main creates the one MainApp and runs it.
wxIMPLEMENT_APP(MainApp);
