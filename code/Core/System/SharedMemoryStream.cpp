/*
 * Ends a shared block's read or write when its stream closes: a writer hands over its position as
 * the data size, a reader only drops its count.
 */
#include "Core/System/SharedMemoryStream.h"
#include "Core/System/SharedMemoryWin32.h"

#include <utility>

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.SharedMemoryStream", SharedMemoryStream, MemoryStream)

SharedMemoryStream::SharedMemoryStream(SharedMemoryWin32* sharedMemory, void* block, int32_t size, bool writer)
:	MemoryStream(block, size, !writer, writer)
,	m_sharedMemory(sharedMemory)
,	m_writer(writer)
{
}

SharedMemoryStream::~SharedMemoryStream()
{
	close();
}

void SharedMemoryStream::close()
{
	// Taking the reference out of the member makes a second close, such as the destructor's, give
	// nothing back twice.
	Ref<SharedMemoryWin32> sharedMemory = std::move(m_sharedMemory);
	if (!sharedMemory)
		return;
	if (m_writer)
		sharedMemory->endWrite(tell());
	else
		sharedMemory->endRead();
}

}
