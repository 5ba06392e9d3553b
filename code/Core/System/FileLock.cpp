#include "Core/System/FileLock.h"

#include <cerrno>
#include <system_error>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"

namespace korvane
{
namespace
{

std::string folderOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
	return path.substr(path.rfind('/') + 1);
}

//! Why no lock file can be had at the path, from what stands there and the error of the try.
std::wstring describePlace(const std::string& path, int error)
{
	const std::wstring place = L"\"" + core::nativeToWide(path) + L"\"";
	struct stat info;
	if (::lstat(path.c_str(), &info) != 0)
		return L"no lock file can be made at " + place + (error == ENOENT ? L" (its folder is missing)" : L" (its folder cannot be written)");
	if (S_ISLNK(info.st_mode))
		return L"a link stands at " + place;
	if (S_ISDIR(info.st_mode))
		return L"a folder stands at " + place;
	if (!S_ISREG(info.st_mode))
		return L"something that is not a file (a pipe, a device or a socket) stands at " + place;
	if (info.st_uid != ::getuid())
		return L"a file of another user stands at " + place;
	return L"the file at " + place + L" cannot be opened";
}

//! Why the user's own lock file cannot be had in its lock folder: what stands at its name, or the system's reason.
std::wstring describeOwnRefusal(const std::string& path, int error)
{
	struct stat info;
	if (::lstat(path.c_str(), &info) == 0)
		return describePlace(path, error);
	return L"no lock file can be made in \"" + core::nativeToWide(folderOf(path)) + L"\" (" + core::nativeToWide(std::error_code(error, std::generic_category()).message()) + L")";
}

}

FileLock::FileLock(std::string path)
	: m_path(std::move(path))
{
}

FileLock::~FileLock()
{
	release();
}

bool FileLock::tryTake()
{
	if (held())
		return true;
	m_heldElsewhere = false;
	m_unavailable = false;
	// The user's own first, the place's second, always in this order: two holders never wait on each
	// other, and whoever holds the first finds the second free but for a process outside the lock folder.
	const detail::PrivateLock own = detail::tryPrivateLock(folderOf(m_path), nameOf(m_path));
	m_ownPath = own.path;
	if (own.heldElsewhere)
	{
		m_heldElsewhere = true;
		return false;
	}
	m_ownHandle = own.fd;
	if (m_ownPassedOver.empty())
	{
		for (const auto& [refusedPath, error] : own.refused)
			m_ownPassedOver += (m_ownPassedOver.empty() ? L"" : L" and ") + describeOwnRefusal(refusedPath, error);
	}
	m_handle = detail::openLockedFile(m_path, LOCK_EX | LOCK_NB);
	if (m_handle < 0)
	{
		const int error = errno;
		if (error == EWOULDBLOCK)
		{
			release();
			m_heldElsewhere = true;
			return false;
		}
		if (m_passedOver.empty())
			m_passedOver = describePlace(m_path, error);
	}
	m_unavailable = !held();
	return held();
}

void FileLock::release()
{
	// In the opposite order to the take.
	detail::releaseLockedFile(m_handle, m_path);
	m_handle = -1;
	detail::releaseLockedFile(m_ownHandle, m_ownPath);
	m_ownHandle = -1;
}

}
