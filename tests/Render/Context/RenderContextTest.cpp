/*
 * Checks the order in which a RenderContext renders its queued blocks and how its fixed-size heap
 * hands out memory. The ordering tests allocate named blocks from the context's heap, queue them
 * with draw() and compare the names that render() leaves in a list shared by the fixture and its
 * blocks. The heap tests build contexts of their own and follow the current pointer through each
 * allocation. flush() ties the two halves together: it empties the queues and rewinds the heap, so
 * a block must not be used after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Ref.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Shader.h"
#include "ContextFakes.h"

namespace korvane::render::test
{
namespace
{

// A block that writes its name into a shared list when rendered.
class NamedBlock : public RenderBlock
{
public:
	const char* name = nullptr;
	// Not owned. It must be set before render(), which dereferences it unchecked.
	std::vector<std::string>* order = nullptr;

	void render(IRenderView*) const override { order->push_back(name); }
};

class RenderContextTest : public ::testing::Test
{
protected:
	Ref<RenderContext> m_context = new RenderContext(64 * 1024);
	// Each block holds the address of this vector, so it is cleared between passes and has to
	// outlive the rendering.
	std::vector<std::string> m_order;
	RecordingView m_view;

	// Only the pointer to the name is kept in the block, so the text must live until the block is
	// rendered; the tests pass literals.
	NamedBlock* block(const char* name, float distance, Shader* shader = nullptr)
	{
		NamedBlock* b = m_context->allocBlock<NamedBlock>();
		b->name = name;
		b->order = &m_order;
		b->distance = distance;
		b->shader = shader;
		return b;
	}

	// Clearing first makes the result cover this pass alone, since render() leaves the blocks
	// queued and a second call would append their names again.
	std::vector<std::string> rendered(uint32_t queues)
	{
		m_order.clear();
		m_context->render(&m_view, queues);
		return m_order;
	}
};

using Names = std::vector<std::string>;

TEST_F(RenderContextTest, OpaqueBlocksGroupByShaderAndGoFrontToBack)
{
	Ref<Shader> first = new Shader();
	Ref<Shader> second = new Shader();
	// Groups follow the shaders' addresses, which creation order does not settle, so the test
	// sorts the two first. std::less gives a total order even for pointers to unrelated objects,
	// where a plain < need not.
	Shader* low = std::less<Shader*>()(first, second) ? first.ptr() : second.ptr();
	Shader* high = low == first.ptr() ? second.ptr() : first.ptr();

	m_context->draw(RqOpaque, block("high 5", 5.0f, high));
	m_context->draw(RqOpaque, block("low 5", 5.0f, low));
	m_context->draw(RqOpaque, block("high 2", 2.0f, high));
	m_context->draw(RqOpaque, block("low 2", 2.0f, low));
	m_context->draw(RqOpaque, block("low 9", 9.0f, low));
	// Distance counts only within a shader: "high 2" is nearer than "low 5" and "low 9" but still
	// comes after both.
	EXPECT_EQ(rendered(RqOpaque), (Names{ "low 2", "low 5", "low 9", "high 2", "high 5" }));
}

TEST_F(RenderContextTest, AlphaBlendBlocksGoBackToFront)
{
	m_context->draw(RqAlphaBlend, block("1", 1.0f));
	m_context->draw(RqAlphaBlend, block("9", 9.0f));
	m_context->draw(RqAlphaBlend, block("4", 4.0f));
	EXPECT_EQ(rendered(RqAlphaBlend), (Names{ "9", "4", "1" }));
}

TEST_F(RenderContextTest, EqualKeysRenderInReverseOrderOfQueueing)
{
	Ref<Shader> shader = new Shader();
	m_context->draw(RqOpaque, block("opaque first", 3.0f, shader));
	m_context->draw(RqOpaque, block("opaque second", 3.0f, shader));
	m_context->draw(RqAlphaBlend, block("blend first", 3.0f));
	m_context->draw(RqAlphaBlend, block("blend second", 3.0f));
	// A tie needs the same shader and distance in the opaque queue, but only the same distance in
	// the alpha blend queue.
	EXPECT_EQ(rendered(RqOpaque | RqAlphaBlend), (Names{ "opaque second", "opaque first", "blend second", "blend first" }));
}

TEST_F(RenderContextTest, OverlayKeepsCallOrderForEveryOtherQueueNumber)
{
	// The distances 9, 1, 5, 0 are in neither rising nor falling order, so sorting either way
	// would show. -1 has all its bits set yet lands in the overlay queue, so a queue number is not
	// treated as a mask here, unlike the argument of render().
	m_context->draw(0, block("a", 9.0f));
	m_context->draw(RqOverlay, block("b", 1.0f));
	m_context->draw(7, block("c", 5.0f));
	m_context->draw(-1, block("d", 0.0f));
	EXPECT_EQ(rendered(RqOverlay), (Names{ "a", "b", "c", "d" }));
	EXPECT_EQ(m_context->getQueuedCount(RqOverlay), 4u);
}

TEST_F(RenderContextTest, QueuesRenderInFixedOrderAndOnlyWhenSelected)
{
	m_context->draw(RqOverlay, block("overlay", 0.0f));
	m_context->draw(RqAlphaBlend, block("blend", 0.0f));
	m_context->draw(RqOpaque, block("opaque", 0.0f));

	EXPECT_EQ(rendered(RqAlphaBlend | RqOverlay), (Names{ "blend", "overlay" }));
	// The skipped queue stays queued, and rendering again renders every block again.
	EXPECT_EQ(rendered(RqOpaque | RqAlphaBlend | RqOverlay), (Names{ "opaque", "blend", "overlay" }));
	EXPECT_EQ(rendered(0), Names{});

	m_context->flush();
	EXPECT_EQ(rendered(RqOpaque | RqAlphaBlend | RqOverlay), Names{});
	EXPECT_EQ(m_context->getQueuedCount(RqOpaque), 0u);
}

TEST_F(RenderContextTest, AlphaBlendBlockWithNaNDistanceIsQueuedWithoutDisturbingTheOthers)
{
	m_context->draw(RqAlphaBlend, block("1", 1.0f));
	m_context->draw(RqAlphaBlend, block("9", 9.0f));
	m_context->draw(RqAlphaBlend, block("nan", std::nanf("")));
	m_context->draw(RqAlphaBlend, block("4", 4.0f));
	// Every comparison with NaN is false: the search runs to the front for it, and the 4 then
	// passes the 9 (9 > 4) but not the 1.
	EXPECT_EQ(rendered(RqAlphaBlend), (Names{ "nan", "9", "4", "1" }));
}

TEST_F(RenderContextTest, NullBlockIsNotQueued)
{
	// allocBlock() returns null when the heap is full, so its result can go straight to draw().
	m_context->draw(RqOpaque, nullptr);
	m_context->draw(RqAlphaBlend, nullptr);
	m_context->draw(RqOverlay, nullptr);
	EXPECT_EQ(m_context->getQueuedCount(RqOpaque) + m_context->getQueuedCount(RqAlphaBlend) + m_context->getQueuedCount(RqOverlay), 0u);
}

// Allocation from a small heap: bump, alignment, the strict end, and the rewind.
TEST(RenderContextHeap, AllocationFitsOnlyWhenItEndsBeforeTheHeapsEnd)
{
	Ref<RenderContext> context = new RenderContext(64);
	uint8_t* start = context->getHeapCurrent();
	ASSERT_NE(start, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
	EXPECT_EQ(context->getHeapEnd(), start + 64);

	// The largest request an empty 64-byte heap can meet is 63 bytes. A refused one leaves the
	// current pointer where it was.
	EXPECT_EQ(context->alloc(64), nullptr);
	EXPECT_EQ(context->getHeapCurrent(), start);

	EXPECT_EQ(context->alloc(3), start);
	// Rounded up to 16 before the 4 bytes.
	EXPECT_EQ(context->alloc(16, 4), start + 16);
	// The two-argument form takes the alignment first, then the size: offset 3 rounds up to 16,
	// and 4 bytes more give 20.
	EXPECT_EQ(context->getHeapCurrent(), start + 20);
	// Without an alignment nothing is rounded: 20 + 43 = 63.
	EXPECT_EQ(context->alloc(43), start + 20);
	// One byte is left, and a request that would end exactly at the end does not fit.
	EXPECT_EQ(context->alloc(1), nullptr);
	// Even an empty request can fail: aligning offset 63 to 4 gives 64, which is already the end.
	EXPECT_EQ(context->alloc(4, 0), nullptr);
	EXPECT_EQ(context->getHeapCurrent(), start + 63);

	EXPECT_EQ(context->allocBlock<NullRenderBlock>(), nullptr);
	context->flush();
	EXPECT_EQ(context->getHeapCurrent(), start);
	EXPECT_NE(context->allocBlock<NullRenderBlock>(), nullptr);
}

TEST(RenderContextHeap, BlocksAreAllocatedWithEveryFieldZero)
{
	Ref<RenderContext> context = new RenderContext(4096);
	// Fills memory with a non-zero pattern and rewinds, so the blocks below reuse dirty bytes. On
	// a fresh heap the fields might be zero by chance.
	std::memset(context->alloc(1024), 0xA5, 1024);
	context->flush();

	auto* indexed = context->allocBlock<IndexedRenderBlock>();
	ASSERT_NE(indexed, nullptr);
	EXPECT_EQ(indexed->distance, 0.0f);
	EXPECT_EQ(indexed->shader, nullptr);
	EXPECT_EQ(indexed->programParams, nullptr);
	EXPECT_EQ(indexed->indexBuffer, nullptr);
	EXPECT_EQ(indexed->vertexBuffer, nullptr);
	EXPECT_EQ(indexed->primitive, PtPoints);
	EXPECT_EQ(indexed->offset + indexed->count + indexed->minIndex + indexed->maxIndex, 0);

	auto* clear = context->allocBlock<TargetClearRenderBlock>();
	ASSERT_NE(clear, nullptr);
	EXPECT_EQ(clear->clearMask, 0u);
	EXPECT_EQ(clear->color.red + clear->color.green + clear->color.blue + clear->color.alpha, 0.0f);
	EXPECT_EQ(clear->depth, 0.0f);
	EXPECT_EQ(clear->stencil, 0);

	auto* parameters = context->allocBlock<ProgramParameters>();
	ASSERT_NE(parameters, nullptr);
	EXPECT_EQ(parameters->getTechnique(), 0);
	EXPECT_EQ(parameters->getBegin(), nullptr);
	EXPECT_EQ(parameters->getEnd(), nullptr);
	// Blocks start at least on 4-byte boundaries, and on their own alignment.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(indexed) % alignof(IndexedRenderBlock), 0u);
	// This block follows two others in the heap, so its address depends on their sizes, while the
	// indexed block sits at the rewound start.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(parameters) % alignof(ProgramParameters), 0u);
}

}
}
