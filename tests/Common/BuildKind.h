#pragma once

#include <gtest/gtest.h>

namespace korvane::test
{

/*! Whether sanitizers instrument this build (KORVANE_SANITIZE address or thread). Such a build is
 * there to find memory and thread faults, and runs several times slower, the more so on a loaded
 * machine: its tests run the same paths but assert no bound on processor time, wall time or memory.
 * The other builds hold those bounds.
 */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#	if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SanitizerBuild = true;
#	else
inline constexpr bool SanitizerBuild = false;
#	endif
#else
inline constexpr bool SanitizerBuild = false;
#endif

/*! For a bound on processor time, wall time or memory: whether the measured value is at most the
 * bound, which only builds without sanitizers assert (in a sanitizer build it always holds). The
 * caller measures in every build, so that each runs the same path: EXPECT_TRUE(withinBound(spent, bound)).
 */
template <typename Value, typename Bound>
::testing::AssertionResult withinBound(const Value& value, const Bound& bound)
{
	if (SanitizerBuild || value <= bound)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << value << ", over the bound of " << bound;
}

}
