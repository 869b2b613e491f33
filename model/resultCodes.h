#pragma once

// The result codes that operations return and that showError turns into a
// message. 0 is success; 0x1001 to 0x100B are errors (0x100A, a cancel by the
// user, is never reported); 0x1FFF means not found, or a stopped job.

constexpr int RESULT_OK = 0;
constexpr int RESULT_INCOMPATIBLE_COMPONENT = 0x1001;
constexpr int RESULT_NO_MEMORY = 0x1002;
constexpr int RESULT_INVALID_DATA = 0x1003;
constexpr int RESULT_UNKNOWN_FORMAT = 0x1004;
constexpr int RESULT_CREATE_FAILED = 0x1005;
constexpr int RESULT_WRITE_FAILED = 0x1006;
constexpr int RESULT_RESOURCE_FAILED = 0x1007;
constexpr int RESULT_LOAD_FAILED = 0x1008;
constexpr int RESULT_READ_FAILED = 0x1009;
constexpr int RESULT_CANCELLED = 0x100A;
constexpr int RESULT_UNSUPPORTED_VARIANT = 0x100B;
constexpr int RESULT_NOT_FOUND = 0x1FFF;
