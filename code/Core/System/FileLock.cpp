#include "Core/System/FileLock.h"

#include <cerrno>
#include <sys/file.h>
#include <utility>

#include "Core/System/SharedMemoryNames.h"

namespace korvane
{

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
	if (m_handle >= 0)
		return true;
	m_handle = detail::openLockedFile(m_path, LOCK_EX | LOCK_NB);
	m_heldElsewhere = m_handle < 0 && errno == EWOULDBLOCK;
	return m_handle >= 0;
}

void FileLock::release()
{
	detail::releaseLockedFile(m_handle, m_path);
	m_handle = -1;
}

}
