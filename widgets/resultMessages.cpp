/*
 * Turns a numeric result code into what the user reads. A switch picks an English sentence,
 * translate converts it, and a second test on the same code decides whether the caller's name goes
 * in front. The steps keep no state, so the message can be built without opening a box.
 */
#include "widgets/resultMessages.h"

#include "model/resultCodes.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/msgdlg.h>

wxString resultCodeText(int code)
{
    switch (code) {
    case RESULT_OK:
        return wxString();
    case RESULT_INCOMPATIBLE_COMPONENT:
        return "Incompatible program component found, installation seems to be corrupt!";
    case RESULT_NO_MEMORY:
        return "Not enough memory for operation!";
    case RESULT_INVALID_DATA:
        return "Invalid or corrupt data, operation can't be executed with this geometry!";
    case RESULT_UNKNOWN_FORMAT:
        return "Could not recognize file format, loading failed!";
    case RESULT_CREATE_FAILED:
        return "Could not create file, saving of data failed!";
    case RESULT_WRITE_FAILED:
        return "Could not write data into file, complete saving of data failed!";
    case RESULT_RESOURCE_FAILED:
        return "An external resource that is necessary for this operation could not be initialized!";
    case RESULT_LOAD_FAILED:
        return "Could not load required file, operation failed!";
    case RESULT_READ_FAILED:
        return "Could not read from file completely, loading of data failed!";
    case RESULT_UNSUPPORTED_VARIANT:
        return "Unsupported variant of file format, loading canceled!";
    default:
        return "An undefined error occurred, operation could not be finished!";
    }
}

bool resultCodeNamesFile(int code)
{
    // RESULT_LOAD_FAILED is not listed although its text speaks of a file, so a name passed with
    // it does not appear.
    return code == RESULT_UNKNOWN_FORMAT || code == RESULT_CREATE_FAILED || code == RESULT_WRITE_FAILED ||
           code == RESULT_READ_FAILED || code == RESULT_UNSUPPORTED_VARIANT;
}

wxString resultMessage(int code, const wxString &name)
{
    // Returning here keeps the empty success text from reaching translate.
    if (code == RESULT_OK)
        return wxString();
    const wxString text = translate(resultCodeText(code));
    // With the name "a.dare", RESULT_WRITE_FAILED gives "a.dare:", a line break and the text,
    // while RESULT_NO_MEMORY gives the text alone. An empty name still leaves the colon.
    return resultCodeNamesFile(code) ? name + ":\n" + text : text;
}

void showError(int code, wxString name)
{
    // Success shows nothing. Every other code, a cancel passed here too,
    // has its text: callers that can meet a cancel leave it unreported.
    if (code == RESULT_OK)
        return;
    wxMessageBox(resultMessage(code, name), translate("Error"), wxOK | wxICON_ERROR, nullptr);
}
