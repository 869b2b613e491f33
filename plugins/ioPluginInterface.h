/*
 * The IO plug-in interface: what a device plug-in in "flowplugins" exports
 * and what the host hands it.
 *
 * An IO plug-in is a shared library that drives one device, a scanner
 * controller card (device kind 1) or a motion controller (device kind 2).
 * It exports the entry points below with C linkage under the prefix tova_;
 * the host resolves them by name. Required are tova_create_instance2,
 * tova_delete_instance and tova_get_config_info_data, and
 * tova_set_io_callback when the capabilities carry IO_CAP_CALLBACK. The host
 * never calls through an entry point a library does not export.
 *
 * Results: 1 is success; anything else is an IO error number (IO_ERR_...),
 * whose text the host shows with the plug-in's name. IO_ERR_PLUGIN_OWN means
 * "ask the plug-in": the host then calls tova_get_error_message.
 *
 * Inputs and outputs are numbered per kind. The host uses:
 *  - binary input 7: every device block (tova_set_bin_value (instance, 7,
 *    block)). The block stays the caller's: the plug-in copies what it keeps
 *    before it returns;
 *  - numeric input 6: the stop request (tova_set_num_value (instance, 6, 0.0));
 *  - digital output 6: the busy state, 1 while the device executes a job or
 *    a move, 0 when it is idle (tova_get_digi_value (instance, 6, &value));
 *  - binary output 7: a block the device passes on to the other devices
 *    (tova_get_bin_value (instance, 7, &block), then
 *    tova_release_bin_data (instance, 7)).
 *
 * The IO callback: a plug-in with IO_CAP_CALLBACK reports a change of its
 * outputs by calling callback (outputs, callbackId) on a thread of its own,
 * with the id the host registered (10 the card, 2 and 3 motion controllers 1
 * and 2). `outputs` has one bit per changed output: IO_OUTPUT_DIGITAL (n) for
 * digital outputs 0 to 23 and IO_OUTPUT_BINARY (n) for binary outputs 0 to 7
 * (so 0x40 is digital output 6 and 0x80000000 binary output 7); several bits
 * may be set at once. Inside the callback the host reads the outputs back
 * through the entry points above. A plug-in calls the callback without
 * holding locks that its entry points take, and after tova_exit returned it
 * calls it no more.
 */
#ifndef QV_IO_PLUGIN_INTERFACE_H
#define QV_IO_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#include "pluginInterface.h"

/* Capability bits (tova_get_capabilities). */
#define IO_CAP_CONFIG_WRITEBACK 0x100u /* takes the dialog's values through tova_set_config_data */
#define IO_CAP_CALLBACK 0x200u /* reports through the IO callback */
#define IO_CAP_HIDDEN 0x80000000u /* never offered or used as a device */
/* What ExternalIOLib keeps before it asked tova_get_capabilities. */
#define IO_CAP_NOT_ASKED 0xFFFFFFFFu

/* Flags of tova_create_instance2. */
enum {
    IO_INSTANCE_DEVICE = 0, /* device setup and the device driver */
    IO_INSTANCE_CONFIG = 2 /* validating a library, the configuration dialog */
};

/* Callback ids the host registers. */
enum { IO_CALLBACK_CARD = 10, IO_CALLBACK_MOTION1 = 2, IO_CALLBACK_MOTION2 = 3 };

/* Inputs and outputs the host uses. */
enum {
    IO_DIGITAL_BUSY = 6, /* digital output 6: busy state */
    IO_NUMERIC_STOP = 6, /* numeric input 6: stop request */
    IO_BINARY_BLOCKS = 7 /* binary input 7: device blocks; binary output 7: pass-on blocks */
};

#define IO_OUTPUT_DIGITAL(n) ((uint32_t)1u << (n)) /* n = 0 .. 23 */
#define IO_OUTPUT_BINARY(n) ((uint32_t)1u << (24 + (n))) /* n = 0 .. 7 */
#define IO_OUTPUT_BINARY_MASK 0xFF000000u
#define IO_OUTPUT_DIGITAL_MASK 0x00FFFFFFu

/* IO error numbers; success is IO_OK. */
enum {
    IO_OK = 1,
    IO_ERR_CONNECTION = 2, /* could not access the required connection */
    IO_ERR_DEVICE = 3, /* could not access the required device */
    IO_ERR_NOT_SUPPORTED = 4, /* requested feature not supported */
    IO_ERR_IO_NOT_SUPPORTED = 6, /* requested input or output not supported */
    IO_ERR_RESOURCES = 7,
    IO_ERR_AUTHENTICATION = 8,
    IO_ERR_CONVERSION = 10,
    IO_ERR_MEMORY = 11,
    IO_ERR_BUSY = 12, /* still in progress, cannot accept new data */
    IO_ERR_RECEIVE = 13,
    IO_ERR_TRANSMIT = 14,
    IO_ERR_PROTOCOL = 15,
    IO_ERR_INVALID_DATA = 16,
    IO_ERR_PLUGIN_OWN = 17, /* the plug-in's own error: tova_get_error_message */
    IO_ERR_FILE_CREATE = 18,
    IO_ERR_FILE_OPEN = 19,
    IO_ERR_FILE_WRITE = 20,
    IO_ERR_FILE_READ = 21
};

/* Size of the buffer the host hands to tova_get_error_message. */
#define IO_ERROR_MESSAGE_SIZE 200

/* The host's IO callback. */
typedef void (*tova_io_callback)(uint32_t outputs, uint32_t callbackId);

/* Entry points, in the order the host resolves them. `instance` is the
 * plug-in's opaque per-device handle. */
typedef const void *(*tova_get_save_data_fn)(void *instance, uint32_t *size); /* plug-in owns the data */
typedef int (*tova_set_loaded_data_fn)(void *instance, uint32_t size, const void *data);
typedef const char *(*tova_get_config_data_fn)(void *instance); /* UTF-8 "tova-config" XML */
typedef int (*tova_set_config_data_fn)(void *instance, const char *name, const char *value);
typedef const char *(*tova_get_name_fn)(void); /* UTF-8 display name */
typedef uint32_t (*tova_get_capabilities_fn)(void); /* IO_CAP_... */
typedef uint32_t (*tova_get_input_flags_fn)(void); /* resolved, not called */
typedef uint32_t (*tova_get_output_flags_fn)(void); /* resolved, not called */
typedef void *(*tova_create_instance_fn)(void); /* resolved, not called */
typedef void *(*tova_create_instance2_fn)(uint32_t flags); /* IO_INSTANCE_...; null on failure */
typedef void (*tova_delete_instance_fn)(void *instance);
typedef int (*tova_init_fn)(void *instance);
typedef void (*tova_exit_fn)(void *instance);
typedef int (*tova_read_pvalue_fn)(void *instance, double parameter, double *value);
typedef int (*tova_set_io_callback_fn)(void *instance, tova_io_callback callback, uint32_t callbackId);
typedef int (*tova_set_digi_value_fn)(void *instance, uint32_t input, uint8_t value);
typedef int (*tova_get_digi_value_fn)(void *instance, uint32_t output, uint8_t *value);
typedef int (*tova_set_num_value_fn)(void *instance, uint32_t input, double value);
typedef int (*tova_get_num_value_fn)(void *instance, uint32_t output, double *value);
typedef int (*tova_set_char_value_fn)(void *instance, uint32_t input, const char *value);
typedef int (*tova_get_char_value_fn)(void *instance, uint32_t output, char *buffer, uint32_t size);
typedef int (*tova_set_bin_value_fn)(void *instance, uint32_t input, const void *block);
typedef int (*tova_get_bin_value_fn)(void *instance, uint32_t output, void **block);
typedef void (*tova_release_bin_data_fn)(void *instance, uint32_t output);
typedef int (*tova_get_config_info_data_fn)(void *instance, deviceConfigInfo *info);
/* Writes the last error as zero-terminated UTF-8 into buffer (size bytes);
 * 1 when there is a message. */
typedef int (*tova_get_error_message_fn)(void *instance, int size, char *buffer);

#ifdef __cplusplus
extern "C" {
#endif
/* Prototypes for the plug-ins' own definitions. */
const void *tova_get_save_data(void *instance, uint32_t *size);
int tova_set_loaded_data(void *instance, uint32_t size, const void *data);
const char *tova_get_config_data(void *instance);
int tova_set_config_data(void *instance, const char *name, const char *value);
const char *tova_get_name(void);
uint32_t tova_get_capabilities(void);
uint32_t tova_get_input_flags(void);
uint32_t tova_get_output_flags(void);
void *tova_create_instance(void);
void *tova_create_instance2(uint32_t flags);
void tova_delete_instance(void *instance);
int tova_init(void *instance);
void tova_exit(void *instance);
int tova_read_pvalue(void *instance, double parameter, double *value);
int tova_set_io_callback(void *instance, tova_io_callback callback, uint32_t callbackId);
int tova_set_digi_value(void *instance, uint32_t input, uint8_t value);
int tova_get_digi_value(void *instance, uint32_t output, uint8_t *value);
int tova_set_num_value(void *instance, uint32_t input, double value);
int tova_get_num_value(void *instance, uint32_t output, double *value);
int tova_set_char_value(void *instance, uint32_t input, const char *value);
int tova_get_char_value(void *instance, uint32_t output, char *buffer, uint32_t size);
int tova_set_bin_value(void *instance, uint32_t input, const void *block);
int tova_get_bin_value(void *instance, uint32_t output, void **block);
void tova_release_bin_data(void *instance, uint32_t output);
int tova_get_config_info_data(void *instance, deviceConfigInfo *info);
int tova_get_error_message(void *instance, int size, char *buffer);
#ifdef __cplusplus
}
#endif

/* ---- device blocks -------------------------------------------------------------
 *
 * Every block is a libtova binary data block: a 32-byte header in host byte
 * order (u32 1, u32 total length including the header, type byte, subtype
 * byte, zeros; image blocks carry width, height and bits per pixel at 16, 20
 * and 24) and a payload whose integers are big-endian. Lengths are in
 * micrometres, speeds in micrometres per second, delays in microseconds.
 */
enum { BLOCK_TYPE_DEVICE = 7, BLOCK_TYPE_IMAGE = 2 };

enum {
    BLOCK_VECTOR = 2, /* 7/2 points and pen values */
    BLOCK_EXECUTE = 3, /* 7/3 run everything queued since the last execute */
    BLOCK_LASER_EXTRAS = 4, /* 7/4 */
    BLOCK_MOTION = 5, /* 7/5 built by element plug-ins for motion controllers */
    BLOCK_OUTPUT_PORT = 6, /* 7/6 one bit of one output port */
    BLOCK_BITMAP_PARAMS = 9, /* 7/9 */
    BLOCK_IMAGE_8BIT = 0x11 /* 2/0x11 */
};

/* Valid bits of a vector block (offset 32). */
enum {
    VECTOR_HAS_Z = 0x4,
    VECTOR_LASER_ON = 0x8,
    VECTOR_POWER = 0x10,
    VECTOR_FREQUENCY = 0x20,
    VECTOR_JUMP_SPEED = 0x40,
    VECTOR_MARK_SPEED = 0x80,
    VECTOR_LASER_OFF_DELAY = 0x100,
    VECTOR_LASER_ON_DELAY = 0x200,
    VECTOR_JUMP_DELAY = 0x400,
    VECTOR_MARK_DELAY = 0x800,
    VECTOR_POLYGON_DELAY = 0x1000
};

/* Vector block layout (offsets from the block start). A run of n points
 * (n <= 65535) is 100 + 12 n bytes. Start byte 1: jump to the first point,
 * then mark through the others; start byte 0: go on from where the previous
 * block ended. */
enum {
    VECTOR_OFFSET_VALID = 32,
    VECTOR_OFFSET_START = 36,
    VECTOR_OFFSET_COUNT = 38,
    VECTOR_OFFSET_PEN = 40, /* nine i32: power .. in-polygon delay */
    VECTOR_OFFSET_POINTS = 88, /* n x (x, y, z) i32 */
    VECTOR_FIXED_PAYLOAD = 68,
    VECTOR_MAX_POINTS = 65535
};

/* Output port ids (deviceConfigInfo.outputPorts, portIds). */
enum {
    PORT_LASER1 = 0x1, /* "Laserport 1 (8 Bit)" */
    PORT_LASER2 = 0x2, /* "Laserport 2 (8 Bit)" */
    PORT_DIGITAL1_8 = 0x2000, /* "Digital 1 (8 Bit)" */
    PORT_DIGITAL2_8 = 0x4000, /* "Digital 2 (8 Bit)" */
    PORT_DIGITAL1_16 = 0x8000, /* "Digital 1 (16 Bit)" */
    PORT_DIGITAL2_16 = 0x10000 /* "Digital 2 (16 Bit)" */
};

/* Motion block fields read by the host (7/5, built by element plug-ins). */
enum {
    MOTION_OFFSET_FLAGS = 33, /* bit 0: the move counts in the time estimate */
    MOTION_OFFSET_POSITIONS = 40, /* 8 x i32 */
    MOTION_OFFSET_SPEEDS = 72, /* 8 x i32 */
    MOTION_BLOCK_SIZE = 104
};

/* Forwarding flags of a motion controller's record (forwardFlags). */
enum {
    FORWARD_TO_CARD = 0x1, /* its binary output 7 goes to the card */
    FORWARD_FROM_CARD = 0x2 /* the card's binary output 7 goes to it */
};

#endif
