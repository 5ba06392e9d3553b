#include "Core/Io/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace korvane
{
namespace
{

bool syncFolderOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
	const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (handle < 0)
		return false;
	const bool synced = ::fsync(handle) == 0;
	return ::close(handle) == 0 && synced;
}

}

FileReplacement::FileReplacement(const std::string& path, const std::string& temporaryPath)
	: m_path(path)
	, m_temporaryPath(temporaryPath)
{
	m_handle = createNewFile(m_temporaryPath);
}

FileReplacement::~FileReplacement()
{
	abandon();
}

bool FileReplacement::write(const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (valid() && size > 0)
	{
		const ssize_t count = ::write(m_handle, bytes, size);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			abandon();
		else
		{
			bytes += count;
			size -= size_t(count);
		}
	}
	return valid();
}

bool FileReplacement::flush()
{
	if (valid() && ::fsync(m_handle) != 0)
		abandon();
	return valid();
}

bool FileReplacement::commit(bool syncFolder)
{
	if (!valid())
		return false;
	const bool closed = ::close(m_handle) == 0;
	m_handle = -1;
	if (!closed || ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
	{
		::unlink(m_temporaryPath.c_str());
		return false;
	}
	return !syncFolder || syncFolderOf(m_path);
}

void FileReplacement::abandon()
{
	if (m_handle < 0)
		return;
	::close(m_handle);
	m_handle = -1;
	::unlink(m_temporaryPath.c_str());
}

int createNewFile(const std::string& path)
{
	// Unlinking never follows a link; what is made next is new, so nothing planted there is written through.
	if (::unlink(path.c_str()) != 0 && errno != ENOENT)
		return -1;
	int handle;
	do
		handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	while (handle < 0 && errno == EINTR);
	return handle;
}

bool replaceFile(const std::string& path, const void* data, size_t size)
{
	FileReplacement replacement(path, path + ".new");
	return replacement.write(data, size) && replacement.flush() && replacement.commit(true);
}

}
