#pragma once

#include <cstdint>
#include <string>
#include "Core/System/ISharedMemory.h"

namespace korvane
{

/*! Shared memory under a name, as a POSIX shared-memory object ("/korvane-" and a hash of the
 * name) mapped whole. The block starts with three 32-bit words, reader count, writer flag and
 * data size, then the data.
 *
 * A read or write waits at most WaitLimit for the other side's streams to close, then answers
 * null: a stream held that long, or a count that another process left or damaged, is not
 * waited for without end.
 *
 * Such objects outlive the processes that made them, so every user holds a shared lock on a
 * lock file beside it: the first user (no other lock held) starts the block empty even when a
 * block of that name was left behind, and the last user removes it.
 */
class SharedMemoryWin32 : public ISharedMemory
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t HeaderSize = 12;

	//! Milliseconds a read or write waits for the other side's streams.
	static constexpr int32_t WaitLimit = 500;

	SharedMemoryWin32();

	~SharedMemoryWin32() override;

	//! Creates or opens the block; the mapping is `size` plus the header.
	bool create(const std::wstring& name, uint32_t size);

	Ref<IStream> read() override;

	Ref<IStream> write() override;

	/*! Clears reader count and writer flag. Only for a caller that knows no stream is open on
	 * the block anywhere, because every user opens streams only while holding one lock which
	 * the caller now holds: counts left then belong to a process that died holding a stream.
	 */
	void resetAbandonedLocks();

	//! Whether this object started the block (no other user had it open).
	bool wasCreated() const { return m_created; }

	//! Bytes of data the block can hold.
	uint32_t getDataCapacity() const { return m_mappingSize > HeaderSize ? m_mappingSize - HeaderSize : 0; }

private:
	friend class SharedMemoryStream;

	void* m_view = nullptr;
	uint32_t m_mappingSize = 0;
	int m_lockFile = -1;
	bool m_created = false;
	std::string m_systemName;
	std::string m_lockPath;

	int32_t* word(uint32_t index) const { return static_cast<int32_t*>(m_view) + index; }

	void endRead();

	void endWrite(int32_t dataSize);
};

}
