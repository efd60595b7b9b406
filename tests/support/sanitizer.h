#pragma once

// LUMARET_UNDER_SANITIZER is defined when the test is built with the address
// or thread sanitizer, which takes the fault signals itself and changes what
// each code path costs.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARET_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMARET_UNDER_SANITIZER 1
#endif
#endif
