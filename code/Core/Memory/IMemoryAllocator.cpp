/*
 * Counts references from zero; the release that takes the count from 1 to 0 deletes the allocator.
 */
#include "Core/Memory/IMemoryAllocator.h"

namespace korvane
{

int32_t IMemoryAllocator::addReference() const
{
	return m_referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void IMemoryAllocator::release() const
{
	if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

}
