/*
 * Routes small requests to a pool per size class and the rest to the backing allocator. Blocks
 * carry no header, so free offers the address to each pool in turn until one accepts it.
 */
#include "Core/Memory/SmallBlockAllocator.h"
#include "Core/Memory/FixedBlockPool.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane
{

SmallBlockAllocator::SmallBlockAllocator(IMemoryAllocator* backingAllocator)
	: m_backingAllocator(backingAllocator)
{
}

SmallBlockAllocator::~SmallBlockAllocator()
{
	for (FixedBlockPool*& pool : m_pools)
	{
		if (pool)
		{
			// The chunk address is read before the pool is deleted, and the pool goes before the
			// buffer it lies over.
			void* chunk = pool->begin();
			delete pool;
			m_backingAllocator->free(chunk);
			pool = nullptr;
		}
	}
}

void* SmallBlockAllocator::alloc(std::size_t size, std::size_t align, const wchar_t* tag)
{
	if (size > MaxBlockSize || size == 0 || align > 16)
		return m_backingAllocator->alloc(size, align, tag);

	// Rounds up to a multiple of 16: 20 bytes become 32, which is class index 1.
	const std::size_t rounded = (size + 15) & ~std::size_t(15);
	const std::size_t index = rounded / 16 - 1;

	void* block = nullptr;
	{
		ScopedLock lock(m_lock);
		FixedBlockPool*& pool = m_pools[index];
		if (!pool && !m_poolFailed[index])
		{
			void* chunk = m_backingAllocator->alloc(rounded * BlocksPerClass, 16, tag);
			if (chunk)
				pool = new FixedBlockPool(BlocksPerClass, chunk, uint32_t(rounded));
			else
				m_poolFailed[index] = true;
		}
		if (pool)
			block = pool->allocate();
	}

	return block ? block : m_backingAllocator->alloc(size, align, tag);
}

void SmallBlockAllocator::free(void* ptr)
{
	if (!ptr)
		return;
	{
		ScopedLock lock(m_lock);
		for (FixedBlockPool* pool : m_pools)
		{
			if (pool && pool->free(ptr))
				return;
		}
	}
	m_backingAllocator->free(ptr);
}

}
