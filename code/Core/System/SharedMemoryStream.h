#pragma once

#include "Core/Io/MemoryStream.h"
#include "Core/Ref.h"

namespace korvane
{

class SharedMemoryWin32;

//! A read or write stream over a shared block that gives its lock back once, at close or destruction.
class SharedMemoryStream : public MemoryStream
{
	KORVANE_RTTI_CLASS;

public:
	SharedMemoryStream(SharedMemoryWin32* sharedMemory, void* block, int32_t size, bool writer);

	~SharedMemoryStream() override;

	void close() override;

private:
	Ref<SharedMemoryWin32> m_sharedMemory;
	bool m_writer;
};

}
