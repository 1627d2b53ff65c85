#pragma once

namespace korvane::test {

// Whether the tests run under a sanitizer, whose own memory grows with every allocation and does
// not fit under the memory limits that some tests set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace korvane::test
