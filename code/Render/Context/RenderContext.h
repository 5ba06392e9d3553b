#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class IRenderView;
class ITexture;
class RenderBlock;
}

namespace korvane::render
{

//! Queue numbers of RenderContext::draw, which are also the bits of RenderContext::render.
enum RenderQueue : int32_t
{
	RqOpaque = 1,
	RqAlphaBlend = 2,
	RqOverlay = 4
};

/*! The blocks of one frame. Blocks and parameter lists are bump-allocated from one frame heap
 * and queued; render draws the queues in a fixed order; flush empties the queues and rewinds the
 * heap in one step, so nothing in a context is freed one by one and blocks have no destructors.
 *
 * The heap never grows: an allocation that does not end strictly before the heap's end answers
 * null, and a parameter list that runs out of room is emptied and its block refused by draw
 * with a warning. Filled by one thread and rendered by one thread at a time; no lock.
 */
class RenderContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit RenderContext(uint32_t heapSize);

	~RenderContext() override;

	//! size bytes at the current position, unaligned; null when they do not fit.
	void* alloc(uint32_t size);

	//! size bytes at the current position rounded up to align (a power of two); null when they do not fit.
	void* alloc(uint32_t align, uint32_t size);

	/*! A block of a kind (or a ProgramParameters) with every field zero, at a position rounded up
	 * to 4 bytes (or the kind's own alignment when larger); null when it does not fit.
	 */
	template <typename BlockType>
	BlockType* allocBlock()
	{
		void* place = alloc(uint32_t(std::max<size_t>(4, alignof(BlockType))), uint32_t(sizeof(BlockType)));
		return place ? new (place) BlockType() : nullptr;
	}

	/*! Queues a block: 1 opaque (grouped by shader, front to back), 2 alpha blend (back to
	 * front), any other number the overlay queue (in call order). A null block, or one whose
	 * parameter list ran out of heap, is not queued.
	 */
	void draw(int32_t queue, RenderBlock* block);

	//! Renders the queues selected by the bits (1 opaque, 2 alpha blend, 4 overlay), in that order.
	void render(IRenderView* renderView, uint32_t queues) const;

	//! Empties the queues, rewinds the heap and lets go of the textures the frame's lists held.
	void flush();

	uint8_t* getHeapCurrent() const { return m_heapCurrent; }

	uint8_t* getHeapEnd() const { return m_heapEnd; }

	//! Keeps a reference to a texture of a parameter list until the next flush.
	void holdTexture(ITexture* texture);

	uint32_t getQueuedCount(int32_t queue) const;

private:
	friend class ProgramParameters;

	uint8_t* m_heap = nullptr;
	uint8_t* m_heapEnd = nullptr;
	uint8_t* m_heapCurrent = nullptr;
	std::vector<RenderBlock*> m_opaqueQueue;
	std::vector<RenderBlock*> m_alphaBlendQueue;
	std::vector<RenderBlock*> m_overlayQueue;
	std::vector<Ref<ITexture>> m_heldTextures;
};

}
