#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

extern char** environ;

namespace korvane::test
{

/*! Runs this test program again as a new process that runs only the named test (disabled tests
 * included), with one more environment entry ("NAME=value"), and waits for it. The exit code,
 * or -1 when it could not be started or did not exit normally.
 */
inline int runTestInChildProcess(const std::string& test, const std::string& environmentEntry)
{
	std::vector<char*> environment;
	for (char** entry = environ; *entry; ++entry)
		environment.push_back(*entry);
	environment.push_back(const_cast<char*>(environmentEntry.c_str()));
	environment.push_back(nullptr);
	const std::string filter = "--gtest_filter=" + test;
	const char* arguments[] = { "/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr };

	pid_t child = 0;
	if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(arguments), environment.data()) != 0)
		return -1;
	int status = 0;
	if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

}
