/*
 * Draws a skinned mesh of two squares at two times of a clip and reads back pixels to show that
 * the bones move the geometry. Mesh, skeleton, clip and state graph are stored as assets and reach
 * one another by GUID; the entity is then built from its description through the entity builder.
 * The vertex data, the bone map and the shader's bone array must agree on the order of the two
 * bones, as nothing else ties a square to its bone. Each pose is made by an update followed by a
 * draw.
 */
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/AnimatedMeshEntityFactory.h"
#include "Animation/AnimationFactory.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/AnimationTestSupport.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::animation::test
{
namespace
{

// Blends two bones by the weights in the custom element; row vectors throughout.
const char* TwoBoneVertexShader = R"(
float4x4 World : register(c0);
float4x4 View : register(c4);
float4x4 Projection : register(c8);
float4x4 Bones[2] : register(c12);
float4 main(float3 p : POSITION0, float2 w : TEXCOORD0) : POSITION0
{
	float4 v = float4(p, 1.0);
	float4 s = w.x * mul(Bones[0], v) + w.y * mul(Bones[1], v);
	return mul(Projection, mul(View, mul(World, s)));
}
)";

/*! Two squares of half size 0.15, one weighted wholly to bone 0 around (−0.5, 0), the other to
 * bone 1 around (0.5, 0), in the plane z = 0.5.
 */
std::vector<uint8_t> twoSquares()
{
	using mesh::test::toBytes;
	// A vertex is five floats, 20 bytes: the position at offset 0 and the two weights at offset
	// 12, right after its three floats. The order of the values inserted below must follow this
	// layout.
	const render::VertexElements layout = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuCustom, render::DtFloat2, 12, 0) };
	std::vector<float> vertices;
	for (int square = 0; square < 2; ++square)
	{
		const float x = square == 0 ? -0.5f : 0.5f;
		const float w0 = square == 0 ? 1.0f : 0.0f;
		// The corners run top left, top right, bottom left, bottom right, the order the index list
		// counts on.
		const float corners[4][2] = { { -0.15f, 0.15f }, { 0.15f, 0.15f }, { -0.15f, -0.15f }, { 0.15f, -0.15f } };
		// The weights are (1, 0) for the first square and (0, 1) for the second. They add up to 1,
		// so the shader's blend yields the matrix of a single bone.
		for (const auto& c : corners)
			vertices.insert(vertices.end(), { x + c[0], c[1], 0.5f, w0, 1.0f - w0 });
	}
	// The second square repeats the first one's two triangles with 4 added, as its vertices start
	// at index 4: 2, 1, 3 becomes 6, 5, 7.
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7 };
	// Minimum corner, then maximum: −0.5 − 0.15 = −0.65 and 0.5 + 0.15 = 0.65 in x, flat in z.
	const float box[6] = { -0.65f, -0.15f, 0.5f, 0.65f, 0.15f, 0.5f };
	mesh::test::MeshStreamWriter writer;
	writer.writeMesh(layout, toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Squares", mesh::test::indexedTriangles(4, 7) } }, box);
	return writer.bytes();
}

class AnimatedMeshDrawTest : public mesh::test::MeshFixture
{
protected:
	void SetUp() override
	{
		MeshFixture::SetUp();
		// A fatal failure in the base SetUp returns from that function alone, so it has to be
		// asked for here before the members are used.
		if (HasFatalFailure())
			return;
		m_assets.resourceManager->addFactory(new AnimationFactory(m_assets.database));
	}

	//! The pixels of one frame of the entity, drawn through the world context.
	std::vector<uint8_t> draw(world::Entity* entity)
	{
		render::RenderContext* renderContext = m_worldContext->getRenderContext();
		renderContext->flush();
		m_worldContext->render(m_worldRenderView, entity);
		return drawContext(renderContext);
	}
};

// The clip lifts the left square's bone by 0.5 and lowers the right one's by 0.5 half a second in;
// drawn at 0 s and at 0.5 s, the squares' pixels move.
TEST_F(AnimatedMeshDrawTest, PixelsMoveBetweenTwoPoses)
{
	// Register and register count of each parameter, matching the shader source: Bones starts at
	// c12 and takes 8 registers, four for each of its two matrices.
	const Guid shader = addShader(L"Test", TwoBoneVertexShader,
		{ { L"World", 0, 4 }, { L"View", 4, 4 }, { L"Projection", 8, 4 }, { L"Bones", 12, 8 } });
	Ref<mesh::SkinnedMeshResource> meshResource = new mesh::SkinnedMeshResource();
	meshResource->setShader(shader);
	meshResource->getParts() = mesh::test::partsFor({ L"Default" });
	// Left is 0 and Right is 1 because the shader weights Bones[0] by w.x and Bones[1] by w.y. The
	// names have to equal those of the skeleton's bones below.
	meshResource->getBoneMap() = { { L"Left", 0 }, { L"Right", 1 } };
	const std::vector<uint8_t> meshData = twoSquares();
	const Guid meshGuid = m_assets.store(L"Figure/Mesh", meshResource, &meshData);

	const Guid skeletonGuid = m_assets.store(L"Figure/Skeleton",
		makeSkeleton({ makeBone(L"Left", -1, Vector4(-0.5f, 0, 0, 1), 0.1f), makeBone(L"Right", -1, Vector4(0.5f, 0, 0, 1), 0.1f) }));

	Ref<Animation> clip = new Animation();
	clip->addKeyPose(0.0f, Pose());
	// 0.5 s is a key itself, so the second pose needs no interpolated value. Left goes from (−0.5,
	// 0) to (−0.5, 0.5), and its square then covers y from 0.35 to 0.65, clear of the old centre.
	clip->addKeyPose(0.5f, makePose({ { 0, Vector4(0, 0.5f, 0, 0) }, { 1, Vector4(0, -0.5f, 0, 0) } }));
	clip->addKeyPose(1.0f, Pose());
	Ref<State> state = new State();
	state->setName(L"Wave");
	state->setAnimation(m_assets.store(L"Figure/Wave", clip));
	Ref<StateGraph> graph = new StateGraph();
	graph->addState(state);
	graph->setRootState(state);
	Ref<StatePoseControllerData> controller = new StatePoseControllerData();
	controller->setStateGraph(m_assets.store(L"Figure/Graph", graph));

	Ref<AnimatedMeshEntityData> data = new AnimatedMeshEntityData();
	data->setName(L"Figure");
	data->setMesh(meshGuid);
	data->setSkeleton(skeletonGuid);
	data->setPoseController(controller);
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new AnimatedMeshEntityFactory(m_assets.resourceManager, nullptr));
	builder->begin(nullptr);
	Ref<AnimatedMeshEntity> entity = checkedCast<AnimatedMeshEntity>(builder->create(data));
	builder->end();
	ASSERT_TRUE(entity);

	// Each update poses the skeleton at the clip's time, then advances it by the step.
	world::EntityUpdate step(0.5f);
	// Poses at 0 s and moves the clip on to 0.5 s, the time the second update poses at.
	entity->update(&step);
	const std::vector<uint8_t> rest = draw(entity);
	ASSERT_FALSE(rest.empty());
	EXPECT_EQ(255, red(rest, pixelX(-0.5f), pixelY(0.0f)));
	EXPECT_EQ(255, red(rest, pixelX(0.5f), pixelY(0.0f)));
	// The places the squares will move to must be empty now, or the 255 found there later would
	// prove nothing.
	EXPECT_EQ(0, red(rest, pixelX(-0.5f), pixelY(0.5f)));
	EXPECT_EQ(0, red(rest, pixelX(0.5f), pixelY(-0.5f)));

	// The draw above lies between the two updates, so this one starts a new frame and is due a new
	// skin.
	entity->update(&step);
	const std::vector<uint8_t> posed = draw(entity);
	ASSERT_FALSE(posed.empty());
	// The old centres must be empty too, which tells a moved square from one drawn in both places.
	EXPECT_EQ(0, red(posed, pixelX(-0.5f), pixelY(0.0f)));
	EXPECT_EQ(0, red(posed, pixelX(0.5f), pixelY(0.0f)));
	EXPECT_EQ(255, red(posed, pixelX(-0.5f), pixelY(0.5f)));
	EXPECT_EQ(255, red(posed, pixelX(0.5f), pixelY(-0.5f)));
	entity->destroy();
}

}
}
