#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <gtest/gtest.h>
#include "Render/Context/RenderBlock.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainPatchIndices.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/TerrainSurfaceCache.h"
#include "TerrainFixture.h"

namespace korvane::terrain::test
{
namespace
{

struct Triangle
{
	uint32_t a, b, c;
};

std::vector<Triangle> triangles(uint32_t d, int32_t level)
{
	std::vector<uint16_t> indices;
	TerrainPatchIndices::build(d, level, indices);
	std::vector<Triangle> out;
	for (size_t i = 0; i + 2 < indices.size(); i += 3)
		out.push_back({ indices[i], indices[i + 1], indices[i + 2] });
	return out;
}

// Twice the signed area of a triangle in grid units (x right, z down the rows).
int64_t signedArea(uint32_t d, const Triangle& t)
{
	const int64_t ax = t.a % d, az = t.a / d, bx = t.b % d, bz = t.b / d, cx = t.c % d, cz = t.c / d;
	return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

enum Side
{
	Left,
	Right,
	Top,
	Bottom
};

bool onSide(uint32_t d, uint32_t v, Side side)
{
	const uint32_t x = v % d, z = v / d;
	switch (side)
	{
	case Left:
		return x == 0;
	case Right:
		return x == d - 1;
	case Top:
		return z == 0;
	case Bottom:
		return z == d - 1;
	}
	return false;
}

// Positions along the side (0 … D − 1) of every triangle edge lying on it, as sorted segments.
std::vector<std::pair<uint32_t, uint32_t>> borderSegments(uint32_t d, const std::vector<Triangle>& tris, Side side)
{
	std::vector<std::pair<uint32_t, uint32_t>> segments;
	auto along = [&](uint32_t v) { return (side == Left || side == Right) ? v / d : v % d; };
	for (const Triangle& t : tris)
	{
		const uint32_t v[3] = { t.a, t.b, t.c };
		for (int e = 0; e < 3; ++e)
		{
			const uint32_t p = v[e], q = v[(e + 1) % 3];
			if (onSide(d, p, side) && onSide(d, q, side))
				segments.push_back({ std::min(along(p), along(q)), std::max(along(p), along(q)) });
		}
	}
	std::sort(segments.begin(), segments.end());
	return segments;
}

std::vector<uint16_t> readIndices(render::IndexBuffer* buffer)
{
	const auto* data = static_cast<const uint16_t*>(buffer->lock());
	std::vector<uint16_t> indices(data, data + buffer->getBufferSize() / 2);
	buffer->unlock();
	return indices;
}

std::vector<float> readVertices(render::VertexBuffer* buffer)
{
	const auto* data = static_cast<const float*>(buffer->lock());
	std::vector<float> vertices(data, data + buffer->getBufferSize() / 4);
	buffer->unlock();
	return vertices;
}

}

TEST(TerrainPatchIndicesTest, LevelsCoverThePatchOnceWithOneWindingAndFullResolutionBorders)
{
	for (uint32_t d : { 9u, 17u, 33u })
	{
		for (int32_t level = 0; level < 4; ++level)
		{
			const std::vector<Triangle> tris = triangles(d, level);
			int64_t area = 0;
			for (const Triangle& t : tris)
			{
				const int64_t a = signedArea(d, t);
				ASSERT_GT(a, 0) << "D " << d << " level " << level << ": every triangle winds as the full quads do";
				area += a;
			}
			// Twice (D − 1)²: no hole and no overlap.
			EXPECT_EQ(area, 2 * int64_t(d - 1) * int64_t(d - 1)) << "D " << d << " level " << level;

			// Each border is cut into the D − 1 unit segments at every level: neighbours of any levels share every border vertex.
			std::vector<std::pair<uint32_t, uint32_t>> unit;
			for (uint32_t i = 0; i + 1 < d; ++i)
				unit.push_back({ i, i + 1 });
			for (Side side : { Left, Right, Top, Bottom })
				EXPECT_EQ(borderSegments(d, tris, side), unit) << "D " << d << " level " << level << " side " << side;
		}
	}

	// Level 0 is 2 · (D − 1)² triangles; D = 17 at level 3 is four border quads of two fans and two triangles each.
	EXPECT_EQ(triangles(17, 0).size(), 2u * 16u * 16u);
	EXPECT_EQ(triangles(17, 3).size(), 4u * (8u + 8u + 2u));
	// D = 9 at level 3 is one quad that touches all four borders: four fans of eight.
	EXPECT_EQ(triangles(9, 3).size(), 32u);
}

TEST(TerrainPatchIndicesTest, BorderQuadOrderKeepsTheOppositeSideFirst)
{
	// D = 17, level 3, quad (0, 0): right triangle, left fan, bottom triangle, top fan; k = v(4, 4).
	const std::vector<Triangle> tris = triangles(17, 3);
	auto v = [](uint32_t x, uint32_t z) { return z * 17 + x; };
	const uint32_t k = v(4, 4);
	EXPECT_TRUE(tris[0].a == k && tris[0].b == v(8, 0) && tris[0].c == v(8, 8));
	EXPECT_TRUE(tris[1].a == k && tris[1].b == v(0, 1) && tris[1].c == v(0, 0));
	EXPECT_TRUE(tris[8].a == k && tris[8].b == v(0, 8) && tris[8].c == v(0, 7));
	EXPECT_TRUE(tris[9].a == k && tris[9].b == v(8, 8) && tris[9].c == v(0, 8));
	EXPECT_TRUE(tris[10].a == k && tris[10].b == v(0, 0) && tris[10].c == v(1, 0));
}

TEST(TerrainEntityLevelTest, DistancesPickLevels)
{
	struct Case
	{
		float distance;
		int32_t level;
	};
	const Case cases[] = { { -500.0f, 0 }, { 0.0f, 0 }, { 1499.0f, 0 }, { 1500.0f, 1 }, { 2999.0f, 1 }, { 3000.0f, 2 }, { 4500.0f, 3 },
		{ 4501.0f, 3 }, { 1e30f, 3 } };
	for (const Case& c : cases)
		EXPECT_EQ(TerrainEntity::getLevel(c.distance, 1500.0f), c.level) << c.distance;
	EXPECT_EQ(TerrainEntity::getLevel(250.0f, 100.0f), 2);
	EXPECT_EQ(TerrainEntity::getLevel(10.0f, 0.0f), 3);
	EXPECT_EQ(TerrainEntity::getLevel(0.0f, 0.0f), 0);
	EXPECT_EQ(TerrainEntity::getLevel(NAN, 100.0f), 0);
}

class TerrainEntityTest : public TerrainFixture
{
protected:
	Ref<TerrainEntity> build(const Guid& heightfield, TerrainSurface* surface, float patchLod = 1500.0f, float surfaceLod = 100.0f)
	{
		Ref<TerrainEntityData> data = new TerrainEntityData();
		data->setHeightfield(heightfield);
		data->setShader(m_shader);
		data->setSurface(surface);
		data->setPatchLodDistance(patchLod);
		data->setSurfaceLodDistance(surfaceLod);
		Ref<TerrainEntity> entity = new TerrainEntity();
		return entity->create(m_assets.resourceManager, m_renderSystem, data) ? entity : nullptr;
	}

	Ref<TerrainSurface> makeSurface()
	{
		Ref<TerrainSurface> surface = new TerrainSurface();
		surface->getLayers().push_back(resource::ResourceRef<render::Shader>(m_shaders->add({ L"Default" }, m_surfaceProgram)));
		return surface;
	}

	void SetUp() override
	{
		TerrainFixture::SetUp();
		m_program = new FakeProgram();
		m_surfaceProgram = new FakeProgram();
		m_shader = m_shaders->add({ L"Default", L"Depth" }, m_program);
	}

	Ref<FakeProgram> m_program;
	Ref<FakeProgram> m_surfaceProgram;
	Guid m_shader;
};

TEST_F(TerrainEntityTest, SizeOf1024WithPatchesOf17GivesSixtyPerSideAndSharedEdges)
{
	auto height = [](uint32_t x, uint32_t z) { return uint16_t((x * 37 + z * 101) & 0xFFFF); };
	const Guid guid = storeHeightfield(1024, Vector4(2048.0f, 200.0f, 2048.0f, 0.0f), 17, 1, height);
	Ref<TerrainEntity> entity = build(guid, makeSurface());
	ASSERT_TRUE(entity);
	EXPECT_EQ(entity->getPatchCount(), 60u);
	// The heightfield's two textures aside, one static D² · 12 byte buffer per patch, pz outer.
	ASSERT_EQ(m_renderSystem->vertexBuffers.size(), 3600u + 1u);
	EXPECT_EQ(m_renderSystem->vertexLayouts[0], (render::VertexElements{ render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0) }));
	EXPECT_FALSE(m_renderSystem->vertexDynamic[0]);
	EXPECT_EQ(entity->getPatchVertexBuffer(0)->getBufferSize(), 17u * 17u * 12u);

	// Primitives: level 0 first, offsets in indices, counts in triangles, indices up to D² − 1.
	const uint32_t counts[4] = { 512, uint32_t(triangles(17, 1).size()), uint32_t(triangles(17, 2).size()), 72 };
	int32_t offset = 0;
	for (int32_t level = 0; level < 4; ++level)
	{
		const render::Primitives& p = entity->getPrimitives(level);
		EXPECT_TRUE(p.type == render::PtTriangles && p.indexed && p.minIndex == 0 && p.maxIndex == 288) << level;
		EXPECT_EQ(p.offset, offset);
		EXPECT_EQ(uint32_t(p.count), counts[level]);
		offset += p.count * 3;
	}
	const std::vector<uint16_t> indices = readIndices(entity->getIndexBuffer());
	EXPECT_EQ(indices.size(), size_t(offset));
	EXPECT_EQ(entity->getIndexBuffer()->getIndexType(), render::ItUInt16);

	// Vertex (c, r) of patch (px, pz) holds (c / 16, sample / 65535, r / 16); the last patch ends on sample 1020.
	auto sampleOf = [&](uint32_t px, uint32_t pz, uint32_t c, uint32_t r) {
		const uint32_t sx = uint32_t(float(c) / 16.0f * 17.0f) + px * 17;
		const uint32_t sz = uint32_t(float(r) / 16.0f * 17.0f) + pz * 17;
		return float(height(std::min(sx, 1023u), std::min(sz, 1023u))) * (1.0f / 65535.0f);
	};
	const std::vector<float> last = readVertices(entity->getPatchVertexBuffer(59 + 59 * 60));
	EXPECT_FLOAT_EQ(last[(16 * 17 + 16) * 3 + 0], 1.0f);
	EXPECT_FLOAT_EQ(last[(16 * 17 + 16) * 3 + 1], float(height(1020, 1020)) * (1.0f / 65535.0f));
	EXPECT_FLOAT_EQ(last[(16 * 17 + 16) * 3 + 2], 1.0f);

	// Every pair of neighbours: the world positions of the shared edge's vertices coincide, on all four sides.
	const float patchWorld = 2048.0f / 60.0f;
	auto worldOf = [&](const std::vector<float>& v, uint32_t px, uint32_t pz, uint32_t c, uint32_t r) {
		const size_t i = size_t(r * 17 + c) * 3;
		return Vector4(-1024.0f + px * patchWorld + v[i] * patchWorld, v[i + 1], -1024.0f + pz * patchWorld + v[i + 2] * patchWorld, 1.0f);
	};
	for (uint32_t pz : { 0u, 30u, 58u })
		for (uint32_t px : { 0u, 17u, 58u })
		{
			const std::vector<float> a = readVertices(entity->getPatchVertexBuffer(px + pz * 60));
			const std::vector<float> right = readVertices(entity->getPatchVertexBuffer(px + 1 + pz * 60));
			const std::vector<float> below = readVertices(entity->getPatchVertexBuffer(px + (pz + 1) * 60));
			for (uint32_t i = 0; i < 17; ++i)
			{
				const Vector4 ar = worldOf(a, px, pz, 16, i), bl = worldOf(right, px + 1, pz, 0, i);
				EXPECT_NEAR(ar.x, bl.x, 1e-3f);
				EXPECT_NEAR(ar.z, bl.z, 1e-3f);
				EXPECT_EQ(ar.y, bl.y);
				EXPECT_EQ(ar.y, sampleOf(px, pz, 16, i));
				const Vector4 ab = worldOf(a, px, pz, i, 16), bt = worldOf(below, px, pz + 1, i, 0);
				EXPECT_NEAR(ab.x, bt.x, 1e-3f);
				EXPECT_NEAR(ab.z, bt.z, 1e-3f);
				EXPECT_EQ(ab.y, bt.y);
			}
		}
}

TEST_F(TerrainEntityTest, NeighboursAtDifferentLevelsShareEveryEdgeVertexInTheBuffers)
{
	// Read back from the generated index buffer: for each level pair, the vertices each patch uses
	// on the shared side are the same list, at the same world positions.
	const Guid guid = storeHeightfield(64, Vector4(640.0f, 100.0f, 640.0f, 0.0f), 9, 2, [](uint32_t x, uint32_t z) { return uint16_t(x * z * 13); });
	Ref<TerrainEntity> entity = build(guid, makeSurface());
	ASSERT_TRUE(entity);
	ASSERT_EQ(entity->getPatchCount(), 3u);
	const std::vector<uint16_t> indices = readIndices(entity->getIndexBuffer());
	auto used = [&](int32_t level, Side side) {
		const render::Primitives& p = entity->getPrimitives(level);
		std::set<uint32_t> along;
		for (int32_t i = 0; i < p.count * 3; ++i)
		{
			const uint32_t v = indices[size_t(p.offset + i)];
			if (onSide(9, v, side))
				along.insert((side == Left || side == Right) ? v / 9 : v % 9);
		}
		return along;
	};
	const std::vector<float> a = readVertices(entity->getPatchVertexBuffer(0));
	const std::vector<float> right = readVertices(entity->getPatchVertexBuffer(1));
	const std::vector<float> below = readVertices(entity->getPatchVertexBuffer(3));
	for (int32_t la = 0; la < 4; ++la)
		for (int32_t lb = 0; lb < 4; ++lb)
		{
			if (la == lb)
				continue;
			EXPECT_EQ(used(la, Right), used(lb, Left)) << la << " against " << lb;
			EXPECT_EQ(used(la, Bottom), used(lb, Top)) << la << " against " << lb;
			EXPECT_EQ(used(la, Left), used(lb, Right)) << la << " against " << lb;
			EXPECT_EQ(used(la, Top), used(lb, Bottom)) << la << " against " << lb;
			for (uint32_t i : used(la, Right))
				EXPECT_EQ(a[(i * 9 + 8) * 3 + 1], right[(i * 9 + 0) * 3 + 1]);
			for (uint32_t i : used(la, Bottom))
				EXPECT_EQ(a[(8 * 9 + i) * 3 + 1], below[(0 * 9 + i) * 3 + 1]);
		}
	EXPECT_EQ(used(3, Right).size(), 9u);
}

TEST_F(TerrainEntityTest, LayoutsTheIndexListsCannotDrawAreRefused)
{
	struct Case
	{
		uint32_t size, d, k;
		bool ok;
	};
	const Case cases[] = { { 64, 9, 1, true }, { 64, 1, 1, false }, { 64, 10, 1, false }, { 64, 9, 0, false }, { 8, 9, 1, false },
		{ 300, 257, 1, false }, { 300, 249, 1, true } };
	for (const Case& c : cases)
	{
		const Guid guid = storeHeightfield(c.size, Vector4(10.0f, 10.0f, 10.0f, 0.0f), c.d, c.k, [](uint32_t, uint32_t) { return uint16_t(0); });
		EXPECT_EQ(bool(build(guid, makeSurface())), c.ok) << c.size << " " << c.d << " " << c.k;
	}
	Guid missing;
	missing.create();
	EXPECT_FALSE(build(missing, makeSurface()));
	const Guid guid = storeHeightfield(32, Vector4(10.0f, 10.0f, 10.0f, 0.0f), 9, 1, [](uint32_t, uint32_t) { return uint16_t(0); });
	m_renderSystem->refuseIndexBuffers = true;
	EXPECT_FALSE(build(guid, makeSurface()));
	m_renderSystem->refuseIndexBuffers = false;
	m_renderSystem->refuseVertexBuffers = true;
	EXPECT_FALSE(build(guid, makeSurface()));
	m_renderSystem->refuseVertexBuffers = false;
	m_shader.create();
	EXPECT_FALSE(build(guid, makeSurface()));
}

TEST_F(TerrainEntityTest, ColourPassQueuesPatchesFrontToBackWithBakedSurfaces)
{
	// 3 × 3 patches of 100 × 100 units; the identity view looks along +z from the origin.
	const Guid guid = storeHeightfield(27, Vector4(300.0f, 50.0f, 300.0f, 0.0f), 9, 1, [](uint32_t, uint32_t) { return uint16_t(100); });
	Ref<TerrainEntity> entity = build(guid, makeSurface(), 50.0f, 60.0f);
	ASSERT_TRUE(entity);
	entity->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 9u);
	// Distances −100, 0 and 100 by row: surface levels 0, 0 and 1; geometry levels 0, 0 and 2.
	EXPECT_EQ(m_renderSystem->countTargets(1024), 6);
	EXPECT_EQ(m_renderSystem->countTargets(512), 3);
	for (const render::RenderTargetSetCreateDesc& desc : m_renderSystem->targetDescs)
		EXPECT_TRUE(desc.count == 1 && desc.width == desc.height && desc.multiSample == 0 && !desc.depthStencil && desc.targets[0] == render::TfR8G8B8A8);

	FakeView view;
	m_renderContext->render(&view, render::RqOpaque);
	ASSERT_EQ(view.draws.size(), 18u);
	// Each patch: its surface bake (begin, colour clear, quad, end), then the patch; nearest row first.
	EXPECT_EQ(std::vector<std::string>(view.calls.begin(), view.calls.begin() + 5), (std::vector<std::string>{ "begin", "clear 1", "draw", "end", "draw" }));
	std::vector<int32_t> patchCounts;
	for (const render::Primitives& p : view.draws)
		if (p.indexed)
			patchCounts.push_back(p.count);
	ASSERT_EQ(patchCounts.size(), 9u);
	EXPECT_EQ(patchCounts[0], entity->getPrimitives(0).count);
	EXPECT_EQ(patchCounts[3], entity->getPrimitives(0).count);
	EXPECT_EQ(patchCounts[8], entity->getPrimitives(2).count);

	// The patch program got the last (farthest) patch's parameters: a surface texture, origin and extent.
	ASSERT_TRUE(m_program->textures[render::getParameterHandle(L"Surface")]);
	EXPECT_EQ(m_program->vectors[render::getParameterHandle(L"PatchExtent")][0], Vector4(100.0f, 50.0f, 100.0f, 0.0f));
	EXPECT_EQ(m_program->vectors[render::getParameterHandle(L"WorldOrigin")][0], Vector4(-150.0f, -25.0f, -150.0f, 0.0f));
	EXPECT_EQ(m_program->vectors[render::getParameterHandle(L"PatchOrigin")][0].z, 50.0f);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"HeightfieldSize")], 4.0f);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"NormalsSize")], 8.0f);
	EXPECT_EQ(m_surfaceProgram->floats[render::getParameterHandle(L"HeightfieldSize")], 4.0f);
	EXPECT_EQ(m_surfaceProgram->vectors[render::getParameterHandle(L"PatchExtent")][0], Vector4(100.0f, 50.0f, 100.0f, 0.0f));
	m_renderContext->flush();

	// The next frame every surface hits: no target is made and no bake is drawn.
	entity->render(m_renderContext, m_view);
	FakeView second;
	m_renderContext->render(&second, render::RqOpaque);
	EXPECT_EQ(second.draws.size(), 9u);
	EXPECT_EQ(m_renderSystem->targets.size(), 9u);
	m_renderContext->flush();

	// A depth pass draws the same patches without the cache and without a surface texture.
	m_view->setTechnique(render::getParameterHandle(L"Depth"));
	entity->render(m_renderContext, m_view);
	FakeView depth;
	m_renderContext->render(&depth, render::RqOpaque);
	EXPECT_EQ(depth.draws.size(), 9u);
	EXPECT_EQ(m_program->textures[render::getParameterHandle(L"Surface")], nullptr);
	m_renderContext->flush();

	// A technique the shader lacks, or no surface: nothing is queued.
	m_view->setTechnique(render::getParameterHandle(L"Shadow"));
	entity->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 0u);
	m_view->setTechnique(render::getParameterHandle(L"Default"));
	Ref<TerrainEntity> bare = build(guid, nullptr);
	ASSERT_TRUE(bare);
	bare->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 0u);
}

TEST_F(TerrainEntityTest, ScriptedCameraPathHitsMissesAndPoolsFollowTheCacheRules)
{
	// 4 × 4 patches of 100 units; the camera flies along +z. Visible: view-space centre z in
	// [−ρ, 150 + ρ] by two planes. Surface levels by distance / 60.
	const Guid guid = storeHeightfield(36, Vector4(400.0f, 10.0f, 400.0f, 0.0f), 9, 1, [](uint32_t, uint32_t) { return uint16_t(0); });
	Ref<TerrainEntity> entity = build(guid, makeSurface(), 1500.0f, 60.0f);
	ASSERT_TRUE(entity);
	TerrainSurfaceCache* cache = entity->getSurfaceCache();
	Frustum band;
	band.planeCount = 2;
	band.planes[0] = Plane(Vector4(0.0f, 0.0f, 1.0f, 0.0f), 0.0f);
	band.planes[1] = Plane(Vector4(0.0f, 0.0f, -1.0f, 0.0f), -150.0f);
	m_view->setCullFrustum(band);
	const float radius = length3(Vector4(100.0f, 10.0f, 100.0f, 0.0f));

	// The rules, kept by the test: entries (level, held), pools per level, targets made per level.
	std::map<uint32_t, int32_t> held;
	int32_t pools[4] = { 0, 0, 0, 0 };
	int32_t made[4] = { 0, 0, 0, 0 };
	int totalHits = 0;
	int totalMisses = 0;
	for (float eyeZ : { -260.0f, -260.0f, -200.0f, -120.0f, -40.0f, 40.0f, 40.0f, 120.0f, -260.0f })
	{
		Matrix44 viewMatrix = Matrix44::identity();
		viewMatrix.setRow(3, Vector4(0.0f, 0.0f, -eyeZ, 1.0f));
		m_view->setView(viewMatrix);
		m_view->setEyePosition(Vector4(0.0f, 0.0f, eyeZ, 1.0f));

		int expectedHits = 0;
		int expectedMisses = 0;
		for (uint32_t pz = 0; pz < 4; ++pz)
			for (uint32_t px = 0; px < 4; ++px)
			{
				const uint32_t patch = px + pz * 4;
				const float viewZ = -200.0f + float(pz) * 100.0f + 50.0f - eyeZ;
				const bool visible = viewZ >= -radius && viewZ <= 150.0f + radius;
				if (!visible)
				{
					if (held.count(patch))
						++pools[held[patch]];
					held.erase(patch);
					continue;
				}
				const int32_t level = TerrainEntity::getLevel(viewZ, 60.0f);
				if (held.count(patch) && held[patch] == level)
				{
					++expectedHits;
					continue;
				}
				++expectedMisses;
				if (held.count(patch))
					++pools[held[patch]];
				if (pools[level] > 0)
					--pools[level];
				else
					++made[level];
				held[patch] = level;
			}

		entity->render(m_renderContext, m_view);
		FakeView view;
		m_renderContext->render(&view, render::RqOpaque);
		int bakes = 0;
		for (const std::string& call : view.calls)
			bakes += call == "begin" ? 1 : 0;
		const int patches = int(view.draws.size()) - bakes;
		EXPECT_EQ(bakes, expectedMisses) << "eye " << eyeZ;
		EXPECT_EQ(patches - bakes, expectedHits) << "eye " << eyeZ;
		for (int32_t level = 0; level < 4; ++level)
		{
			EXPECT_EQ(int32_t(cache->getPoolSize(level)), pools[level]) << "eye " << eyeZ << " level " << level;
			EXPECT_EQ(m_renderSystem->countTargets(TerrainSurfaceCache::getSurfaceSize(level)), made[level]) << "eye " << eyeZ << " level " << level;
		}
		totalHits += expectedHits;
		totalMisses += expectedMisses;
		m_renderContext->flush();
	}
	// The path revisits frames and levels: both kinds happen, and targets were reused from pools.
	EXPECT_GT(totalHits, 10);
	EXPECT_GT(totalMisses, 10);
	EXPECT_LT(int(m_renderSystem->targets.size()), totalMisses);

	// Destroying the entity's cache destroys every target exactly once.
	entity = nullptr;
	for (const FakeTargetSet* set : m_renderSystem->targets)
		EXPECT_EQ(set->destroyed, 1);
}

}
