#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Core/Io/Path.h"
#include "Database/ConnectionString.h"
#include "Database/Instance.h"
#include "Database/ProviderTestSupport.h"
#include "Database/Local/DefaultFileStore.h"

/*! Shared by the folder-database tests: a snapshot of a folder tree made with the C++ library,
 * a file store that fails or stops where a test asks, and forked helper processes that talk
 * over pipes with deadlines.
 */
namespace korvane::db::localtest
{

//! A "test.db.Thing" with the two values.
Ref<test::Thing> makeThing(int32_t number, const std::wstring& text);

//! Writes the bytes as the instance's data stream of that name.
bool writeData(Instance* instance, const std::wstring& name, const std::string& bytes);

//! The bytes of the data stream, or "<none>".
std::string readData(Instance* instance, const std::wstring& name);

//! Every regular file below the folder, by path relative to it, with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder);

//! The relative names only, sorted.
std::vector<std::string> names(const std::string& folder);

/*! A default file store with injected faults, created by the type name "test.db.FaultFileStore".
 * A hook ("edit", "remove", "add", "rollback") fails for the first file whose path ends with the
 * given text; "stop" (any hook, "clean" too) reports on a pipe and then waits for ever (until the
 * process is killed), at the first call for a file whose path ends with the stop suffix.
 */
class FaultFileStore : public DefaultFileStore
{
	KORVANE_RTTI_CLASS;

public:
	struct Plan
	{
		std::wstring failHook;
		std::wstring failSuffix;
		std::wstring stopHook;
		std::wstring stopSuffix;
		int stopPipe = -1;
		std::vector<std::wstring> calls;
	};

	static Plan& plan();

	bool add(const Path& filePath) override;

	bool remove(const Path& filePath) override;

	bool edit(const Path& filePath) override;

	bool rollback(const Path& filePath) override;

	bool clean(const Path& filePath) override;

private:
	bool allowed(const wchar_t* hook, const Path& filePath);
};

//! A forked process running `body`, with a pipe each way; the body's result is its exit code.
struct Child
{
	int pid = -1;
	int fromChild = -1;
	int toChild = -1;

	//! Waits for its exit up to the deadline, else kills it; the exit code, or -1.
	int finish(int32_t timeoutMs);

	/*! Waits for its exit up to the deadline (else kills it) and says how it ended: its exit
	 * code, the signal that ended it, or that it was still running.
	 */
	std::string ending(int32_t timeoutMs);

	void kill();
};

Child startChild(const std::function<int(int toParent, int fromParent)>& body);

//! One line from the pipe, waiting at most the deadline; false on time-out or end.
bool readLine(int fd, std::string& outLine, int32_t timeoutMs);

bool writeLine(int fd, const std::string& line);

}
