#pragma once

#include <cstdint>
#include <string>

#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane
{

/*! The process's operating-system services: who runs it and on how many processors.
 * Made on first use, destroyed at exit by the singleton registry. Nothing needs initialising
 * on this system (there is no COM here).
 */
class OS : public IRegisteredSingleton
{
public:
	static OS& getInstance();

	OS(const OS&) = delete;
	OS& operator=(const OS&) = delete;

	//! From the user database, else $USER, else "Unavailable".
	std::wstring getCurrentUser() const;

	//! Processors online as the system reports them; at least 1.
	int32_t getCPUCoreCount() const;

	void destroy() override;

protected:
	OS() = default;

	~OS() override = default;
};

namespace detail
{

//! The first non-empty of the user database's name and the environment's; "Unavailable" when both are missing.
std::wstring pickUserName(const char* databaseName, const char* environmentName);

}

}
