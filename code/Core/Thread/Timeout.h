#pragma once

#include <chrono>
#include <cstdint>

namespace korvane::detail
{

// The moment a wait of `timeout` milliseconds (non-negative) started now ends.
inline std::chrono::steady_clock::time_point deadlineAfter(int32_t timeout)
{
	return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
}

}
