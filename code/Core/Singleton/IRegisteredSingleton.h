#pragma once

namespace korvane
{

// A process-wide service that the singleton registry destroys at exit.
class IRegisteredSingleton
{
public:
	// Deletes the singleton.
	virtual void destroy() = 0;

	virtual ~IRegisteredSingleton() = default;
};

}
