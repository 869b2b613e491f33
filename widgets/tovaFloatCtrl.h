#pragma once

// The number field: shows a double with a fixed number of decimals, accepts
// only characters that can form a number, reads "1,5" and "1.5" alike
// whatever the process locale, and clamps to a range on request, writing
// the clamped value back. Text that reads as no finite number (including
// "nan", "inf" and overflowing exponents) counts as 0.

#include "widgets/tovaTextCtrl.h"

class tovaFloatCtrl : public tovaTextCtrl {
public:
    tovaFloatCtrl(wxWindow *parent, wxWindowID id, const wxPoint &position, const wxSize &size, long style,
                  double value);

    // Decimals shown by later SetValue calls; 0 or less shows a whole number.
    void SetDigits(int digits);
    int GetDigits() const { return digits; }
    // Replaces the text (emits the text-updated event like wxTextCtrl's).
    void SetValue(double value);
    // The number in the text, not clamped.
    double ParseValue() const;
    // The number clamped to [min, max]; the field is rewritten when the
    // value had to be clamped, the text was empty or read as no finite
    // number.
    double GetValue(double min, double max);

    // The text SetValue shows for a value with that many decimals: fixed
    // notation with '.', or a whole number rounded half away from zero.
    static wxString FormatValue(double value, int digits);
    // What ParseValue reads from a text: the whole text as a number with '.'
    // or ',' as the decimal separator, else the longest leading number, else
    // 0. *valid tells whether the whole text was a finite number, *nonFinite
    // whether it read as infinity or not-a-number (and so as 0).
    static double ParseText(const wxString &text, bool *valid = nullptr, bool *nonFinite = nullptr);

private:
    int digits;
};
