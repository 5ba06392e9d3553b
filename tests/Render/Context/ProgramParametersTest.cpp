/*
 * Checks how a parameter list is written into a render context's heap and later replayed onto a
 * shader. The layout tests open a list at a chosen alignment and compare its raw bytes; the others
 * end the list, apply it with fixup or through render blocks, and read what recording programs and
 * views were given. The order is fixed: allocate the list, beginParameters, the setters,
 * endParameters, then apply. Records are written at the heap's current position, so a list has to
 * be ended before anything else is allocated, and flush ends the life of what it holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/SystemIndexBuffer.h"
#include "Render/Resource/SystemVertexBuffer.h"
#include "ContextFakes.h"

namespace korvane::render::test
{
namespace
{

using Calls = std::vector<std::string>;

// Copies the bytes instead of casting the pointer, so reading an integer out of the byte heap
// breaks no alignment or aliasing rule.
int32_t load32(const uint8_t* at)
{
	int32_t value;
	std::memcpy(&value, at, 4);
	return value;
}

float loadFloat(const uint8_t* at)
{
	float value;
	std::memcpy(&value, at, 4);
	return value;
}

// A list opened at a chosen remainder of 16 within the heap.
class ParameterLayoutTest : public ::testing::Test
{
protected:
	Ref<RenderContext> m_context = new RenderContext(4096);
	ProgramParameters* m_parameters = nullptr;

	uint8_t* openAt(uint32_t remainder)
	{
		m_parameters = m_context->allocBlock<ProgramParameters>();
		// The list opens where this allocation ends. Adding 16 bytes does not change an address's
		// remainder of 16, so the list starts with the remainder asked for; the check below
		// confirms it.
		EXPECT_NE(m_context->alloc(16, remainder), nullptr);
		m_parameters->beginParameters(m_context);
		uint8_t* begin = const_cast<uint8_t*>(m_parameters->getBegin());
		EXPECT_EQ(reinterpret_cast<uintptr_t>(begin) % 16, remainder);
		return begin;
	}
};

// Byte offsets of the values from the start of a record whose address has the given remainder of
// 16. With remainder 8, a vector may start at 8 + 8 = 16, already a boundary, so its offset is 8;
// array values may start at 8 + 12 = 20, move up to 32 and get offset 24.
struct ArrayLayout
{
	uint32_t remainder;
	uint32_t vectorValue;
	uint32_t arrayValue;
};

// Worked out from the record rules: a vector value starts at the first 16-byte boundary at or
// after offset 8, an array's values at or after offset 12.
const ArrayLayout c_layouts[] = {
	{ 0, 16, 16 },
	{ 4, 12, 12 },
	{ 8, 8, 24 },
	{ 12, 20, 20 },
};

TEST_F(ParameterLayoutTest, VectorAndMatrixValuesStartOnSixteenByteBoundaries)
{
	for (const ArrayLayout& layout : c_layouts)
	{
		SCOPED_TRACE(layout.remainder);
		const Vector4 vector(1.0f, 2.0f, 3.0f, 4.0f);
		const Vector4 vectors[2] = { Vector4(5.0f, 6.0f, 7.0f, 8.0f), Vector4(9.0f, 10.0f, 11.0f, 12.0f) };
		Matrix44 matrix;
		// Off the diagonal, so a transposed copy would fail the byte comparison.
		matrix(2, 3) = 7.0f;

		struct Case
		{
			int32_t code;
			uint32_t valueOffset;
			uint32_t valueSize;
			const void* value;
			// Array records store their element count at offset 8, which pushes the earliest place
			// for values from 8 to 12.
			bool counted;
		};
		const Case cases[] = {
			{ 3, layout.vectorValue, 16, &vector, false },
			{ 4, layout.arrayValue, 32, vectors, true },
			{ 5, layout.vectorValue, 64, &matrix, false },
			{ 6, layout.arrayValue, 64, &matrix, true },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.code);
			// The previous case's list and record pointer are not used past this flush; openAt
			// allocates a new list and fetches its start again.
			m_context->flush();
			uint8_t* record = openAt(layout.remainder);
			switch (c.code)
			{
			case 3:
				m_parameters->setVectorParameter(41, vector);
				break;
			case 4:
				m_parameters->setVectorArrayParameter(41, vectors, 2);
				break;
			case 5:
				m_parameters->setMatrixParameter(41, matrix);
				break;
			default:
				m_parameters->setMatrixArrayParameter(41, &matrix, 1);
				break;
			}
			m_parameters->endParameters(m_context);
			EXPECT_EQ(load32(record), 41);
			EXPECT_EQ(load32(record + 4), c.code);
			if (c.counted)
			{
				// The stored count is in elements, not bytes: 32 / 16 = 2 vectors, 64 / 64 = 1
				// matrix.
				EXPECT_EQ(load32(record + 8), int32_t(c.valueSize / (c.code == 4 ? 16 : 64)));
			}
			EXPECT_EQ(std::memcmp(record + c.valueOffset, c.value, c.valueSize), 0);
			EXPECT_EQ(m_parameters->getEnd(), record + c.valueOffset + c.valueSize);
			// Ending the list moves the heap's current position to the list's end, with no padding
			// added.
			EXPECT_EQ(m_context->getHeapCurrent(), m_parameters->getEnd());
		}
	}
}

TEST_F(ParameterLayoutTest, ScalarRecordsFollowEachOtherOnFourByteBoundaries)
{
	uint8_t* begin = openAt(0);
	ITexture* texture = new FakeTexture();
	const float floats[3] = { 0.5f, 1.5f, 2.5f };
	m_parameters->setBooleanParameter(7, true);
	m_parameters->setFloatParameter(8, 3.25f);
	m_parameters->setFloatArrayParameter(9, floats, 3);
	m_parameters->setTextureParameter(10, texture);
	m_parameters->setStencilReference(0x11223344u);
	m_parameters->setBooleanParameter(11, false);
	m_parameters->endParameters(m_context);

	// Switch: 8-byte header and one byte; the next record starts 12 bytes in.
	EXPECT_EQ(load32(begin + 0), 7);
	// The second word tells fixup how to read the rest: 0 is a switch, 1 a float, 2 a float array,
	// 7 a texture and 8 a stencil reference.
	EXPECT_EQ(load32(begin + 4), 0);
	EXPECT_EQ(begin[8], 1);
	EXPECT_EQ(load32(begin + 12), 8);
	EXPECT_EQ(load32(begin + 16), 1);
	EXPECT_EQ(loadFloat(begin + 20), 3.25f);
	EXPECT_EQ(load32(begin + 24), 9);
	EXPECT_EQ(load32(begin + 28), 2);
	// The count comes first, then the floats at 36, 40 and 44, so the texture record starts at 48.
	EXPECT_EQ(load32(begin + 32), 3);
	EXPECT_EQ(loadFloat(begin + 36), 0.5f);
	EXPECT_EQ(loadFloat(begin + 44), 2.5f);
	// The texture record holds the pointer (pointer-sized here) after its header.
	EXPECT_EQ(load32(begin + 48), 10);
	EXPECT_EQ(load32(begin + 52), 7);
	ITexture* stored;
	std::memcpy(&stored, begin + 56, sizeof(stored));
	EXPECT_EQ(stored, texture);
	// With 8-byte pointers this is 64; taking the size from the pointer type keeps the offsets
	// below right for other widths.
	const uint32_t stencilAt = 56 + sizeof(ITexture*);
	// The stencil reference belongs to no parameter, so its handle word is 0.
	EXPECT_EQ(load32(begin + stencilAt), 0);
	EXPECT_EQ(load32(begin + stencilAt + 4), 8);
	EXPECT_EQ(uint32_t(load32(begin + stencilAt + 8)), 0x11223344u);
	EXPECT_EQ(load32(begin + stencilAt + 12), 11);
	EXPECT_EQ(begin[stencilAt + 20], 0);
	// The closing switch ends one byte after its header. Padding is added before a following
	// record, not after the last one, so the end need not be a multiple of 4.
	EXPECT_EQ(m_parameters->getEnd(), begin + stencilAt + 21);

	// The next allocation starts where the list ends.
	EXPECT_EQ(m_context->alloc(1), begin + stencilAt + 21);
}

// A shader with two techniques: "A" picks program a0 or a1 by the switch, "B" has program b.
class ParameterApplyTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_shader = new Shader();
		// Gives the switch bit 1 of the combination. Technique A's mask lets that bit through, so
		// switch off finds the entry for 0 (a0) and switch on the entry for 1 (a1).
		m_shader->setParameterBit(m_switch, 1);
		Shader::Technique& a = m_shader->addTechnique(m_techniqueA);
		a.mask = 1;
		a.combinations.push_back({ 0, Ref<IProgram>(m_a0) });
		a.combinations.push_back({ 1, Ref<IProgram>(m_a1) });
		Shader::Technique& b = m_shader->addTechnique(m_techniqueB);
		b.combinations.push_back({ 0, Ref<IProgram>(m_b) });
		// With A selected and the bit clear, a0 is current when a test starts.
		m_shader->setTechnique(m_techniqueA);
		m_parameters = m_context->allocBlock<ProgramParameters>();
		// The list is left open: a test adds its own records and must call endParameters before
		// fixup.
		m_parameters->beginParameters(m_context);
	}

	const int32_t m_techniqueA = getParameterHandle(L"ParameterApplyTest.A");
	const int32_t m_techniqueB = getParameterHandle(L"ParameterApplyTest.B");
	const int32_t m_switch = getParameterHandle(L"ParameterApplyTest.Switch");
	const int32_t m_value = getParameterHandle(L"ParameterApplyTest.Value");
	const int32_t m_sampler = getParameterHandle(L"ParameterApplyTest.Sampler");
	Ref<RecordingProgram> m_a0 = new RecordingProgram("a0");
	Ref<RecordingProgram> m_a1 = new RecordingProgram("a1");
	Ref<RecordingProgram> m_b = new RecordingProgram("b");
	Ref<Shader> m_shader;
	Ref<RenderContext> m_context = new RenderContext(4096);
	ProgramParameters* m_parameters = nullptr;

	std::string h(int32_t handle) const { return std::to_string(handle); }
};

TEST_F(ParameterApplyTest, EmptyListWithoutTechniqueChangesNothing)
{
	// Set on the shader itself, outside the list. An empty list must leave this bit alone rather
	// than reset the combination to 0.
	m_shader->setCombination(m_switch, true);
	m_parameters->endParameters(m_context);
	m_parameters->fixup(m_shader);
	EXPECT_EQ(m_shader->getCurrentProgram(), m_a1.ptr());
	EXPECT_EQ(m_shader->getCombination(), 1u);
	EXPECT_TRUE(m_a0->calls.empty() && m_a1->calls.empty() && m_b->calls.empty());
}

TEST_F(ParameterApplyTest, ValuesReachTheProgramSelectedWhenTheyAreRead)
{
	const Vector4 vector(1.0f, 2.0f, 3.0f, 4.0f);
	Matrix44 matrix;
	matrix(0, 3) = 5.0f;
	const float floats[2] = { 6.0f, 7.0f };
	m_parameters->setTechnique(m_techniqueA);
	m_parameters->setFloatParameter(m_value, 1.0f);
	// Splits the list. During fixup the 1.0 before it goes to a0; the switch then makes a1
	// current, and the values after it go there, although the handle stays the same.
	m_parameters->setBooleanParameter(m_switch, true);
	m_parameters->setFloatParameter(m_value, 2.0f);
	m_parameters->setFloatArrayParameter(m_value, floats, 2);
	m_parameters->setVectorParameter(m_value, vector);
	m_parameters->setVectorArrayParameter(m_value, &vector, 1);
	m_parameters->setMatrixParameter(m_value, matrix);
	m_parameters->setMatrixArrayParameter(m_value, &matrix, 1);
	m_parameters->setStencilReference(9);
	m_parameters->endParameters(m_context);

	m_parameters->fixup(m_shader);
	EXPECT_EQ(m_a0->calls, (Calls{ "a0 float " + h(m_value) + " 1.000000" }));
	EXPECT_EQ(m_a1->calls, (Calls{ "a1 float " + h(m_value) + " 2.000000", "a1 floats " + h(m_value) + " 6.000000 7.000000 ",
							   "a1 vector " + h(m_value) + " 1,2,3,4", "a1 vectors " + h(m_value) + " 1,2,3,4 ",
							   "a1 matrix " + h(m_value) + " 1,0,0,5,0,1,0,0,0,0,1,0,0,0,0,1",
							   "a1 matrices " + h(m_value) + " 1,0,0,5,0,1,0,0,0,0,1,0,0,0,0,1 ", "a1 stencil 0 9" }));
	EXPECT_EQ(m_shader->getCurrentProgram(), m_a1.ptr());
}

TEST_F(ParameterApplyTest, TechniqueOfTheListIsSelectedFirst)
{
	// A is current from SetUp, so a value arriving at b shows that the list's technique takes
	// effect before its first value is read.
	m_parameters->setTechnique(m_techniqueB);
	m_parameters->setFloatParameter(m_value, 3.0f);
	m_parameters->endParameters(m_context);
	m_parameters->fixup(m_shader);
	EXPECT_EQ(m_shader->getCurrentProgram(), m_b.ptr());
	EXPECT_EQ(m_b->calls, (Calls{ "b float " + h(m_value) + " 3.000000" }));
	EXPECT_TRUE(m_a0->calls.empty());
}

TEST_F(ParameterApplyTest, SwitchOffClearsTheBitAndUnknownSwitchChangesNothing)
{
	m_shader->setCombination(m_switch, true);
	// A handle without a bit in the shader. The bit set above must survive this record, so 1.0
	// still reaches a1; switching off then takes the combination from 1 to 0, and 2.0 reaches a0.
	m_parameters->setBooleanParameter(getParameterHandle(L"ParameterApplyTest.Unknown"), true);
	m_parameters->setFloatParameter(m_value, 1.0f);
	m_parameters->setBooleanParameter(m_switch, false);
	m_parameters->setFloatParameter(m_value, 2.0f);
	m_parameters->endParameters(m_context);
	m_parameters->fixup(m_shader);
	EXPECT_EQ(m_a1->calls, (Calls{ "a1 float " + h(m_value) + " 1.000000" }));
	EXPECT_EQ(m_a0->calls, (Calls{ "a0 float " + h(m_value) + " 2.000000" }));
	EXPECT_EQ(m_shader->getCombination(), 0u);
}

TEST_F(ParameterApplyTest, ValuesWithoutAProgramAreSkipped)
{
	// The shader has no such technique. Selecting it leaves no current program instead of keeping
	// a0, and the values that follow have nowhere to go.
	m_parameters->setTechnique(getParameterHandle(L"ParameterApplyTest.Missing"));
	m_parameters->setFloatParameter(m_value, 1.0f);
	m_parameters->setStencilReference(3);
	m_parameters->endParameters(m_context);
	m_parameters->fixup(m_shader);
	EXPECT_EQ(m_shader->getCurrentProgram(), nullptr);
	EXPECT_TRUE(m_a0->calls.empty() && m_a1->calls.empty() && m_b->calls.empty());
}

TEST_F(ParameterApplyTest, NullTextureRecordEmptiesTheShadersEntry)
{
	Ref<FakeTexture> texture = new FakeTexture();
	m_shader->setTextureParameter(m_sampler, resource::ResourceRef<ITexture>(texture.ptr()));
	// A null texture is a record like the others and must replace the entry set above, not be
	// skipped.
	m_parameters->setTextureParameter(m_sampler, nullptr);
	m_parameters->endParameters(m_context);
	m_parameters->fixup(m_shader);

	RecordingView view;
	// Textures reach the program here and not in fixup, which merely changes the shader's entry.
	m_shader->draw(&view, Primitives());
	EXPECT_EQ(m_a0->calls, (Calls{ "a0 texture " + h(m_sampler) + " null" }));
	EXPECT_EQ(view.calls, (Calls{ "program", "draw" }));
}

TEST_F(ParameterApplyTest, TextureIsHeldUntilFlushWhateverTimesTheListIsApplied)
{
	Ref<FakeTexture> texture = new FakeTexture();
	// Counts the local reference, so the checks below measure just what the list, shader and
	// program add.
	const int32_t alone = texture->getReferenceCount();
	m_parameters->setTextureParameter(L"ParameterApplyTest.Sampler", texture);
	m_parameters->endParameters(m_context);
	// The list takes its own reference when the record is written, since the heap stores a bare
	// pointer.
	EXPECT_EQ(texture->getReferenceCount(), alone + 1);

	// Applying twice must neither add to the list's reference nor give it up, as one list can
	// serve several blocks.
	m_parameters->fixup(m_shader);
	m_parameters->fixup(m_shader);
	RecordingView view;
	m_shader->draw(&view, Primitives());
	EXPECT_EQ(m_a0->calls, (Calls{ "a0 texture " + h(m_sampler) + " set" }));
	// The recording program holds the texture too; letting go here keeps it out of the next count.
	m_a0->textures.clear();

	// Drops the shader's reference with the shader, leaving the local one and the list's, which
	// flush then releases.
	m_shader = nullptr;
	EXPECT_EQ(texture->getReferenceCount(), alone + 1);
	m_context->flush();
	EXPECT_EQ(texture->getReferenceCount(), alone);
}

// Records never reach past the heap's end; a list that runs out of room is emptied and its block dropped.
TEST(ParameterHeapBound, ListThatDoesNotFitIsEmptiedAndItsBlockDropped)
{
	Ref<RenderContext> context = new RenderContext(256);
	auto* parameters = context->allocBlock<ProgramParameters>();
	ASSERT_NE(parameters, nullptr);
	uint8_t* begin = context->getHeapCurrent();
	// Eight matrices of 64 bytes need 512 bytes, twice the whole heap.
	Matrix44 matrices[8];
	Ref<FakeTexture> texture = new FakeTexture();
	const int32_t alone = texture->getReferenceCount();

	parameters->beginParameters(context);
	parameters->setFloatParameter(1, 1.0f);
	parameters->setMatrixArrayParameter(2, matrices, 8);
	// Small records after the one that did not fit are not written either.
	parameters->setFloatParameter(3, 1.0f);
	// Refused because the list has already overflowed, so no reference may be taken either:
	// nothing would be recorded to give it back.
	parameters->setTextureParameter(4, texture);
	EXPECT_TRUE(parameters->isOverflowed());
	EXPECT_LE(parameters->getEnd(), context->getHeapEnd());
	EXPECT_EQ(texture->getReferenceCount(), alone);
	parameters->endParameters(context);
	EXPECT_EQ(parameters->getEnd(), parameters->getBegin());
	// The float that did fit is given up as well. The heap returns to where the list began, so the
	// block allocated next finds room.
	EXPECT_EQ(context->getHeapCurrent(), begin);

	auto* block = context->allocBlock<NullRenderBlock>();
	ASSERT_NE(block, nullptr);
	block->programParams = parameters;
	korvane::test::LogCapture warnings(log::warning);
	// Dropping happens when the block is drawn into a queue: it is not queued and one warning is
	// logged, hence two lines for the two draws.
	context->draw(RqOpaque, block);
	context->draw(RqOverlay, block);
	EXPECT_EQ(context->getQueuedCount(RqOpaque) + context->getQueuedCount(RqOverlay), 0u);
	ASSERT_EQ(warnings.lines().size(), 2u);
	EXPECT_NE(warnings.lines()[0].find(L"dropped"), std::wstring::npos);
}

TEST(ParameterHeapBound, RecordEndingExactlyAtTheHeapsEndDoesNotFit)
{
	// The float record needs 12 bytes. With 16 left it fits and 4 remain; with 12 left it would
	// end exactly at the heap's end, which counts as overflow, so the list comes out empty.
	for (const uint32_t room : { 16u, 12u })
	{
		SCOPED_TRACE(room);
		Ref<RenderContext> context = new RenderContext(256);
		auto* parameters = context->allocBlock<ProgramParameters>();
		ASSERT_NE(parameters, nullptr);
		// Uses up the heap except for the last room bytes.
		const uint32_t used = uint32_t(context->getHeapEnd() - context->getHeapCurrent()) - room;
		ASSERT_NE(context->alloc(used), nullptr);
		parameters->beginParameters(context);
		// A float record takes 12 bytes.
		parameters->setFloatParameter(1, 1.0f);
		parameters->endParameters(context);
		EXPECT_EQ(parameters->isOverflowed(), room == 12u);
		EXPECT_EQ(parameters->getEnd() - parameters->getBegin(), room == 12u ? 0 : 12);
	}
}

class BlockRenderTest : public ParameterApplyTest
{
protected:
	RecordingView m_view;
	Ref<SystemVertexBuffer> m_vertices = new SystemVertexBuffer(64);
	Ref<SystemIndexBuffer> m_indices = new SystemIndexBuffer(ItUInt16, 12);

	template <typename Block>
	Block* drawingBlock()
	{
		auto* block = m_context->allocBlock<Block>();
		block->shader = m_shader;
		// Blocks share one list, so it is applied once for each block rendered.
		block->programParams = m_parameters;
		return block;
	}

	void setUpParameters()
	{
		// One value per application: the number of lines in a0 tells how many times the list was
		// applied.
		m_parameters->setFloatParameter(m_value, 4.0f);
		m_parameters->endParameters(m_context);
	}
};

TEST_F(BlockRenderTest, DrawingBlocksApplyParametersSetBuffersAndDraw)
{
	setUpParameters();
	auto* nonIndexed = drawingBlock<NonIndexedRenderBlock>();
	nonIndexed->vertexBuffer = m_vertices;
	nonIndexed->primitive = PtTriangleStrip;
	nonIndexed->offset = 3;
	nonIndexed->count = 2;
	auto* indexed = drawingBlock<IndexedRenderBlock>();
	indexed->vertexBuffer = m_vertices;
	indexed->indexBuffer = m_indices;
	indexed->primitive = PtTriangles;
	indexed->offset = 1;
	indexed->count = 4;
	indexed->minIndex = 2;
	indexed->maxIndex = 9;
	Primitives lines{ PtLines, false, 5, 6, 0, 0 };
	auto* simple = drawingBlock<SimpleRenderBlock>();
	simple->vertexBuffer = m_vertices;
	// The block keeps the address of this local, so lines must live until render has returned.
	simple->primitives = &lines;
	auto* null = drawingBlock<NullRenderBlock>();

	for (RenderBlock* block : std::vector<RenderBlock*>{ nonIndexed, indexed, simple, null })
		m_context->draw(RqOverlay, block);
	m_context->render(&m_view, RqOverlay);

	// By block: vertices, program, draw for the non-indexed one; indices first for the indexed
	// one; the simple one also sets indices; the null block leaves no line in the view.
	EXPECT_EQ(m_view.calls, (Calls{ "vertices", "program", "draw", "indices", "vertices", "program", "draw", "indices", "vertices",
								"program", "draw" }));
	ASSERT_EQ(m_view.draws.size(), 3u);
	const Primitives& a = m_view.draws[0];
	EXPECT_TRUE(a.type == PtTriangleStrip && !a.indexed && a.offset == 3 && a.count == 2 && a.minIndex == 0 && a.maxIndex == 0);
	const Primitives& b = m_view.draws[1];
	EXPECT_TRUE(b.type == PtTriangles && b.indexed && b.offset == 1 && b.count == 4 && b.minIndex == 2 && b.maxIndex == 9);
	const Primitives& c = m_view.draws[2];
	EXPECT_TRUE(c.type == PtLines && !c.indexed && c.offset == 5 && c.count == 6);
	EXPECT_EQ(m_view.vertexBuffers, (std::vector<const void*>{ m_vertices.ptr(), m_vertices.ptr(), m_vertices.ptr() }));
	// The second entry is the simple block's: having no index buffer, it sets null, so the one
	// from the indexed block does not stay bound.
	EXPECT_EQ(m_view.indexBuffers, (std::vector<const void*>{ m_indices.ptr(), nullptr }));
	EXPECT_EQ(m_view.programs, (std::vector<const void*>{ m_a0.ptr(), m_a0.ptr(), m_a0.ptr() }));
	// Every block applied the list, the null block too.
	EXPECT_EQ(m_a0->calls.size(), 4u);
}

TEST_F(BlockRenderTest, BuffersAreSetEvenWhenTheShaderHasNoProgram)
{
	m_parameters->setTechnique(getParameterHandle(L"ParameterApplyTest.Missing"));
	m_parameters->endParameters(m_context);
	auto* indexed = drawingBlock<IndexedRenderBlock>();
	indexed->vertexBuffer = m_vertices;
	indexed->indexBuffer = m_indices;
	indexed->count = 1;
	// Rendered directly, without a queue. The block sets its buffers before the shader finds that
	// it has no program, so "program" and "draw" are missing.
	indexed->render(&m_view);
	EXPECT_EQ(m_view.calls, (Calls{ "indices", "vertices" }));
}

TEST_F(BlockRenderTest, TargetBlocksDriveTheViewsTargetStack)
{
	auto* begin = m_context->allocBlock<TargetBeginRenderBlock>();
	begin->renderTarget = 2;
	begin->keepDepthStencil = true;
	// Left at its defaults, which ask for no clearing; such a block must not call the view, so one
	// "clear" line is expected from two blocks.
	auto* emptyClear = m_context->allocBlock<TargetClearRenderBlock>();
	auto* clear = m_context->allocBlock<TargetClearRenderBlock>();
	clear->clearMask = ClearColor | ClearDepth;
	clear->color.red = 0.5f;
	clear->depth = 1.0f;
	clear->stencil = 3;
	auto* end = m_context->allocBlock<TargetEndRenderBlock>();
	// Blocks of this queue are rendered in the order they were drawn, which keeps the clear
	// between begin and end.
	for (RenderBlock* block : std::vector<RenderBlock*>{ begin, emptyClear, clear, end })
		m_context->draw(RqOverlay, block);
	m_context->render(&m_view, RqOverlay);
	EXPECT_EQ(m_view.calls, (Calls{ "begin 2 keep", "clear 3 0.500000 1.000000 3", "end" }));
	EXPECT_TRUE(m_a0->calls.empty());
}

}
}
