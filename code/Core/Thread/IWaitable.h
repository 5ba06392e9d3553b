#pragma once

#include <cstdint>

namespace korvane
{

// Anything a thread can wait on. Timeouts are in milliseconds: negative waits without limit,
// 0 only tests. A wait answers true when it got what it waited for.
class IWaitable
{
public:
	virtual ~IWaitable() = default;

	virtual bool wait(int32_t timeout = -1) = 0;
};

}
