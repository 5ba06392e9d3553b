/*
 * Builds cloud entities from descriptions on a recording render system and checks their buffers
 * and targets, the draws they queue, and when their impostor images are refreshed. A test alters
 * the fixture's default description, creates the cloud, and has it queued and replayed into a
 * snapshot view, from which particle and slice draws are picked by their program. Expected depths
 * and rectangles are worked out from the cloud's own bounding box, not from fixed numbers.
 * Replaying does not mark a target's content valid, so the refresh test does that itself after
 * each draw.
 */
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/CloudMaskResource.h"
#include "World/Entity/EntityUpdate.h"
#include "WeatherTestSupport.h"

namespace korvane::weather::test
{
namespace
{

using korvane::test::FakeTargetSet;

// Half of this view angle is 45 degrees, whose tangent is 1, so the view's half width at depth z
// is z itself.
constexpr float QuarterTurn = 1.5707964f;

/*! Clouds on the null render system; the particle and impostor shaders draw with recording
 * programs, so a snapshot view sees every draw and its parameters.
 */
class CloudEntityTest : public testing::Test
{
protected:
	// The shaders must be registered before cloudData() runs, because it copies their guids into
	// the description.
	void SetUp() override
	{
		ASSERT_TRUE(m_null.assets.valid());
		m_particleShader = m_null.shaders->add(recordingShader(m_particleProgram));
		m_impostorShader = m_null.shaders->add(recordingShader(m_impostorProgram));
	}

	// Forty particles do not fit into one batch of 16 quads, so filling the images takes at least
	// three draws.
	Ref<CloudEntityData> cloudData(const Vector4& position, uint32_t slices = 1)
	{
		Ref<CloudEntityData> data = new CloudEntityData();
		data->setName(L"Cloud");
		data->setTransform(Transform(position, Quaternion::identity()));
		data->m_particleShader = m_particleShader;
		data->m_particleTexture = m_null.texture;
		data->m_impostorShader = m_impostorShader;
		data->m_impostorTargetResolution = 32;
		data->m_impostorSliceCount = slices;
		data->m_particleData.m_count = 40;
		data->m_particleData.m_radiusMin = 0.5f;
		data->m_particleData.m_radiusRange = 0.5f;
		data->m_particleData.m_size = Vector4(4.0f, 1.0f, 3.0f, 0.0f);
		data->m_particleData.m_octaves = 2;
		data->m_particleData.m_persistence = 0.5f;
		return data;
	}

	Ref<CloudEntity> create(const CloudEntityData* data) { return data->createEntity(m_null.assets.resourceManager, m_null.renderSystem); }

	//! Renders the cloud into a new context and plays the blended queue into a snapshot view.
	Ref<SnapshotRenderView> draw(CloudEntity* cloud, const world::WorldRenderView* view, uint32_t* outQueued = nullptr)
	{
		Ref<render::RenderContext> context = new render::RenderContext(1 << 20);
		cloud->render(context, view);
		// Read before the replay and the flush, so it is the number of blocks the cloud itself
		// queued.
		if (outQueued)
			*outQueued = context->getQueuedCount(render::RqAlphaBlend);
		// Image refreshes go into the blended queue too, ahead of the slices that sample them;
		// nothing may land in the opaque queue.
		EXPECT_EQ(0u, context->getQueuedCount(render::RqOpaque));
		Ref<SnapshotRenderView> snapshot = new SnapshotRenderView();
		context->render(snapshot, render::RqAlphaBlend);
		context->flush();
		return snapshot;
	}

	//! The draws of the impostor shader (the slices), farthest first.
	std::vector<SnapshotRenderView::Draw> slices(const SnapshotRenderView* view) const
	{
		// The draws keep the order of the replay. Nothing is sorted here, so tests can check the
		// cloud's own ordering.
		std::vector<SnapshotRenderView::Draw> found;
		for (const auto& d : view->snapshots)
		{
			if (d.program == m_impostorProgram.ptr())
				found.push_back(d);
		}
		return found;
	}

	// Maps the quad from -1 to 1 onto the rectangle at depth z: half extents on the diagonal,
	// centre and depth in the last row. For x from -2 to 4 the scale is 3 and the offset 1, so -1
	// lands on -2 and 1 on 4. In the flat array the offsets are elements 12 to 14.
	static std::vector<float> sliceMatrix(float x0, float y0, float x1, float y1, float z)
	{
		return matrixFloats(Matrix44((x1 - x0) * 0.5f, 0, 0, 0, 0, (y1 - y0) * 0.5f, 0, 0, 0, 0, 1, 0, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z, 1));
	}

	NullWeatherAssets m_null;
	// Draws are told apart by comparing program pointers, so the two shaders must not share one
	// program.
	Ref<RecordingProgram> m_particleProgram = new RecordingProgram();
	Ref<RecordingProgram> m_impostorProgram = new RecordingProgram();
	Guid m_particleShader;
	Guid m_impostorShader;
};

TEST_F(CloudEntityTest, CreationMakesTheQuadBatchAndOneTargetPerSlice)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(1, 2, 3, 0), 3));
	ASSERT_TRUE(cloud);

	ASSERT_EQ(1u, m_null.renderSystem->vertexBuffers.size());
	const auto* vertices = m_null.renderSystem->vertexBuffers[0].ptr();
	// 16 quads of 4 vertices, each 12 bytes: two floats of position and one custom float.
	EXPECT_EQ(768u, vertices->getBufferSize());
	EXPECT_FALSE(vertices->dynamic);
	EXPECT_EQ((render::VertexElements{ render::VertexElement(render::DuPosition, render::DtFloat2, 0, 0),
				  render::VertexElement(render::DuCustom, render::DtFloat1, 8, 0) }),
		m_null.renderSystem->layouts[0]);
	std::vector<float> v(192);
	std::memcpy(v.data(), vertices->data.data(), 768);
	for (int k = 0; k < 16; ++k)
	{
		// The four corners of a quad share its number k as third value, which tells the quads of a
		// batch apart.
		const float expected[12] = { -1, 1, float(k), -1, -1, float(k), 1, 1, float(k), 1, -1, float(k) };
		EXPECT_EQ(std::vector<float>(expected, expected + 12), std::vector<float>(v.begin() + k * 12, v.begin() + k * 12 + 12)) << "quad " << k;
	}

	ASSERT_EQ(1u, m_null.renderSystem->indexBuffers.size());
	// 16 quads of 6 indices, 2 bytes each.
	EXPECT_EQ(192u, m_null.renderSystem->indexBuffers[0]->getBufferSize());
	std::vector<uint16_t> indices(96);
	std::memcpy(indices.data(), m_null.renderSystem->indexBuffers[0]->data.data(), 192);
	// Quad k uses the vertices from 4k on, split into two triangles; the last quad, 15, starts at
	// 60.
	EXPECT_EQ((std::vector<uint16_t>{ 0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5 }), std::vector<uint16_t>(indices.begin(), indices.begin() + 12));
	EXPECT_EQ((std::vector<uint16_t>{ 60, 62, 63, 60, 63, 61 }), std::vector<uint16_t>(indices.end() - 6, indices.end()));

	ASSERT_EQ(3u, cloud->getImpostorTargets().size());
	ASSERT_EQ(3u, m_null.renderSystem->targetDescs.size());
	for (const render::RenderTargetSetCreateDesc& desc : m_null.renderSystem->targetDescs)
	{
		EXPECT_EQ(1, desc.count);
		EXPECT_EQ(32, desc.width);
		EXPECT_EQ(32, desc.height);
		EXPECT_EQ(0, desc.multiSample);
		EXPECT_FALSE(desc.depthStencil);
		EXPECT_EQ(render::TfR8G8B8A8, desc.targets[0]);
	}

	// Placed by the description; the box is the cluster's, moved by the transform.
	Transform transform;
	ASSERT_TRUE(cloud->getTransform(transform));
	EXPECT_EQ(Vector4(1, 2, 3, 0), transform.getTranslation());
	const Aabb local = cloud->getBoundingBox();
	EXPECT_EQ(cloud->getParticleCluster().getBoundingBox().mn, local.mn);
	const Aabb world = cloud->getWorldBoundingBox();
	// The transform only translates, by (1, 2, 3), so each side of the box moves by the matching
	// component.
	EXPECT_FLOAT_EQ(local.mn.x + 1.0f, world.mn.x);
	EXPECT_FLOAT_EQ(local.mx.z + 3.0f, world.mx.z);
	EXPECT_EQ(40u, cloud->getParticleCluster().getParticles().size());
}

TEST_F(CloudEntityTest, CreationFailsForMissingShadersTexturesAndTargets)
{
	Guid unknown;
	unknown.create();
	struct Case
	{
		const char* what;
		// Each lambda captures nothing and so converts to a plain function pointer; it spoils a
		// single reference in an otherwise valid description.
		void (*change)(CloudEntityData&, const Guid&);
	};
	const Case cases[] = {
		{ "particle shader", [](CloudEntityData& d, const Guid& g) { d.m_particleShader = g; } },
		{ "particle texture", [](CloudEntityData& d, const Guid& g) { d.m_particleTexture = g; } },
		{ "impostor shader", [](CloudEntityData& d, const Guid& g) { d.m_impostorShader = g; } },
	};
	for (const Case& c : cases)
	{
		// A new description for each case keeps the previous case's bad guid out of this one.
		Ref<CloudEntityData> data = cloudData(Vector4(0, 0, 10, 0));
		c.change(*data, unknown);
		EXPECT_FALSE(create(data)) << c.what;
	}

	// A mask that is not there does not matter.
	Ref<CloudEntityData> masked = cloudData(Vector4(0, 0, 10, 0));
	masked->m_mask = unknown;
	EXPECT_TRUE(create(masked));

	// The limit counts from the targets already made, among them the masked cloud's, and leaves
	// room for one more, while this cloud asks for two.
	m_null.renderSystem->refuseAfter = int32_t(m_null.renderSystem->targets.size()) + 1;
	EXPECT_FALSE(create(cloudData(Vector4(0, 0, 10, 0), 2)));
	// The target limit is lifted first, so that the refused buffers alone make the next creation
	// fail.
	m_null.renderSystem->refuseAfter = -1;
	m_null.renderSystem->refuseBuffers = true;
	EXPECT_FALSE(create(cloudData(Vector4(0, 0, 10, 0))));
	m_null.renderSystem->refuseBuffers = false;

	// Sizes no render target can have are refused before the render system is asked.
	korvane::test::LogCapture errors;
	// Taken before both oversized requests; the same number afterwards shows that neither reached
	// the render system.
	const size_t asked = m_null.renderSystem->targetDescs.size();
	Ref<CloudEntityData> huge = cloudData(Vector4(0, 0, 10, 0));
	// This is 2147483648, one more than a signed 32-bit size can hold, and the message has to
	// print it unsigned.
	huge->m_impostorTargetResolution = 0x80000000u;
	EXPECT_FALSE(create(huge));
	Ref<CloudEntityData> many = cloudData(Vector4(0, 0, 10, 0));
	many->m_impostorSliceCount = 0xFFFFFFFFu;
	EXPECT_FALSE(create(many));
	EXPECT_EQ(asked, m_null.renderSystem->targetDescs.size());
	// Must stop the test when it fails, since the next check reads the first line.
	ASSERT_EQ(2u, errors.lines().size());
	EXPECT_EQ(L"Cloud entity failed; impostor targets of 2147483648 pixels in 1 slices, at most 4096 in 64", errors.lines()[0]);
}

TEST_F(CloudEntityTest, OneSliceLiesAtTheNearestDepthAndCoversTheProjectedBox)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 40, 0)));
	ASSERT_TRUE(cloud);
	const Aabb box = cloud->getBoundingBox();
	Ref<world::WorldRenderView> view = perspectiveView(QuarterTurn, 1.0f, 1000.0f);

	uint32_t queued = 0;
	Ref<SnapshotRenderView> snapshot = draw(cloud, view, &queued);
	// The image's refresh and the slice.
	EXPECT_EQ(2u, queued);
	const auto drawn = slices(snapshot);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(render::PtTriangleStrip, drawn[0].primitives.type);
	EXPECT_FALSE(drawn[0].primitives.indexed);
	// Two triangles in a strip make one quad.
	EXPECT_EQ(2, drawn[0].primitives.count);

	// The box's near face is at 40 + min z and, being wholly in front, bounds the rectangle.
	const float z = 40.0f + box.mn.z;
	const RecordingProgram& state = drawn[0].state;
	expectFloatsNear(sliceMatrix(box.mn.x, box.mn.y, box.mx.x, box.mx.y, z), state.matrices.at(render::getParameterHandle(L"View")), 1e-4f);
	// With one slice, the slice distance is the whole depth of the box.
	EXPECT_FLOAT_EQ(box.mx.z - box.mn.z, state.floats.at(render::getParameterHandle(L"SliceDistance")));
	EXPECT_EQ(cloud->getImpostorTargets()[0]->getColorTexture(0).ptr(), state.textures.at(render::getParameterHandle(L"ImpostorTarget")));
	EXPECT_EQ(matrixFloats(Transform(Vector4(0, 0, 40, 0), Quaternion::identity()).toMatrix44()),
		state.matrices.at(render::getParameterHandle(L"World")));
	EXPECT_EQ(matrixFloats(Matrix44::identity()), state.matrices.at(render::getParameterHandle(L"WorldPrevious")));
}

TEST_F(CloudEntityTest, SliceOfABoxAcrossTheNearPlaneLiesJustBehindIt)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 1, 0)));
	ASSERT_TRUE(cloud);
	Ref<world::WorldRenderView> view = perspectiveView(QuarterTurn, 1.0f, 1000.0f);
	const auto drawn = slices(draw(cloud, view));
	ASSERT_EQ(1u, drawn.size());
	// The box is wider than the view there: the rectangle is the frustum's cross-section.
	const float z = 1.0f + 1e-6f;
	expectFloatsNear(sliceMatrix(-z, -z, z, z, z), drawn[0].state.matrices.at(render::getParameterHandle(L"View")), 1e-5f);
}

TEST_F(CloudEntityTest, SlicesNearerThanTheNearPlaneAreSkipped)
{
	// Box from 3 + min z to 3 + max z in four slices; the first ends before the near distance 1.
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 3, 0), 4));
	ASSERT_TRUE(cloud);
	const Aabb box = cloud->getBoundingBox();
	const float minZ = 3.0f + box.mn.z;
	const float depth = (box.mx.z - box.mn.z) / 4.0f;
	// These two checks guard the test's premise: slice 0 ends before the near plane and slice 1
	// reaches beyond it. A box from -4.4 to 4.4 would give minZ -1.4 and depth 2.2, so slices
	// start at -1.4, 0.8, 3.0 and 5.2. The first is skipped, and the others are drawn at 5.2, 3.0
	// and 1.000001.
	ASSERT_LT(minZ + depth, 1.0f);
	ASSERT_GT(minZ + 2.0f * depth, 1.0f);

	Ref<world::WorldRenderView> view = perspectiveView(QuarterTurn, 1.0f, 1000.0f);
	const auto drawn = slices(draw(cloud, view));
	ASSERT_EQ(3u, drawn.size());
	// Farthest first; the nearest queued slice is raised to just behind the near plane.
	const int32_t viewHandle = render::getParameterHandle(L"View");
	EXPECT_NEAR(minZ + 3.0f * depth, drawn[0].state.matrices.at(viewHandle)[14], 1e-5f);
	EXPECT_NEAR(minZ + 2.0f * depth, drawn[1].state.matrices.at(viewHandle)[14], 1e-5f);
	EXPECT_NEAR(1.0f + 1e-6f, drawn[2].state.matrices.at(viewHandle)[14], 1e-6f);
	const int32_t targetHandle = render::getParameterHandle(L"ImpostorTarget");
	// Targets are numbered from the nearest slice and draws from the farthest, so draw 0 uses
	// target 3 and draw 2 uses target 1. Target 0 belongs to the skipped slice.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(cloud->getImpostorTargets()[3 - i]->getColorTexture(0).ptr(), drawn[size_t(i)].state.textures.at(targetHandle));
}

TEST_F(CloudEntityTest, NothingIsQueuedBehindTheNearPlaneOrOutsideTheDefaultPass)
{
	Ref<CloudEntity> behind = create(cloudData(Vector4(0, 0, -20, 0)));
	ASSERT_TRUE(behind);
	// Starts at 1 so that the zero below must have been written by draw().
	uint32_t queued = 1;
	draw(behind, perspectiveView(QuarterTurn, 1.0f, 1000.0f), &queued);
	EXPECT_EQ(0u, queued);

	Ref<CloudEntity> ahead = create(cloudData(Vector4(0, 0, 30, 0)));
	ASSERT_TRUE(ahead);
	for (const wchar_t* technique : { L"Depth", L"Shadow", L"Velocity" })
	{
		draw(ahead, perspectiveView(QuarterTurn, 1.0f, 1000.0f, Matrix44::identity(), technique), &queued);
		EXPECT_EQ(0u, queued) << technique;
	}
	// The same cloud does draw in the default pass, so the zeros above come from the technique.
	// The count of two also shows that the refused passes did not use up the first refresh.
	draw(ahead, perspectiveView(QuarterTurn, 1.0f, 1000.0f), &queued);
	EXPECT_EQ(2u, queued);
}

// A target is cleared and filled the first time its slice is drawn, before the slice samples it,
// so a new cloud never shows what its targets held when they were made.
TEST_F(CloudEntityTest, ImpostorImagesAreClearedAndFilledBeforeTheyAreShown)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 40, 0), 2));
	ASSERT_TRUE(cloud);
	Ref<SnapshotRenderView> snapshot = draw(cloud, perspectiveView(QuarterTurn, 1.0f, 1000.0f));

	// Each image: begin its target, clear it to transparent, the particle batches, end; then the slices.
	const auto& calls = snapshot->calls;
	ASSERT_FALSE(calls.empty());
	// Walks through the recorded calls: each image takes one begin, one clear, its draws and one
	// end. What remains after two images must be exactly the two slice draws.
	size_t at = 0;
	uint32_t particlesDrawn = 0;
	std::vector<const render::RenderTargetSet*> filled;
	for (int image = 0; image < 2; ++image)
	{
		ASSERT_LT(at + 1, calls.size());
		EXPECT_EQ("begin", calls[at].name);
		EXPECT_EQ("clear", calls[at + 1].name);
		EXPECT_EQ(0.0f, calls[at + 1].value);
		at += 2;
		while (at < calls.size() && calls[at].name == "draw")
			++at;
		ASSERT_LT(at, calls.size());
		EXPECT_EQ("end", calls[at].name);
		++at;
	}
	EXPECT_EQ(2u, calls.size() - at);
	for (const auto& d : snapshot->snapshots)
	{
		if (d.program != m_particleProgram.ptr())
			continue;
		ASSERT_TRUE(d.target);
		EXPECT_TRUE(d.primitives.indexed);
		EXPECT_EQ(render::PtTriangles, d.primitives.type);
		EXPECT_LE(d.primitives.count, 32);
		// Two triangles make a quad of four vertices, so a full batch of 32 triangles has 16 quads
		// and the highest index 63.
		EXPECT_EQ(d.primitives.count * 2 - 1, d.primitives.maxIndex);
		particlesDrawn += uint32_t(d.primitives.count / 2);
		if (filled.empty() || filled.back() != d.target)
			filled.push_back(d.target);
	}
	// Every particle lies beyond the near plane here and goes into exactly one image.
	EXPECT_EQ(40u, particlesDrawn);
	// Slices are drawn after the images' targets have ended, so no target set is bound.
	for (const auto& d : slices(snapshot))
		EXPECT_EQ(nullptr, d.target);
}

// Batches give each particle's view-space centre and radius, and the view onto the image: the
// slice's rectangle at its depth maps onto the whole image.
TEST_F(CloudEntityTest, ParticleBatchesProjectOntoTheSliceRectangle)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 40, 0)));
	ASSERT_TRUE(cloud);
	Ref<SnapshotRenderView> snapshot = draw(cloud, perspectiveView(QuarterTurn, 1.0f, 1000.0f));
	const auto drawn = slices(snapshot);
	ASSERT_EQ(1u, drawn.size());
	const std::vector<float> slice = drawn[0].state.matrices.at(render::getParameterHandle(L"View"));
	// Takes the slice matrix apart again, as sliceMatrix() builds it: half width, half height,
	// centre and depth.
	const float hw = slice[0], hh = slice[5], cx = slice[12], cy = slice[13], z = slice[14];

	std::vector<Vector4> centres;
	// Carried over from batch to batch, so the far to near order is checked across the whole image
	// and not just within a draw.
	float lastDepth = std::numeric_limits<float>::max();
	for (const auto& d : snapshot->snapshots)
	{
		if (d.program != m_particleProgram.ptr())
			continue;
		const std::vector<float>& billboard = d.state.matrices.at(render::getParameterHandle(L"BillboardView"));
		const std::vector<Vector4>& positions = d.state.vectorArrays.at(render::getParameterHandle(L"ParticlePosition"));
		const std::vector<Vector4>& rotations = d.state.vectorArrays.at(render::getParameterHandle(L"ParticleRotation"));
		// One centre per quad, that is, per two triangles.
		ASSERT_EQ(size_t(d.primitives.count / 2), positions.size());
		ASSERT_EQ(positions.size(), rotations.size());
		EXPECT_EQ(m_null.textures->objects[m_null.texture].ptr(), d.state.textures.at(render::getParameterHandle(L"ParticleTexture")));
		for (const Vector4& p : positions)
		{
			// Far to near.
			EXPECT_LE(p.z, lastDepth);
			lastDepth = p.z;
			centres.push_back(p);
			// The corners of the slice rectangle, seen through the point's own depth, land on the image's corners.
			const Matrix44 m(billboard[0], billboard[1], billboard[2], billboard[3], billboard[4], billboard[5], billboard[6], billboard[7],
				billboard[8], billboard[9], billboard[10], billboard[11], billboard[12], billboard[13], billboard[14], billboard[15]);
			// A ray from the eye through a corner at depth z passes depth p.z at s times that
			// corner. With z = 36 and p.z = 45, s is 1.25 and x = 4 becomes 5.
			const float s = p.z / z;
			const Vector4 corner = Vector4((cx + hw) * s, (cy - hh) * s, p.z, 1.0f) * m;
			EXPECT_NEAR(1.0f, corner.x / corner.w, 1e-4f);
			EXPECT_NEAR(-1.0f, corner.y / corner.w, 1e-4f);
			// Every particle gets the same depth, whatever its distance, so the blending order
			// rests on the order of the centres alone.
			EXPECT_NEAR(0.5f, corner.z / corner.w, 1e-6f);
		}
	}
	ASSERT_EQ(40u, centres.size());
	// The centres are the particles moved by the transform, radius in w.
	const auto& particles = cloud->getParticleCluster().getParticles();
	for (const CloudParticle& particle : particles)
	{
		const Vector4 expected(particle.position.x, particle.position.y, particle.position.z + 40.0f, particle.radius);
		// The batches are sorted by depth and the cluster need not be, so each centre is searched
		// for instead of compared by index.
		EXPECT_NE(centres.end(), std::find(centres.begin(), centres.end(), expected));
	}
}

TEST_F(CloudEntityTest, ImagesAreRefreshedWhenTheEyeMovesOrTurnsOrEnoughFramesPass)
{
	// The views below lie on both sides of each threshold: 0.4 and 0.6 around the distance of 0.5,
	// 1.5 and 3 degrees around the angle of 2.
	Ref<CloudEntityData> data = cloudData(Vector4(0, 0, 40, 0));
	data->m_updateFrequency = 5;
	data->m_updatePositionThreshold = 0.5f;
	data->m_updateDirectionThreshold = 2.0f;
	Ref<CloudEntity> cloud = create(data);
	ASSERT_TRUE(cloud);
	auto* target = static_cast<FakeTargetSet*>(cloud->getImpostorTargets()[0]);

	// Draws one frame and tells whether the image was refreshed: the slice alone is one queued
	// block, the refresh adds a second.
	const auto fills = [&](const Matrix44& viewMatrix) {
		uint32_t queued = 0;
		draw(cloud, perspectiveView(QuarterTurn, 1.0f, 1000.0f, viewMatrix), &queued);
		// What a real view does when it renders into the target.
		target->setContentValid(true);
		return queued == 2u;
	};
	// A view matrix moves the world against the eye, so an eye at x needs a translation by -x.
	const auto moved = [](float x) { return Transform(Vector4(-x, 0, 0, 0), Quaternion::identity()).toMatrix44(); };
	const auto turned = [](float degrees) {
		return Transform(Vector4(), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), degrees * 3.1415927f / 180.0f)).toMatrix44();
	};

	EXPECT_TRUE(fills(Matrix44::identity()));
	EXPECT_FALSE(fills(Matrix44::identity()));
	EXPECT_FALSE(fills(moved(0.4f)));
	// Distance is measured from the eye of the last refresh, not of the last draw: 0.6 from the
	// origin passes the threshold, while the step from 0.4 is only 0.2.
	EXPECT_TRUE(fills(moved(0.6f)));
	EXPECT_FALSE(fills(moved(0.6f)));
	// The translation comes before the turn, so the eye stays at 0.6 and only its direction
	// changes.
	EXPECT_FALSE(fills(Matrix44::identity() * moved(0.6f) * turned(1.5f)));
	// Again measured from the last refresh: 3 degrees are enough, though the step from the
	// previous draw is 1.5. Refreshes so far came three draws apart, so the limit of five frames
	// has not caused one.
	EXPECT_TRUE(fills(moved(0.6f) * turned(3.0f)));
	// Five frames after the last refresh the images are drawn again even when nothing moved.
	for (int frame = 1; frame < 5; ++frame)
		EXPECT_FALSE(fills(moved(0.6f) * turned(3.0f))) << frame;
	EXPECT_TRUE(fills(moved(0.6f) * turned(3.0f)));

	// A target whose content was lost is filled again at once.
	target->setContentValid(false);
	// The view is the one of the last refresh and only one frame has passed, so nothing but the
	// lost content can cause this refresh.
	uint32_t queued = 0;
	draw(cloud, perspectiveView(QuarterTurn, 1.0f, 1000.0f, moved(0.6f) * turned(3.0f)), &queued);
	EXPECT_EQ(2u, queued);
}

TEST_F(CloudEntityTest, UpdateDriftsTheParticles)
{
	Ref<CloudEntity> cloud = create(cloudData(Vector4(0, 0, 40, 0)));
	ASSERT_TRUE(cloud);
	// A copy, not a reference, because the update changes the cluster's particles and the old
	// values are needed below.
	const CloudParticle first = cloud->getParticleCluster().getParticles()[0];
	Ref<world::EntityUpdate> update = new world::EntityUpdate(0.25f);
	cloud->update(update);
	// One step of 0.25 moves the particle by a quarter of its speed along x, and turns it by a
	// quarter of its angular speed.
	EXPECT_FLOAT_EQ(first.position.x + first.speed * 0.25f, cloud->getParticleCluster().getParticles()[0].position.x);
	EXPECT_FLOAT_EQ(first.rotation + first.angularSpeed * 0.25f, cloud->getParticleCluster().getParticles()[0].rotation);
}

}

}
