/*
 * Checks which blocks a static mesh entity queues and where its pixels end up. Tests store a
 * resource, build an entity from its id and call queued, which empties the context, renders one
 * pass and returns the opaque and blended block counts. The blocks stay queued, so a test can pass
 * the same context to drawContext and look at pixels. The view's technique, matrices and times are
 * shared by the calls within a test and stay as last set.
 */
#include <cmath>
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/Static/StaticMeshEntity.h"
#include "Render/Context/ProgramParameters.h"
#include "World/Entity/EntityUpdate.h"
#include "Mesh/Static/StaticMeshResource.h"

namespace korvane::mesh::test
{
namespace
{

Transform at(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

// D3D-style perspective for row vectors: w becomes the view-space z.
Matrix44 perspective(float nearZ, float farZ)
{
	// The last column copies view z into w. A point at x = 40, z = 10 therefore projects to 4,
	// well beyond the screen edge at 1.
	const float q = farZ / (farZ - nearZ);
	return Matrix44(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, q, 1), Vector4(0, 0, -q * nearZ, 0));
}

class StaticMeshTest : public PlainShaderFixture
{
protected:
	Guid storeStatic(const MeshResourceParts& parts, float halfSize = 0.25f)
	{
		Ref<StaticMeshResource> resource = new StaticMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = parts;
		const std::vector<uint8_t> data = quadMeshBytes(halfSize);
		// A new name for each call keeps the meshes stored by one test apart.
		return m_assets.store(L"Static" + std::to_wstring(++m_count), resource, &data);
	}

	//! Renders the entity through the world context in the pass of the technique and counts the queued blocks.
	std::pair<uint32_t, uint32_t> queued(world::Entity* entity, const wchar_t* technique)
	{
		render::RenderContext* renderContext = m_worldContext->getRenderContext();
		// Drops blocks left from an earlier call, so the counts and a later drawContext cover this
		// render alone.
		renderContext->flush();
		m_worldRenderView->setTechnique(render::getParameterHandle(technique));
		m_worldContext->render(m_worldRenderView, entity);
		return { renderContext->getQueuedCount(render::RqOpaque), renderContext->getQueuedCount(render::RqAlphaBlend) };
	}

	int m_count = 0;
};

TEST_F(StaticMeshTest, BlocksOnlyForTechniquesWithParts)
{
	const Guid mesh = storeStatic(partsFor({ L"Default", L"Depth" }));
	Ref<world::Entity> entity = buildEntity(mesh);
	ASSERT_TRUE(entity);
	EXPECT_EQ(std::make_pair(1u, 0u), queued(entity, L"Default"));
	EXPECT_EQ(std::make_pair(1u, 0u), queued(entity, L"Depth"));
	// A technique without parts is no error: the entity is rendered and queues nothing.
	EXPECT_EQ(std::make_pair(0u, 0u), queued(entity, L"Shadow"));
	EXPECT_EQ(std::make_pair(0u, 0u), queued(entity, L"Velocity"));
}

TEST_F(StaticMeshTest, EachListedPartIsOneBlockInItsQueue)
{
	MeshResourceParts parts;
	// All three name mesh part 0, yet they are not combined: two opaque entries and one blended
	// entry give (2, 1).
	parts[L"Default"] = { { L"Test", 0, true }, { L"Test", 0, true }, { L"Test", 0, false } };
	Ref<world::Entity> entity = buildEntity(storeStatic(parts));
	ASSERT_TRUE(entity);
	EXPECT_EQ(std::make_pair(2u, 1u), queued(entity, L"Default"));
}

// The view looks along +z through a 90° frustum from 1 to 100; the quad (half size 1) sits 10 ahead.
TEST_F(StaticMeshTest, CullingQueuesOrSkipsBlocks)
{
	Frustum frustum;
	frustum.buildPerspective(float(M_PI) / 2.0f, 1.0f, 1.0f, 100.0f);
	m_worldRenderView->setCullFrustum(frustum);
	// Built from the same angle and range as the frustum, so that planes and projection describe
	// one view.
	m_worldRenderView->setProjection(perspective(1.0f, 100.0f));
	const Guid mesh = storeStatic(partsFor({ L"Default" }), 1.0f);

	struct Case
	{
		const char* name;
		Transform transform;
		uint32_t blocks;
	};
	// At z = 10 the frustum reaches x = ±10. The quad at 10.5 spans 9.5 to 11.5 and crosses the
	// plane, while the one at 40 starts at 39.
	const Case cases[] = {
		{ "inside", at(0, 0, 10), 1 },
		{ "outside to the right", at(40, 0, 10), 0 },
		{ "outside beyond the far plane", at(0, 0, 150), 0 },
		{ "behind the eye", at(0, 0, -10), 0 },
		{ "straddling the right plane", at(10.5f, 0, 10), 1 },
		{ "straddling the near plane", at(0, 0, 0), 1 },
	};
	for (const Case& c : cases)
	{
		// A new entity for each case, because a draw changes isFirst for good and would spoil the
		// next check.
		Ref<world::Entity> entity = buildEntity(mesh, c.transform);
		ASSERT_TRUE(entity) << c.name;
		EXPECT_EQ(c.blocks, queued(entity, L"Default").first) << c.name;
		// A culled entity still counts as not yet drawn, so its previous transform keeps following
		// until it first becomes visible.
		EXPECT_EQ(c.blocks != 0, !checkedCast<MeshEntity>(entity)->isFirst()) << c.name;
	}
}

TEST_F(StaticMeshTest, DrawsAtItsTransform)
{
	Ref<world::Entity> entity = buildEntity(storeStatic(partsFor({ L"Default" })), at(0.5f, 0.0f, 0.0f));
	ASSERT_TRUE(entity);
	// The view moves everything up by 0.5.
	Matrix44 view = Matrix44::identity();
	view.setRow(3, Vector4(0.0f, 0.5f, 0.0f, 1.0f));
	m_worldRenderView->setView(view);
	EXPECT_EQ(std::make_pair(1u, 0u), queued(entity, L"Default"));

	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	// Quad of half size 0.25 around (0.5, 0.5) in device coordinates.
	EXPECT_EQ(255, red(pixels, pixelX(0.5f), pixelY(0.5f)));
	// The quad covers 0.25 to 0.75 across and up, so this point lies just inside its lower right
	// corner.
	EXPECT_EQ(255, red(pixels, pixelX(0.7f), pixelY(0.3f)));
	// Where the quad would be drawn if the view matrix were left out.
	EXPECT_EQ(0, red(pixels, pixelX(0.5f), pixelY(0.0f)));
	EXPECT_EQ(0, red(pixels, pixelX(-0.5f), pixelY(0.5f)));
	// Just past the right edge at 0.75, which bounds the quad's size as well as its place.
	EXPECT_EQ(0, red(pixels, pixelX(0.85f), pixelY(0.5f)));
}

// Between two steps the entity is drawn at the interpolated transform, not the newest one.
TEST_F(StaticMeshTest, DrawsBetweenSteps)
{
	Ref<MeshEntity> entity = checkedCast<MeshEntity>(buildEntity(storeStatic(partsFor({ L"Default" })), at(-0.5f, 0.0f, 0.0f)));
	ASSERT_TRUE(entity);
	// This first draw starts the transform history. Without it the later setTransform would move
	// the previous transform too, and the quad would appear at 0.5.
	EXPECT_EQ(std::make_pair(1u, 0u), queued(entity, L"Default"));
	const world::EntityUpdate update(1.0f / 60.0f);
	// Makes -0.5 the previous transform; the new one set next is the end of the step.
	entity->update(&update);
	entity->setTransform(at(0.5f, 0.0f, 0.0f));
	// The last argument is the fraction of the step: halfway from -0.5 to 0.5 puts the centre at
	// 0.
	m_worldRenderView->setTimes(0.0f, 1.0f / 60.0f, 0.5f);
	EXPECT_EQ(std::make_pair(1u, 0u), queued(entity, L"Default"));

	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	EXPECT_EQ(255, red(pixels, pixelX(0.0f), pixelY(0.0f)));
	// Lit here would mean the newest transform was used; lit at -0.5, the previous one.
	EXPECT_EQ(0, red(pixels, pixelX(0.5f), pixelY(0.0f)));
	EXPECT_EQ(0, red(pixels, pixelX(-0.5f), pixelY(0.0f)));
}

// The entity's callback adds its parameters after the mesh's own: here a colour for the pixel shader.
class GreenCallback : public IMeshParameterCallback
{
public:
	void setParameters(render::ProgramParameters* programParameters) override
	{
		// Counting lets the test see that the callback runs once for each queued block, not once
		// for the entity.
		++calls;
		programParameters->setVectorParameter(render::getParameterHandle(L"Color"), Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	}

	int calls = 0;
};

TEST_F(StaticMeshTest, ParameterCallbackAddsToEachBlock)
{
	MeshResourceParts parts;
	// One opaque and one blended part, so the callback is tested in both queues.
	parts[L"Default"] = { { L"Test", 0, true }, { L"Test", 0, false } };
	Ref<MeshEntity> entity = checkedCast<MeshEntity>(buildEntity(storeStatic(parts)));
	ASSERT_TRUE(entity);
	GreenCallback callback;
	entity->setParameterCallback(&callback);
	EXPECT_EQ(std::make_pair(1u, 1u), queued(entity, L"Default"));
	EXPECT_EQ(2, callback.calls);

	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	// Rows are 64 pixels of four bytes. Green is at offset 1 and red at offset 2, so the pair
	// below tells the callback's colour from a red quad.
	const size_t centre = size_t(pixelY(0.0f) * 64 + pixelX(0.0f)) * 4;
	EXPECT_EQ(0, pixels[centre + 2]);
	EXPECT_EQ(255, pixels[centre + 1]);
}

TEST_F(StaticMeshTest, MissingMeshGivesEmptyBoxAndNoBlocks)
{
	const Guid mesh = storeStatic(partsFor({ L"Default" }));
	Ref<StaticMeshEntity> entity = checkedCast<StaticMeshEntity>(buildEntity(mesh));
	ASSERT_TRUE(entity);
	// The mesh is dropped only after the entity was built, so the entity is left holding a
	// reference with nothing behind it.
	m_assets.resourceManager->flush(mesh);
	EXPECT_TRUE(entity->getBoundingBox().empty());
	EXPECT_EQ(std::make_pair(0u, 0u), queued(entity, L"Default"));
	// With nothing queued the entity has not been drawn, just as when it is culled.
	EXPECT_TRUE(entity->isFirst());
}

}
}
