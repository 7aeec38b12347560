/* The few language differences the interface headers need, so that they read the same to a C
   host and to C++ code. */
#pragma once

#ifdef __cplusplus
#define LRM_INTERFACE_ASSERT(condition) static_assert(condition, #condition)
#define LRM_INTERFACE_BEGIN extern "C" {
#define LRM_INTERFACE_END }
#else
#define LRM_INTERFACE_ASSERT(condition) _Static_assert(condition, #condition)
#define LRM_INTERFACE_BEGIN
#define LRM_INTERFACE_END
#endif
