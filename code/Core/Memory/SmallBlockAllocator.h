#pragma once

#include "Core/Memory/IMemoryAllocator.h"
#include "Core/Thread/CriticalSection.h"

namespace korvane
{

class FixedBlockPool;

// Serves requests of up to 256 bytes from sixteen size classes (16, 32, ... 256 bytes), each one
// pool of 8192 blocks taken from the backing allocator on the class's first request. Larger
// requests, requests of an exhausted class and frees of foreign blocks go to the backing allocator.
class SmallBlockAllocator : public IMemoryAllocator
{
public:
	static constexpr std::size_t MaxBlockSize = 256;
	static constexpr uint32_t ClassCount = 16;
	static constexpr uint32_t BlocksPerClass = 8192;

	explicit SmallBlockAllocator(IMemoryAllocator* backingAllocator);

	~SmallBlockAllocator() override;

	// Alignments up to 16 are honoured for pooled blocks.
	void* alloc(std::size_t size, std::size_t align, const wchar_t* tag) override;

	void free(void* ptr) override;

private:
	CriticalSection m_lock;  // guards m_pools, the pools' blocks and m_poolFailed
	Ref<IMemoryAllocator> m_backingAllocator;
	FixedBlockPool* m_pools[ClassCount] = {};
	// A class whose chunk could not be had is served by the backing allocator from then on.
	bool m_poolFailed[ClassCount] = {};
};

}
