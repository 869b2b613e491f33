#pragma once

// Colours as the project record and the pens keep them, 0x00BBGGRR, and
// as the toolkit shows them.

#include <wx/colour.h>

#include <cstdint>

inline wxColour colourFromRecord(uint32_t value)
{
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline uint32_t colourToRecord(const wxColour &colour)
{
    return uint32_t(colour.Red()) | uint32_t(colour.Green()) << 8 | uint32_t(colour.Blue()) << 16;
}
