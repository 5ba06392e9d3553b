#pragma once

#include <cstdint>
#include "Core/Memory/FixedBlockPool.h"
#include "Core/Singleton/IRegisteredSingleton.h"
#include "Core/Thread/Semaphore.h"

namespace korvane
{

/*! The fixed pool that every functor lives in: 4096 blocks of 64 bytes in one 16-byte aligned
 * buffer, reused last-freed first. It never grows.
 */
class FunctorCache : public IRegisteredSingleton
{
public:
	static constexpr uint32_t BlockSize = 64;
	static constexpr uint32_t BlockCount = 4096;

	FunctorCache();

	~FunctorCache() override;

	FunctorCache(const FunctorCache&) = delete;
	FunctorCache& operator=(const FunctorCache&) = delete;

	/*! The process's pool. Made on first use, before the job manager, and destroyed after it,
	 * since the job manager's workers and queued jobs hand their functors back here.
	 */
	static FunctorCache& getInstance();

	void destroy() override;

	//! One block; null, after an assertion report, when all blocks are in use.
	void* alloc();

	//! Gives a block back; null and addresses outside the pool's buffer are ignored.
	void free(void* block);

private:
	//! Frees the buffer after the pool that lives in it is gone.
	struct Buffer
	{
		void* memory;
		~Buffer();
	};

	Buffer m_buffer;
	FixedBlockPool m_pool;
	Semaphore m_lock;  // guards m_pool
};

}
