/*
 * Answers who runs the process and how many processors are online, through one object made on
 * first use and deleted by the singleton registry. Both queries ask the system on each call;
 * nothing is cached.
 */
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "Core/Singleton/SingletonRegistry.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"

namespace korvane
{
namespace
{

std::atomic<OS*> s_instance = nullptr;

// Upper bound for the user database's record buffer; a record never comes near it.
constexpr size_t MaxRecordBuffer = 1 << 20;

}

OS& OS::getInstance()
{
	return makeSingleton(s_instance, [] {
		auto* os = new OS();
		SingletonRegistry::getInstance().add(os);
		return os;
	});
}

std::wstring OS::getCurrentUser() const
{
	long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);

	passwd record{};
	passwd* found = nullptr;
	for (;;)
	{
		int result = getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found);
		// ERANGE means the record did not fit: the buffer doubles, say from 1024 to 2048, until it
		// fits or has reached 1 MiB.
		if (result != ERANGE || buffer.size() >= MaxRecordBuffer)
			break;
		buffer.resize(buffer.size() * 2);
	}

	// A failed or empty lookup leaves found null. pw_name points into buffer, so it is converted
	// before buffer is freed.
	return detail::pickUserName(found ? found->pw_name : nullptr, std::getenv("USER"));
}

int32_t OS::getCPUCoreCount() const
{
	long count = sysconf(_SC_NPROCESSORS_ONLN);
	return count > 0 ? int32_t(count) : 1;
}

void OS::destroy()
{
	delete this;
}

namespace detail
{

std::wstring pickUserName(const char* databaseName, const char* environmentName)
{
	if (databaseName && *databaseName)
		return core::nativeToWide(databaseName);
	if (environmentName && *environmentName)
		return core::nativeToWide(environmentName);
	return L"Unavailable";
}

}

}
