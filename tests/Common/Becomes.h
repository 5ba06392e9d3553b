#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korvane::test
{

/*! Whether the condition comes to hold, looked at again every few milliseconds; false past a generous
 * ceiling, which only stops a hang.
 */
inline bool becomes(const std::function<bool()>& condition, std::chrono::seconds ceiling = std::chrono::seconds(60))
{
	const auto until = std::chrono::steady_clock::now() + ceiling;
	while (!condition())
	{
		if (std::chrono::steady_clock::now() >= until)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

}
