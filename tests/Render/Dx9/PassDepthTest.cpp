#include "Render/Dx9/RenderFixture.h"

#include "Render/RenderTargetSet.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;

namespace
{

// A quad between two x positions at one depth, as a strip.
void writeSlab(Vertex* vertices, float left, float right, float z)
{
	vertices[0] = { left, 1.0f, z, 0.0f, 0.0f, 0.0f };
	vertices[1] = { right, 1.0f, z, 0.0f, 0.0f, 0.0f };
	vertices[2] = { left, -1.0f, z, 0.0f, 0.0f, 0.0f };
	vertices[3] = { right, -1.0f, z, 0.0f, 0.0f, 0.0f };
}

class PassDepthTest : public RenderFixture
{
protected:
	// A colour program that tests and writes depth, as the shader compiler's programs do.
	Ref<IProgram> depthTestedProgram(const Vector4& color)
	{
		Ref<ProgramResourceDx9> resource = makeProgramResource(ColorPixelShader, 0xD3);
		resource->state.setRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
		resource->state.setRenderState(D3DRS_ZWRITEENABLE, 1);
		resource->state.setRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
		Ref<IProgram> program = m_renderSystem->createProgram(resource);
		if (program)
			program->setVectorParameter(getParameterHandle(L"Color"), color);
		return program;
	}

	Ref<VertexBuffer> slab(float left, float right, float z)
	{
		Ref<VertexBuffer> buffer = m_renderSystem->createVertexBuffer(vertexLayout(), 4 * sizeof(Vertex), false);
		auto* vertices = buffer ? static_cast<Vertex*>(buffer->lock()) : nullptr;
		if (!vertices)
			return nullptr;
		writeSlab(vertices, left, right, z);
		buffer->unlock();
		return buffer;
	}
};

/* A near red slab over the left half is drawn first, a far green slab over the whole target
 * after it: the left half must stay red, the right half turns green. The depth buffer is the
 * set's own, or the view's kept one; a floating-point target cleared by drawing just before
 * must not leave its clear states (no depth test, no depth writes) in the pass.
 */
TEST_F(PassDepthTest, NearDrawnFirstStaysInFrontOfFarDrawnAfter)
{
	struct Case
	{
		const char* name;
		bool ownDepth;
		bool floatClearFirst;
	};
	const Case cases[] = {
		{ "own depth-stencil", true, false },
		{ "kept view depth-stencil", false, false },
		{ "own depth-stencil after a float clear", true, true },
		{ "kept view depth-stencil after a float clear", false, true },
	};
	Ref<IProgram> nearProgram = depthTestedProgram(Vector4(1.0f, 0.0f, 0.0f, 1.0f));
	Ref<IProgram> farProgram = depthTestedProgram(Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	Ref<VertexBuffer> nearSlab = slab(-1.0f, 0.0f, 0.25f);
	Ref<VertexBuffer> farSlab = slab(-1.0f, 1.0f, 0.75f);
	ASSERT_TRUE(nearProgram && farProgram && nearSlab && farSlab);

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<RenderTargetSet> set = createTargetSet(64, 64, TfR8G8B8A8, 0, c.ownDepth);
		Ref<RenderTargetSet> floatSet = createTargetSet(64, 64, TfR32F);
		ASSERT_TRUE(set && floatSet);

		ASSERT_TRUE(m_view->begin());
		const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
		m_view->clear(ClearColor | ClearDepth, &black, 1.0f, 0);
		if (c.floatClearFirst)
		{
			ASSERT_TRUE(m_view->begin(floatSet, 0, true));
			m_view->clear(ClearColor, &black, 1.0f, 0);
			m_view->end();
		}
		ASSERT_TRUE(m_view->begin(set, 0, !c.ownDepth));
		m_view->clear(c.ownDepth ? ClearColor | ClearDepth : ClearColor, &black, 1.0f, 0);
		m_view->setProgram(nearProgram);
		m_view->setVertexBuffer(nearSlab);
		m_view->draw(strip());
		m_view->setProgram(farProgram);
		m_view->setVertexBuffer(farSlab);
		m_view->draw(strip());
		m_view->end();
		m_view->end();
		m_view->present();

		const std::vector<uint8_t> pixels = readTarget(set);
		for (int32_t y : { 0, 31, 63 })
		{
			for (int32_t x : { 0, 20, 31, 32, 45, 63 })
			{
				const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
				const bool near = x < 32;
				EXPECT_EQ(near ? 0xFF : 0x00, pixels[i + 2]) << x << ", " << y;
				EXPECT_EQ(near ? 0x00 : 0xFF, pixels[i + 1]) << x << ", " << y;
			}
		}
	}
}

}
