#pragma once

// The edition's own part of the project file: the form type and the
// annotation, and the codecs of the project record chunk and of the pen
// chunks. vadoProject owns everything else: the container, the order of the
// chunks, the element chunks, the bounded reading and the atomic save.
//
// Each edition compiles one implementation of this interface: the laser
// edition's (form "QUOR", a 608-byte PROJ, 360-byte LPEN chunks) in
// model/projectForm.cpp, the tool edition's (form "DARE", a 924-byte PROJ,
// 328-byte TPEN chunks) in edition/projectForm.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

class projectData;
struct penData;
struct projectRecord;

namespace projectForm {

// The form type that follows "FORM" and its length.
const char *formType();
// The text of the annotation chunk of a file written from the project,
// UTF-8, without a terminator.
std::string annotation(const projectData &project);
// The message (untranslated) for a file of another form type.
const char *wrongFormMessage();

// The id of a pen chunk; its payload is sizeof(penData) bytes.
const char *penChunkId();
// The pen flags that a pen loses when a file's pens are merged into a list.
uint32_t flagsClearedOnMerge();

// The PROJECT_RECORD_SIZE bytes of the project chunk, big-endian, with the
// record version the writer stores.
void encodeProjectRecord(const projectRecord &record, uint8_t *out);
// Takes over every field that the first `size` bytes of a project chunk
// hold completely; the others keep their values. False when a value had to
// be brought into the range the settings allow (the load says so).
bool decodeProjectRecord(const uint8_t *in, size_t size, projectRecord &record);

// The sizeof(penData) bytes of a pen chunk, big-endian.
void encodePen(const penData &pen, uint8_t *out);
// A pen chunk's payload, zero-padded to sizeof(penData) bytes, into the pen.
// False when a value had to be brought into the range the pen settings
// allow (the load says so).
bool decodePen(const uint8_t *in, penData &pen);
// Brings the pen's values into the range the pen settings allow, as a read
// pen is; false when one was changed. A pen made from an imported file goes
// through it, so that the project saved with it reopens without a warning.
bool bringPenIntoRange(penData &pen);

} // namespace projectForm
