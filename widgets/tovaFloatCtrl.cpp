#include "widgets/tovaFloatCtrl.h"

#include <wx/valtext.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// strtod in the "C" locale whatever the process locale is.
locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

struct conversion {
    double value = 0.0;
    bool whole = false; // the whole, non-empty text was a finite number
    bool nonFinite = false; // it read as infinity or not-a-number
};

conversion convert(const std::string &text)
{
    conversion result;
    if (text.empty())
        return result;
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, cLocale());
    const bool rangeError = errno == ERANGE;
    if (!std::isfinite(value)) {
        result.nonFinite = true;
        return result;
    }
    result.value = value;
    result.whole = end == begin + text.size() && end != begin && !rangeError;
    return result;
}

} // namespace

tovaFloatCtrl::tovaFloatCtrl(wxWindow *parent, wxWindowID id, const wxPoint &position, const wxSize &size, long style,
                             double value)
    : tovaTextCtrl(parent, id, wxString(), position, size, style), digits(4)
{
    SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    SetValue(value);
}

void tovaFloatCtrl::SetDigits(int newDigits)
{
    digits = newDigits;
}

wxString tovaFloatCtrl::FormatValue(double value, int digits)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[400];
    std::to_chars_result written;
    if (digits > 0) {
        written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits > 30 ? 30 : digits);
    } else {
        // Half away from zero; adding 0.0 turns -0 into 0.
        const double whole = std::round(value) + 0.0;
        written = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    }
    if (written.ec != std::errc())
        return "0";
    // As printf shows it: a negative value that rounds to zero keeps its
    // sign ("-0.0000"); a whole number never does.
    return wxString::FromAscii(buffer, static_cast<size_t>(written.ptr - buffer));
}

double tovaFloatCtrl::ParseText(const wxString &text, bool *valid, bool *nonFinite)
{
    std::string attempt = text.utf8_string();
    conversion result = convert(attempt);
    if (!result.whole) {
        for (char &c : attempt)
            if (c == '.')
                c = ',';
        result = convert(attempt);
    }
    if (!result.whole) {
        for (char &c : attempt)
            if (c == ',')
                c = '.';
        result = convert(attempt);
    }
    if (valid)
        *valid = result.whole;
    if (nonFinite)
        *nonFinite = result.nonFinite;
    return result.value;
}

void tovaFloatCtrl::SetValue(double value)
{
    wxTextCtrl::SetValue(FormatValue(value, digits));
}

double tovaFloatCtrl::ParseValue() const
{
    return ParseText(wxTextCtrl::GetValue());
}

double tovaFloatCtrl::GetValue(double min, double max)
{
    const wxString text = wxTextCtrl::GetValue();
    bool nonFinite = false;
    double value = ParseText(text, nullptr, &nonFinite);
    // An empty text, or one that read as no finite number, is shown as the
    // number it stands for.
    bool rewrite = text.empty() || nonFinite;
    if (value < min) {
        value = min;
        rewrite = true;
    } else if (value > max) {
        value = max;
        rewrite = true;
    }
    if (rewrite)
        SetValue(value);
    return value;
}
