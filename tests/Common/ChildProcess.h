#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

extern char** environ;

namespace korvane::test
{

/*! Runs this test program again as a new process that runs only the named test (disabled tests
 * included), with more environment entries ("NAME=value"), and does not wait for it. Its process id,
 * or -1 when it could not be started.
 */
inline pid_t startTestInChildProcess(const std::string& test, const std::vector<std::string>& environmentEntries)
{
	std::vector<char*> environment;
	for (char** entry = environ; *entry; ++entry)
		environment.push_back(*entry);
	for (const std::string& entry : environmentEntries)
		environment.push_back(const_cast<char*>(entry.c_str()));
	environment.push_back(nullptr);
	const std::string filter = "--gtest_filter=" + test;
	const char* arguments[] = { "/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr };

	pid_t child = 0;
	if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(arguments), environment.data()) != 0)
		return -1;
	return child;
}

//! Waits for a child process to end: its exit code, or -1 when it did not exit normally.
inline int waitForChildProcess(pid_t child)
{
	int status = 0;
	if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

//! As startTestInChildProcess with one more environment entry, waiting for it: its exit code, or -1.
inline int runTestInChildProcess(const std::string& test, const std::string& environmentEntry)
{
	return waitForChildProcess(startTestInChildProcess(test, { environmentEntry }));
}

}
