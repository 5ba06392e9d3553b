#include "Core/Io/NativeStream.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane
{
namespace
{

// Calls `transfer` (a system read or write) until `count` bytes have moved or it moves none or
// fails; an interrupted call is made again. Answers the bytes moved.
template <typename Byte, typename Transfer>
int32_t transferAll(Byte* data, int32_t count, Transfer transfer)
{
	int32_t total = 0;
	while (total < count)
	{
		const ssize_t n = transfer(data + total, size_t(count - total));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		total += int32_t(n);
	}
	return total;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.NativeStream", NativeStream, IStream)

NativeStream::NativeStream(int handle, uint32_t accessMode)
:	m_handle(handle)
,	m_accessMode(accessMode)
{
	struct stat info;
	if (m_handle >= 0 && (m_accessMode & OpenRead) != 0 && ::fstat(m_handle, &info) == 0)
		m_size = int32_t(std::min<int64_t>(info.st_size, std::numeric_limits<int32_t>::max()));
}

NativeStream::~NativeStream()
{
	close();
}

void NativeStream::close()
{
	if (m_handle >= 0)
	{
		::close(m_handle);
		m_handle = -1;
	}
}

bool NativeStream::canRead()
{
	return m_handle >= 0 && (m_accessMode & OpenRead) != 0;
}

bool NativeStream::canWrite()
{
	return m_handle >= 0 && (m_accessMode & (OpenWrite | OpenKeep)) != 0;
}

bool NativeStream::canSeek()
{
	return m_handle >= 0;
}

int32_t NativeStream::tell()
{
	if (m_handle < 0)
		return 0;
	const off_t position = ::lseek(m_handle, 0, SEEK_CUR);
	if (position < 0)
		return -1;
	return int32_t(std::min<off_t>(position, std::numeric_limits<int32_t>::max()));
}

int32_t NativeStream::available()
{
	if (m_handle < 0)
		return 0;
	return m_size - tell();
}

int32_t NativeStream::seek(SeekOriginType origin, int32_t offset)
{
	if (m_handle < 0)
		return 0;
	int whence;
	switch (origin)
	{
	case SeekCurrent:
		whence = SEEK_CUR;
		break;
	case SeekEnd:
		whence = SEEK_END;
		break;
	case SeekSet:
		whence = SEEK_SET;
		break;
	default:
		return -1;
	}
	const off_t position = ::lseek(m_handle, off_t(offset), whence);
	if (position < 0 || position > std::numeric_limits<int32_t>::max())
		return -1;
	return int32_t(position);
}

int32_t NativeStream::read(void* block, int32_t count)
{
	if (m_handle < 0 || count <= 0)
		return 0;
	// A file read delivers everything up to the end at once; keep reading when the system splits it.
	return transferAll(static_cast<uint8_t*>(block), count, [this](uint8_t* at, size_t size) { return ::read(m_handle, at, size); });
}

int32_t NativeStream::write(const void* block, int32_t count)
{
	if (m_handle < 0 || count <= 0)
		return 0;
	return transferAll(static_cast<const uint8_t*>(block), count,
		[this](const uint8_t* at, size_t size) { return ::write(m_handle, at, size); });
}

void NativeStream::flush()
{
	// Only written data needs to reach the disk; readers flush on close too and must not pay for it.
	if (canWrite())
		::fsync(m_handle);
}

}
