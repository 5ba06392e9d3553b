/*
 * Bump-allocates one frame's render blocks from a fixed heap, keeps pointers to them in three
 * queues and replays the queues on a view. Opaque and alpha-blended blocks go to their sorted
 * place when they are drawn, so render only walks the lists. A frame runs in the order alloc,
 * fill, draw, render, flush; the queues hold bare pointers into the heap, so a block must not be
 * used after the flush.
 */
#include "Render/Context/RenderContext.h"

#include <algorithm>
#include <functional>
#include <new>
#include "Core/Assert.h"
#include "Core/Log/Log.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/ITexture.h"

namespace korvane::render
{
namespace
{

constexpr std::align_val_t HeapAlignment{ 16 };

// Opaque order: grouped by shader address, then front to back.
bool precedesOpaque(const RenderBlock* queued, const RenderBlock* block)
{
	// std::less orders unrelated pointers consistently, which the built-in < does not promise; the
	// sorted insert depends on that.
	if (std::less<const Shader*>()(queued->shader, block->shader))
		return true;
	return queued->shader == block->shader && queued->distance < block->distance;
}

// Alpha-blended order: back to front.
bool fartherThan(const RenderBlock* queued, const RenderBlock* block)
{
	return queued->distance > block->distance;
}

void renderQueue(const std::vector<RenderBlock*>& queue, IRenderView* renderView)
{
	for (const RenderBlock* block : queue)
		block->render(renderView);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderContext", RenderContext, Object)

RenderContext::RenderContext(uint32_t heapSize)
{
	// A failed allocation yields null instead of throwing; both alloc functions then answer null.
	m_heap = static_cast<uint8_t*>(::operator new(heapSize, HeapAlignment, std::nothrow));
	KORVANE_ASSERT_M(m_heap, L"Out of memory");
	m_heapCurrent = m_heap;
	m_heapEnd = m_heap ? m_heap + heapSize : nullptr;
}

RenderContext::~RenderContext()
{
	m_heldTextures.clear();
	::operator delete(m_heap, HeapAlignment);
}

// With 16 bytes left, a request for 15 succeeds and one for 16 is refused.
void* RenderContext::alloc(uint32_t size)
{
	// An allocation fits only when it ends strictly before the heap's end.
	if (!m_heap || size >= uint32_t(m_heapEnd - m_heapCurrent))
		return nullptr;
	void* block = m_heapCurrent;
	m_heapCurrent += size;
	return block;
}

void* RenderContext::alloc(uint32_t align, uint32_t size)
{
	if (!m_heap)
		return nullptr;
	if (align == 0)
		align = 1;
	const uintptr_t current = reinterpret_cast<uintptr_t>(m_heapCurrent);
	// Adding align - 1 and clearing the low bits rounds up: 0x1005 with align 16 becomes 0x1014,
	// then 0x1010.
	const uintptr_t aligned = (current + (align - 1)) & ~uintptr_t(align - 1);
	if (aligned >= reinterpret_cast<uintptr_t>(m_heapEnd))
		return nullptr;
	uint8_t* const previous = m_heapCurrent;
	// The plain alloc carves from m_heapCurrent, so the aligned position is set first and put back
	// on refusal; otherwise the padding would be lost.
	m_heapCurrent = m_heap + (aligned - reinterpret_cast<uintptr_t>(m_heap));
	void* block = alloc(size);
	if (!block)
		m_heapCurrent = previous;
	return block;
}

void RenderContext::draw(int32_t queue, RenderBlock* block)
{
	if (!block)
		return;
	if (block->programParams && block->programParams->isOverflowed())
	{
		log::warning << L"Render block dropped; its parameters do not fit in the frame heap" << Endl;
		return;
	}

	if (queue == RqOpaque)
	{
		// lower_bound stops before equal entries, so a block that ties with queued ones on shader
		// and distance goes in front of them.
		m_opaqueQueue.insert(std::lower_bound(m_opaqueQueue.begin(), m_opaqueQueue.end(), block, precedesOpaque), block);
	}
	else if (queue == RqAlphaBlend)
	{
		// Back to front; a comparison with a NaN is false, so such a block goes where the search stops.
		m_alphaBlendQueue.insert(std::lower_bound(m_alphaBlendQueue.begin(), m_alphaBlendQueue.end(), block, fartherThan), block);
	}
	else
		m_overlayQueue.push_back(block);
}

void RenderContext::render(IRenderView* renderView, uint32_t queues) const
{
	// The queue numbers are separate bits: a value of 5 renders the opaque queue, then the
	// overlay.
	if (queues & RqOpaque)
		renderQueue(m_opaqueQueue, renderView);
	if (queues & RqAlphaBlend)
		renderQueue(m_alphaBlendQueue, renderView);
	if (queues & RqOverlay)
		renderQueue(m_overlayQueue, renderView);
}

void RenderContext::flush()
{
	m_opaqueQueue.clear();
	m_alphaBlendQueue.clear();
	m_overlayQueue.clear();
	m_heldTextures.clear();
	m_heapCurrent = m_heap;
}

void RenderContext::holdTexture(ITexture* texture)
{
	if (texture)
		m_heldTextures.push_back(Ref<ITexture>(texture));
}

uint32_t RenderContext::getQueuedCount(int32_t queue) const
{
	if (queue == RqOpaque)
		return uint32_t(m_opaqueQueue.size());
	if (queue == RqAlphaBlend)
		return uint32_t(m_alphaBlendQueue.size());
	return uint32_t(m_overlayQueue.size());
}

}
