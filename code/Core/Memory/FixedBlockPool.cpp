#include "Core/Memory/FixedBlockPool.h"

namespace korvane
{

FixedBlockPool::FixedBlockPool(uint32_t blockCount, void* buffer, uint32_t blockSize)
	: m_begin(static_cast<uint8_t*>(buffer))
	, m_end(static_cast<uint8_t*>(buffer) + std::size_t(blockCount) * blockSize)
	, m_head(blockCount > 0 ? buffer : nullptr)
{
	for (uint32_t i = 0; i < blockCount; ++i)
	{
		uint8_t* block = m_begin + std::size_t(i) * blockSize;
		*reinterpret_cast<void**>(block) = (i + 1 < blockCount) ? block + blockSize : nullptr;
	}
}

void* FixedBlockPool::allocate()
{
	void* block = m_head;
	if (block)
		m_head = *static_cast<void**>(block);
	return block;
}

bool FixedBlockPool::free(void* block)
{
	if (!contains(block))
		return false;
	*static_cast<void**>(block) = m_head;
	m_head = block;
	return true;
}

}
