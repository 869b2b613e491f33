/*
 * Reports whether an element type number is one of the group types.
 */
#include "vado.h"

extern "C" int vado_util_entity_is_group_type(int type)
{
    return type == 4 || type == 8 || type == 9 || type == 10 || type == 11;
}
