#pragma once

// Result codes as messages for the user.

#include <wx/string.h>

// The English text of a result code (the general text for unknown codes);
// empty for success.
wxString resultCodeText(int code);
// Whether the message names the file or object first.
bool resultCodeNamesFile(int code);
// The translated message showError shows: for the file-related codes the
// name, ":\n" and the text; otherwise the text alone.
wxString resultMessage(int code, const wxString &name);

// One modal message box titled "Error" (translated) for a result code.
// Success shows nothing; a cancel by the user gets the undefined-error text,
// so callers that can receive one do not pass it.
void showError(int code, wxString name);
