/*
 * Hands out and takes back equal blocks by popping and pushing the head of a linked list threaded
 * through the free blocks themselves. The constructor links the blocks in address order, and a
 * freed block becomes the next one handed out. Both operations take constant time, and callers
 * must do their own locking.
 */
#include "Core/Memory/FixedBlockPool.h"

#include "Core/Memory/ObjectAllocator.h"

#if defined(KORVANE_ADDRESS_SANITIZER)
#	include <sanitizer/asan_interface.h>
#	define KORVANE_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#	define KORVANE_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#	define KORVANE_POISON(block, size) ((void)(block), (void)(size))
#	define KORVANE_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace korvane
{

FixedBlockPool::FixedBlockPool(uint32_t blockCount, void* buffer, uint32_t blockSize)
	: m_begin(static_cast<uint8_t*>(buffer))
	, m_end(static_cast<uint8_t*>(buffer) + std::size_t(blockCount) * blockSize)
	, m_head(blockCount > 0 ? buffer : nullptr)
	, m_blockSize(blockSize)
{
	for (uint32_t i = 0; i < blockCount; ++i)
	{
		uint8_t* block = m_begin + std::size_t(i) * blockSize;
		*reinterpret_cast<void**>(block) = (i + 1 < blockCount) ? block + blockSize : nullptr;
		KORVANE_POISON(block, blockSize);
	}
}

FixedBlockPool::~FixedBlockPool()
{
	KORVANE_UNPOISON(m_begin, std::size_t(m_end - m_begin));
}

void* FixedBlockPool::allocate()
{
	void* block = m_head;
	if (block)
	{
		// The link is inside the poisoned block, so the block is opened before its first word is
		// read.
		KORVANE_UNPOISON(block, m_blockSize);
		m_head = *static_cast<void**>(block);
	}
	return block;
}

uint32_t FixedBlockPool::getFreeCount() const
{
	uint32_t count = 0;
	for (void* block = m_head; block; ++count)
	{
		// Just the link word is opened, and it is closed again before the walk moves on.
		KORVANE_UNPOISON(block, sizeof(void*));
		void* next = *static_cast<void**>(block);
		KORVANE_POISON(block, sizeof(void*));
		block = next;
	}
	return count;
}

bool FixedBlockPool::free(void* block)
{
	if (!contains(block))
		return false;
	*static_cast<void**>(block) = m_head;
	m_head = block;
	// Poisoning comes after the link is written, since that write touches the block.
	KORVANE_POISON(block, m_blockSize);
	return true;
}

}
