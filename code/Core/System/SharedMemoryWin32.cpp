#include "Core/System/SharedMemoryWin32.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Core/Log/Log.h"
#include "Core/System/SharedMemoryNames.h"
#include "Core/System/SharedMemoryStream.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.SharedMemoryWin32", SharedMemoryWin32, ISharedMemory)

namespace
{

enum HeaderWord : uint32_t
{
	ReaderCount = 0,
	WriterFlag = 1,
	DataSize = 2
};

std::atomic_ref<int32_t> atomicWord(int32_t* word)
{
	return std::atomic_ref<int32_t>(*word);
}

// Paces a wait on the header's words and ends it after WaitLimit: yields at first, then naps, so
// that a word that never changes costs no processor while it is waited for.
class Waiter
{
public:
	//! False once the limit has passed.
	bool pause()
	{
		if (m_rounds++ < 64)
		{
			std::this_thread::yield();
			return true;
		}
		if (std::chrono::steady_clock::now() >= m_deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
		return true;
	}

private:
	std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SharedMemoryWin32::WaitLimit);
	uint32_t m_rounds = 0;
};

}

SharedMemoryWin32::SharedMemoryWin32() = default;

SharedMemoryWin32::~SharedMemoryWin32()
{
	if (m_view)
		::munmap(m_view, m_mappingSize);
	if (m_lockFile >= 0)
	{
		// No other user holds the lock file: nobody maps the block, so it goes with us.
		if (::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0)
		{
			::shm_unlink(m_systemName.c_str());
			::unlink(m_lockPath.c_str());
		}
		::close(m_lockFile);
	}
}

bool SharedMemoryWin32::create(const std::wstring& name, uint32_t size)
{
	if (m_view || size > 0x7fffffffu - HeaderSize)
		return false;

	const std::string hash = detail::hexOf(detail::hashName(name));
	m_systemName = "/korvane-" + hash;
	const std::string lockFolder = detail::lockFolder();
	if (lockFolder.empty())
		return false;
	m_lockPath = lockFolder + "/korvane-" + hash + ".shm.lock";
	const uint32_t mappingSize = size + HeaderSize;

	// An exclusive lock taken at once means no other user: whatever the block holds was left
	// by processes that are gone.
	bool first = true;
	m_lockFile = detail::openLockedFile(m_lockPath, LOCK_EX | LOCK_NB);
	if (m_lockFile < 0)
	{
		first = false;
		m_lockFile = detail::openLockedFile(m_lockPath, LOCK_SH);
		if (m_lockFile < 0)
			return false;
	}

	bool made = false;
	int handle = ::shm_open(m_systemName.c_str(), O_RDWR | O_CLOEXEC, 0600);
	if (handle < 0 && errno == ENOENT)
	{
		handle = ::shm_open(m_systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		made = handle >= 0;
	}
	if (handle < 0)
		return false;

	struct stat info;
	if (::fstat(handle, &info) != 0 || (uint64_t(info.st_size) < mappingSize && ::ftruncate(handle, off_t(mappingSize)) != 0))
	{
		::close(handle);
		return false;
	}

	void* view = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
	::close(handle);
	if (view == MAP_FAILED)
		return false;

	m_view = view;
	m_mappingSize = mappingSize;
	m_created = made || first;
	if (m_created)
		std::memset(m_view, 0, HeaderSize);

	if (first)
	{
		// Others may join from now on.
		::flock(m_lockFile, LOCK_SH);
	}

	log::debug << L"Shared memory object \"" << name << L"\" (size " << int32_t(mappingSize) << (m_created ? L") created" : L") opened") << Endl;
	return true;
}

Ref<IStream> SharedMemoryWin32::read()
{
	if (!m_view)
		return nullptr;

	Waiter waiter;
	for (;;)
	{
		while (atomicWord(word(WriterFlag)).load() != 0)
		{
			if (!waiter.pause())
				return nullptr;
		}
		atomicWord(word(ReaderCount)).fetch_add(1);
		if (atomicWord(word(WriterFlag)).load() == 0)
			break;
		atomicWord(word(ReaderCount)).fetch_sub(1);
	}

	// The size is another process's word: never trusted beyond the data area.
	const int32_t stored = atomicWord(word(DataSize)).load();
	const int32_t capacity = int32_t(getDataCapacity());
	const int32_t size = stored < 0 ? 0 : stored > capacity ? capacity : stored;
	return new SharedMemoryStream(this, static_cast<uint8_t*>(m_view) + HeaderSize, size, false);
}

Ref<IStream> SharedMemoryWin32::write()
{
	if (!m_view)
		return nullptr;

	Waiter waiter;
	for (;;)
	{
		int32_t expected = 0;
		if (atomicWord(word(WriterFlag)).compare_exchange_weak(expected, 1))
			break;
		if (!waiter.pause())
			return nullptr;
	}
	while (atomicWord(word(ReaderCount)).load() != 0)
	{
		if (!waiter.pause())
		{
			atomicWord(word(WriterFlag)).fetch_sub(1);
			return nullptr;
		}
	}

	atomicWord(word(DataSize)).store(0);
	return new SharedMemoryStream(this, static_cast<uint8_t*>(m_view) + HeaderSize, int32_t(getDataCapacity()), true);
}

void SharedMemoryWin32::resetAbandonedLocks()
{
	if (!m_view)
		return;
	atomicWord(word(ReaderCount)).store(0);
	atomicWord(word(WriterFlag)).store(0);
}

void SharedMemoryWin32::endRead()
{
	atomicWord(word(ReaderCount)).fetch_sub(1);
}

void SharedMemoryWin32::endWrite(int32_t dataSize)
{
	atomicWord(word(DataSize)).store(dataSize);
	atomicWord(word(WriterFlag)).fetch_sub(1);
}

}
