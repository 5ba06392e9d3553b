/*
 * Draws a mesh whose vertices are blended by bone matrices and checks both the matrix array kept
 * by the entity and the resulting pixels. The fixture registers a two-bone shader, and
 * storeSkinned writes a resource with a chosen bone map over the same two-square mesh. Tests then
 * either build an entity from the stored id or bind the mesh and render it with their own palette.
 * Drawing has two steps: render queues blocks in the context, and drawContext turns them into
 * pixels.
 */
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Mesh/Skinned/SkinnedMeshEntity.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"

namespace korvane::mesh::test
{
namespace
{

// Each vertex blends two bones by the weights in its custom element; row vectors throughout.
const char* SkinnedVertexShader = R"(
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

// Two squares of half size 0.2 at x = −0.5 (all on bone 0) and x = 0.5 (all on bone 1).
std::vector<uint8_t> twoSquaresBytes()
{
	// The position takes bytes 0 to 11 and the two weights bytes 12 to 19, matching the five
	// floats written for each vertex below.
	const render::VertexElements layout = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuCustom, render::DtFloat2, 12, 0) };
	std::vector<float> vertices;
	for (int square = 0; square < 2; ++square)
	{
		const float cx = square == 0 ? -0.5f : 0.5f;
		// The second weight is 1 - w0, so each vertex follows exactly one bone and the weights sum
		// to 1.
		const float w0 = square == 0 ? 1.0f : 0.0f;
		const float corners[4][2] = { { -0.2f, 0.2f }, { 0.2f, 0.2f }, { -0.2f, -0.2f }, { 0.2f, -0.2f } };
		for (const auto& corner : corners)
			vertices.insert(vertices.end(), { cx + corner[0], corner[1], 0.5f, w0, 1.0f - w0 });
	}
	// The second square repeats the first one's pattern with 4 added, since its corners follow as
	// vertices 4 to 7.
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7 };
	const render::Primitives primitives = indexedTriangles(4, 7);
	// Minimum corner first, then maximum: centres ±0.5 with half size 0.2 reach ±0.7, and z is
	// flat at 0.5.
	const float box[6] = { -0.7f, -0.2f, 0.5f, 0.7f, 0.2f, 0.5f };
	MeshStreamWriter writer;
	writer.writeMesh(layout, toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Squares", primitives } }, box);
	return writer.bytes();
}

Matrix44 translationMatrix(float x, float y, float z)
{
	Matrix44 m = Matrix44::identity();
	m.setRow(3, Vector4(x, y, z, 1.0f));
	return m;
}

class SkinnedMeshTest : public MeshFixture
{
protected:
	void SetUp() override
	{
		MeshFixture::SetUp();
		// A fatal failure in the base only returns from the base's SetUp, so it has to be tested
		// here before the shader is added.
		if (HasFatalFailure())
			return;
		// Each entry is a name, its first register and its register count. Three matrices of four
		// registers end at 12, where the two bones take the next 8; this must match the registers
		// in the shader text.
		m_shader = addShader(L"Test", SkinnedVertexShader,
			{ { L"World", 0, 4 }, { L"View", 4, 4 }, { L"Projection", 8, 4 }, { L"Bones", 12, 8 } });
	}

	Guid storeSkinned(const std::map<std::wstring, int32_t>& boneMap)
	{
		Ref<SkinnedMeshResource> resource = new SkinnedMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		resource->getBoneMap() = boneMap;
		const std::vector<uint8_t> data = twoSquaresBytes();
		// The counter gives each stored mesh its own name, so one test can store several.
		return m_assets.store(L"Skinned" + std::to_wstring(++m_count), resource, &data);
	}

	Guid m_shader;
	int m_count = 0;
};

TEST_F(SkinnedMeshTest, SkinArrayCoversEveryBoneIndex)
{
	struct Case
	{
		std::map<std::wstring, int32_t> boneMap;
		int32_t boneCount;
	};
	// The count is the highest index plus one, not the number of names: 0, 1 and 5 need six
	// matrices. A negative index adds none, and an empty map gives zero.
	const Case cases[] = {
		{ {}, 0 },
		{ { { L"Root", 0 }, { L"Arm", 1 }, { L"Hand", 5 } }, 6 },
		{ { { L"Odd", -4 }, { L"Root", 0 } }, 1 },
	};
	for (const Case& c : cases)
	{
		Ref<SkinnedMeshEntity> entity = checkedCast<SkinnedMeshEntity>(buildEntity(storeSkinned(c.boneMap)));
		ASSERT_TRUE(entity);
		ASSERT_TRUE(entity->validate());
		// Stores the same map a second time, so the entity and the mesh examined here come from
		// separate resources.
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IMesh::getClassTypeInfo(), storeSkinned(c.boneMap));
		auto* mesh = checkedCast<SkinnedMesh>(handle->get());
		ASSERT_TRUE(mesh);
		EXPECT_EQ(c.boneCount, mesh->getBoneCount());
		EXPECT_EQ(c.boneMap, mesh->getBoneMap());
		// The vertices may name any index below the bone count, so every one has a matrix.
		ASSERT_EQ(uint32_t(c.boneCount), entity->getBoneTransforms().size());
		for (const Matrix44& bone : entity->getBoneTransforms())
			EXPECT_EQ(Matrix44::identity(), bone);
	}
}

TEST_F(SkinnedMeshTest, ReloadWithOtherBonesRefitsTheMatrices)
{
	const Guid guid = storeSkinned({ { L"Root", 0 }, { L"Arm", 1 } });
	Ref<SkinnedMeshEntity> entity = checkedCast<SkinnedMeshEntity>(buildEntity(guid));
	ASSERT_TRUE(entity && entity->validate());
	EXPECT_EQ(2u, entity->getBoneTransforms().size());

	Ref<SkinnedMeshResource> changed = new SkinnedMeshResource();
	changed->setShader(m_shader);
	changed->getParts() = partsFor({ L"Default" });
	changed->getBoneMap() = { { L"Root", 0 }, { L"Tail", 3 } };
	{
		// Replaces the object under the same id in the order checkout, set, commit. The mesh data
		// is not written again, so only the bone map differs after the reload.
		Ref<db::Instance> instance = m_assets.database->getInstance(guid);
		ASSERT_TRUE(instance && instance->checkout());
		ASSERT_TRUE(instance->setObject(changed));
		ASSERT_TRUE(instance->commit());
	}
	m_assets.resourceManager->reload(guid, true);

	EXPECT_FALSE(entity->getBoundingBox().empty());
	// The entity built before the reload now has room for index 3, although the map still holds
	// just two names.
	EXPECT_EQ(4u, entity->getBoneTransforms().size());
}

TEST_F(SkinnedMeshTest, EntityDrawsTheStoredPose)
{
	Ref<world::Entity> entity = buildEntity(storeSkinned({ { L"Left", 0 }, { L"Right", 1 } }));
	ASSERT_TRUE(entity);
	m_worldContext->render(m_worldRenderView, entity);
	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	EXPECT_EQ(255, red(pixels, pixelX(-0.5f), pixelY(0.0f)));
	EXPECT_EQ(255, red(pixels, pixelX(0.5f), pixelY(0.0f)));
	// The inner edges of the squares are at -0.3 and 0.3, so the middle must stay black.
	EXPECT_EQ(0, red(pixels, pixelX(0.0f), pixelY(0.0f)));
}

// Bone 0 lifts the left square by 0.5; bone 1 turns the right one a quarter about z around the
// origin, which takes its centre from (0.5, 0) to (0, 0.5), then lowers it by 1: (0, −0.5).
TEST_F(SkinnedMeshTest, PaletteMovesEachBonesVertices)
{
	Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IMesh::getClassTypeInfo(), storeSkinned({ { L"Left", 0 }, { L"Right", 1 } }));
	Ref<SkinnedMesh> mesh = checkedCast<SkinnedMesh>(handle->get());
	ASSERT_TRUE(mesh);

	AlignedArray<Matrix44> palette;
	// The position in the palette is the bone index, so the lift has to be added before the turn.
	palette.push_back(translationMatrix(0.0f, 0.5f, 0.0f));
	Matrix44 turn = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), float(M_PI) / 2.0f).toMatrix44();
	// Replacing the last row adds the translation after the rotation; the lowering is therefore
	// not turned itself.
	turn.setRow(3, Vector4(0.0f, -1.0f, 0.0f, 1.0f));
	palette.push_back(turn);

	// Calls the mesh directly, since an entity would supply its own matrices instead of this
	// palette.
	mesh->render(m_worldContext->getRenderContext(), m_worldRenderView, Transform::identity(), palette, 1.0f, nullptr);
	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	EXPECT_EQ(255, red(pixels, pixelX(-0.5f), pixelY(0.5f)));
	// The lifted square covers y from 0.3 to 0.7, so its old centre must be empty; the same holds
	// for the right square's old centre below.
	EXPECT_EQ(0, red(pixels, pixelX(-0.5f), pixelY(0.0f)));
	EXPECT_EQ(255, red(pixels, pixelX(0.0f), pixelY(-0.5f)));
	EXPECT_EQ(0, red(pixels, pixelX(0.5f), pixelY(0.0f)));
}

}
}
