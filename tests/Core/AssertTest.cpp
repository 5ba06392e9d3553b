/*
 * Checks what a failed assertion writes to standard error and whether the process goes on
 * afterwards. AssertTestMode sets the KORVANE_ASSERT variable for one test, reportAssertion or the
 * macro is called while standard error is captured, and the text is compared. Only the "abort"
 * mode is expected to end the process.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include "AssertTestMode.h"
#include "Core/Assert.h"

using namespace korvane;

TEST(Assert, ContinueWritesReportAndReturns)
{
	struct Case
	{
		const char* mode;
	};
	// A null mode unsets the variable. Unset, unknown and "break" must all act like "continue"
	// here: write the report and return.
	const Case cases[] = { { "continue" }, { nullptr }, { "something else" }, { "break" } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.mode ? c.mode : "(unset)");
		test::AssertTestMode mode(c.mode);
		testing::internal::CaptureStderr();
		core::reportAssertion("handle != NULL", "Core/Thread/Semaphore.cpp", 42, L"Unable to create event");
		const std::string output = testing::internal::GetCapturedStderr();
		EXPECT_EQ(output,
			"(ERROR) Assertion failed; \"handle != NULL\" at Core/Thread/Semaphore.cpp (42): Unable to create event\n");
	}
}

TEST(Assert, EmptyMessageLeavesItOut)
{
	test::AssertTestMode mode("continue");
	testing::internal::CaptureStderr();
	core::reportAssertion("items", "Core/RefArray.h", 7, L"");
	// Without a message the colon before it goes too.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "(ERROR) Assertion failed; \"items\" at Core/RefArray.h (7)\n");
}

TEST(Assert, MacroReportsOnlyFailedChecks)
{
	test::AssertTestMode mode("continue");
	int evaluations = 0;
	testing::internal::CaptureStderr();
	// The counter inside the condition shows that the macro evaluates it once, whether the check
	// passes or fails.
	KORVANE_ASSERT_M((++evaluations, true), L"never shown");
	// The next line must stay directly below, since its number is expected in the report.
	const int line = __LINE__ + 1;
	KORVANE_ASSERT_M((++evaluations, 1 + 1 == 3), L"arithmetic");
	const std::string output = testing::internal::GetCapturedStderr();

	EXPECT_EQ(evaluations, 2);
	EXPECT_EQ(output.find("never shown"), std::string::npos);
	EXPECT_NE(output.find("1 + 1 == 3"), std::string::npos) << output;
	EXPECT_NE(output.find("AssertTest.cpp (" + std::to_string(line) + "): arithmetic"), std::string::npos) << output;
}

TEST(Assert, MessageIsWrittenAsUtf8)
{
	test::AssertTestMode mode("continue");
	// U+00FC, U+20AC, U+1F600 as a surrogate pair, then a lone high surrogate.
	const std::wstring message = { 0x00fc, 0x20ac, 0xd83d, 0xde00, L' ', 0xd800 };
	testing::internal::CaptureStderr();
	core::reportAssertion("x", "f", 1, message);
	const std::string output = testing::internal::GetCapturedStderr();
	// The log's UTF-8 writes each surrogate unit as its own three bytes.
	EXPECT_EQ(output, "(ERROR) Assertion failed; \"x\" at f (1): "
		"\xc3\xbc\xe2\x82\xac\xed\xa0\xbd\xed\xb8\x80 \xed\xa0\x80\n");
}

TEST(AssertDeathTest, AbortEndsProcessWithExitCode3)
{
	// In this style the child process starts the test program anew and runs this test up to the
	// exit check, so it sets the mode for itself.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	test::AssertTestMode mode("abort");
	EXPECT_EXIT(core::reportAssertion("header", "Core/Object.cpp", 78, L"Out of memory"),
		testing::ExitedWithCode(3), "Assertion failed; \"header\" at Core/Object.cpp \\(78\\): Out of memory");
}

TEST(Assert, ErrorLinesGoThroughTheErrorLog)
{
	testing::internal::CaptureStderr();
	core::writeErrorLine(L"Unable to do it; reason");
	core::writeStandardError(L"Straight; through");
	// Only writeErrorLine adds the "(ERROR)" prefix; both end their line.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "(ERROR) Unable to do it; reason\nStraight; through\n");
}
