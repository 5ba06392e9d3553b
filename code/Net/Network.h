#pragma once

#include <cstdint>

namespace korvane::net
{

/*! Start-up count of the system's socket library. BSD sockets need no start-up, so only the
 * count is kept; callers still pair every successful initialize with a finalize.
 */
class Network
{
public:
	//! True when sockets are usable; counts one start.
	static bool initialize();

	//! Takes one start back.
	static void finalize();

	static int32_t getStartCount();
};

}
