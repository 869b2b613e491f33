/*
 * A minimal element plug-in in C, compiled in several variants for the
 * loader tests: each variant leaves out an entry point or fills the
 * descriptor in a way the host must refuse. Built into a test-only folder,
 * never into the staged plug-in folders.
 */
#include "pluginInterface.h"

#include <stddef.h>

/* The capability word of the last vado_get_ui_parameters. */
int broken_capabilities = -1;

#if defined(BROKEN_TAKE_HOST_CALLS) || defined(BROKEN_REFUSE_HOST_CALLS)
/* The host calls received, and whether vado_get_ui_parameters had run
 * before them. */
const vadoHostCalls *broken_host_calls = NULL;
int broken_host_calls_after_load = 0;

int vado_set_host_calls(const vadoHostCalls *calls)
{
    broken_host_calls = calls;
    broken_host_calls_after_load = broken_capabilities != -1;
#ifdef BROKEN_REFUSE_HOST_CALLS
    return 0x1001;
#else
    return 0;
#endif
}
#endif

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    broken_capabilities = (int)capabilities;
#ifdef BROKEN_NO_GEOMETRY
    descriptor->flags |= DESCRIPTOR_FLAG_NO_GEOMETRY;
#endif
#ifdef BROKEN_LASER_ONLY
    descriptor->flags |= DESCRIPTOR_FLAG_LASER_ONLY;
#endif
#ifdef BROKEN_BAD_VERSION
    descriptor->version = 2;
#endif
#ifdef BROKEN_SWAP_NAME
    static char notAString[64];
    descriptor->name = (wxString *)notAString;
#endif
#ifdef BROKEN_REFUSE
    return 1;
#else
    return 0;
#endif
}

int vado_create_instance(entityBase *element)
{
    return element ? 0 : 0x1003;
}
void vado_delete_instance(entityBase *element)
{
    (void)element;
}

#ifndef BROKEN_NO_SELECT
void vado_select(entityBase *element, uint32_t capabilities, int reason)
{
    (void)element;
    (void)capabilities;
    (void)reason;
}
#endif

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    (void)element;
    *length = 0;
    return NULL;
}

#ifndef BROKEN_NO_DATA
int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFile)
{
    (void)element;
    (void)length;
    (void)data;
    (void)fromFile;
    return 0;
}
#ifdef BROKEN_BOTH_DATA
int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data)
{
    (void)element;
    (void)length;
    (void)data;
    return 0;
}
#endif
#endif
