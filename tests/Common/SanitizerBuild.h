#pragma once

// Whether this build runs under a sanitizer (KORVANE_SANITIZE address or thread): such builds
// assert no bound on processor time, wall time or memory, since the sanitizer's own bookkeeping
// takes its share of all three.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVANE_TEST_SANITIZED 1
#endif
#endif

namespace korvane::test
{

#if defined(KORVANE_TEST_SANITIZED)
inline constexpr bool c_sanitizerBuild = true;
#else
inline constexpr bool c_sanitizerBuild = false;
#endif

}
