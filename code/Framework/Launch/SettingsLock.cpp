#include "Framework/Launch/SettingsLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"

namespace palisar
{
namespace
{

// The longest pause between two looks at a lock another run holds.
constexpr std::chrono::milliseconds LongestPause{ 50 };

}

SettingsLock::SettingsLock(const std::string& settingsPath)
	: m_lockPath(korvane::detail::lockFolder() + "/palisar-settings-" + korvane::detail::hexOf(korvane::detail::hashName(korvane::core::nativeToWide(settingsPath))) + ".lock")
{
}

SettingsLock::~SettingsLock()
{
	release();
}

bool SettingsLock::tryTake()
{
	if (m_handle >= 0)
		return true;
	m_handle = korvane::detail::holdLockFile(m_lockPath);
	m_heldElsewhere = m_handle < 0 && errno == EWOULDBLOCK;
	return m_handle >= 0;
}

bool SettingsLock::take(std::chrono::steady_clock::time_point deadline)
{
	// The lock has no time-out of its own: it is asked for again after a pause that grows.
	std::chrono::milliseconds pause(1);
	while (!tryTake() && m_heldElsewhere && std::chrono::steady_clock::now() < deadline)
	{
		std::this_thread::sleep_for(pause);
		pause = std::min(pause * 2, LongestPause);
	}
	return m_handle >= 0;
}

void SettingsLock::release()
{
	korvane::detail::releaseLockedFile(m_handle, m_lockPath);
	m_handle = -1;
}

}
