#include "Framework/Launch/SettingsLock.h"

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>

#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"

namespace palisar
{
namespace
{

/*! What names the file whatever path leads to it: the device and inode of its folder, with its name
 * there. A folder that cannot be looked at (not made yet) is named by the path as given.
 */
std::wstring fileKey(const std::string& settingsPath)
{
	const size_t slash = settingsPath.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : settingsPath.substr(0, slash);
	const std::string name = slash == std::string::npos ? settingsPath : settingsPath.substr(slash + 1);
	struct stat info;
	if (::stat(folder.c_str(), &info) != 0)
		return korvane::core::nativeToWide(settingsPath);
	return korvane::core::nativeToWide(std::to_string(uint64_t(info.st_dev)) + ":" + std::to_string(uint64_t(info.st_ino)) + "/" + name);
}

}

SettingsLock::SettingsLock(const std::string& settingsPath)
	: m_lockPath(korvane::detail::lockFolder() + "/palisar-settings-" + korvane::detail::hexOf(korvane::detail::hashName(fileKey(settingsPath))) + ".lock")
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

void SettingsLock::release()
{
	korvane::detail::releaseLockedFile(m_handle, m_lockPath);
	m_handle = -1;
}

}
