// A layer: made as soon as an entity names it, with colour 7 and flags 0
// (the TABLES section is kept as raw records, its layer entries unread).
#ifndef DXFR_LAYER_H
#define DXFR_LAYER_H

#include <cstdint>

class dxfrLayer {
public:
    dxfrLayer(const char *name, int32_t number, int16_t colour, int16_t flags)
        : name(name), number(number), colour(colour), flags(flags)
    {}

    const char *name; // owned by the model's layer table
    int32_t number; // 1 for the first layer a model makes; 0 for the default layer
    int16_t colour;
    int16_t flags;
};

#endif
