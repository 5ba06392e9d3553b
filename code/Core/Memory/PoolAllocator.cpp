/*
 * Hands out consecutive pieces of one block by advancing m_tail; enter pushes the current tail and
 * leave moves back to it, so the pairs nest.
 */
#include "Core/Memory/AlignedHeapAllocator.h"
#include "Core/Memory/PoolAllocator.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.PoolAllocator", PoolAllocator, Object)

PoolAllocator::PoolAllocator()
	: m_blockAllocator(new AlignedHeapAllocator())
	, m_totalSize(TotalSize)
	, m_head(static_cast<uint8_t*>(m_blockAllocator->alloc(TotalSize, 16, L"Pool")))
	, m_tail(m_head)
{
}

PoolAllocator::~PoolAllocator()
{
	m_blockAllocator->free(m_head);
}

void* PoolAllocator::alloc(uint32_t size)
{
	// Comparing with the room left, rather than adding size to the used part, cannot overflow.
	if (!m_head || size > m_totalSize - uint32_t(m_tail - m_head))
		return nullptr;
	uint8_t* ptr = m_tail;
	m_tail += size;
	return ptr;
}

void PoolAllocator::enter()
{
	m_marks.push_back(m_tail);
}

void PoolAllocator::leave()
{
	if (m_marks.empty())
		return;
	m_tail = m_marks.back();
	m_marks.pop_back();
}

}
