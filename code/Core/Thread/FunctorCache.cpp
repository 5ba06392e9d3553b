/*
 * Serves functor blocks from one buffer allocated up front, with each access to the pool under
 * m_lock. The first getInstance call also brings up the job manager and registers the cache
 * relative to it.
 */
#include "Core/Assert.h"
#include "Core/Memory/SystemHeap.h"
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/JobManager.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane
{
namespace
{

std::atomic<FunctorCache*> s_instance = nullptr;

}

// The buffer takes 4096 * 64 = 262144 bytes; when it cannot be had, the pool is set up with 0
// blocks.
FunctorCache::FunctorCache()
	: m_buffer{ SystemHeap::allocateAligned(std::size_t(BlockCount) * BlockSize, 16) }
	, m_pool(m_buffer.memory ? BlockCount : 0, m_buffer.memory, BlockSize)
{
	KORVANE_ASSERT_M(m_buffer.memory != nullptr, L"Unable to allocate functor pool");
}

FunctorCache::~FunctorCache() = default;

FunctorCache::Buffer::~Buffer()
{
	SystemHeap::deallocateAligned(memory);
}

FunctorCache& FunctorCache::getInstance()
{
	return makeSingleton(s_instance, [] {
		// Published before the job manager is asked for: its constructor binds the workers'
		// functors and so comes back here.
		auto* cache = new FunctorCache();
		s_instance = cache;
		JobManager& jobManager = JobManager::getInstance();
		SingletonRegistry::getInstance().addAfter(cache, &jobManager);
		return cache;
	});
}

void FunctorCache::destroy()
{
	delete this;
}

void* FunctorCache::alloc()
{
	void* block;
	{
		// The lock ends with this inner block, so an exhausted pool is reported without holding up
		// other threads.
		ScopedLock lock(m_lock);
		block = m_pool.allocate();
	}
	KORVANE_ASSERT_M(block != nullptr, L"Functor pool exhausted");
	return block;
}

void FunctorCache::free(void* block)
{
	if (!block)
		return;
	ScopedLock lock(m_lock);
	m_pool.free(block);
}

}
