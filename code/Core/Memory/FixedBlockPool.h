#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane
{

// Free list of equal blocks inside one buffer that the pool does not own. Each free block holds
// the address of the next free one in its first word. Not synchronised. Under AddressSanitizer a
// free block is poisoned, so that a use after free through the pool is reported.
class FixedBlockPool
{
public:
	// `blockSize` is at least the size of a pointer; the buffer holds blockCount * blockSize bytes.
	FixedBlockPool(uint32_t blockCount, void* buffer, uint32_t blockSize);

	// Leaves the whole buffer usable for its owner again.
	~FixedBlockPool();

	FixedBlockPool(const FixedBlockPool&) = delete;
	FixedBlockPool& operator=(const FixedBlockPool&) = delete;

	// A free block, or null when all are taken.
	void* allocate();

	// False (and nothing changed) when the block is not in this pool's buffer.
	bool free(void* block);

	void* begin() const { return m_begin; }

	// Walks the free list; for tests and statistics.
	uint32_t getFreeCount() const;

	bool contains(const void* block) const
	{
		auto* p = static_cast<const uint8_t*>(block);
		return p >= m_begin && p < m_end;
	}

private:
	uint8_t* m_begin;
	uint8_t* m_end;
	void* m_head;
	uint32_t m_blockSize;
};

}
