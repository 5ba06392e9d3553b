#pragma once

#include <vector>
#include "Core/Memory/IMemoryAllocator.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

// Bump allocator over one 1 MB block for short-lived records; enter/leave discard everything
// allocated in between at once.
class PoolAllocator : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t TotalSize = 1024 * 1024;

	PoolAllocator();

	~PoolAllocator() override;

	// Not rounded; null when the block has no room left.
	void* alloc(uint32_t size);

	void enter();

	void leave();

private:
	Ref<IMemoryAllocator> m_blockAllocator;
	uint32_t m_totalSize;
	uint8_t* m_head;
	uint8_t* m_tail;
	std::vector<uint8_t*> m_marks;
};

}
