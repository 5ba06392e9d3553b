/*
 * Tests meshes played as a run of frames from one stream: how the resource that describes them is
 * stored, how an instance changes frames, and how an entity shows them. The tests on
 * StreamMeshTest build a mesh over a flip book in memory, draw it through show, and learn from
 * drawnFrames which frames reached the queue. A counting factory tells how many render meshes were
 * made, so a needless read shows up as a count too high. The last test goes through the resource
 * manager instead and checks the drawn pixels.
 */
#include <algorithm>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TypeRecords.h"
#include "Core/Io/MemoryStream.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/RecordingMeshFixture.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Mesh/Stream/StreamMeshEntity.h"
#include "Mesh/Stream/StreamMeshResource.h"
#include "Mesh/StreamMeshAssets.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::mesh::test
{
namespace
{

TEST(StreamMeshTypeRecordTest, Records)
{
	korvane::test::expectTypeRecords({
		{ StreamMeshResource::getClassTypeInfo(), L"korvane.mesh.StreamMeshResource", &IMeshResource::getClassTypeInfo(), 2, true },
		{ StreamMesh::getClassTypeInfo(), L"korvane.mesh.StreamMesh", &IMesh::getClassTypeInfo(), 0, false },
		{ StreamMeshEntity::getClassTypeInfo(), L"korvane.mesh.StreamMeshEntity", &MeshEntity::getClassTypeInfo(), 0, false },
	});
}

TEST(StreamMeshResourceTest, DefaultsXmlAndRoundTrips)
{
	Ref<StreamMeshResource> fresh = new StreamMeshResource();
	EXPECT_FALSE(fresh->getShader().isValid());
	EXPECT_TRUE(fresh->getFrameOffsets().empty());
	EXPECT_TRUE(fresh->getParts().empty());
	EXPECT_TRUE(fresh->getBoundingBox().empty());
	// An empty box is inside out: its minimum is the largest float and its maximum the lowest, so
	// the first finite point taken in by min and max replaces both. The w component takes no part
	// in this and stays 0.
	EXPECT_EQ(3.4028235e38f, fresh->getBoundingBox().mn.y);
	EXPECT_EQ(-3.4028235e38f, fresh->getBoundingBox().mx.z);
	EXPECT_EQ(0.0f, fresh->getBoundingBox().mn.w);

	// A repeated technique name keeps the later list; the parts in a list keep their order.
	Ref<StreamMeshResource> read = korvane::test::readXml<StreamMeshResource>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.mesh.StreamMeshResource\" version=\"2\">\n"
		"<shader>{11111111-2222-3333-4444-555555555555}</shader>\n"
		"<frameOffsets><item>0</item><item>100</item><item>250</item></frameOffsets>\n"
		"<boundingBoxMin>-1, -2, -3, 0</boundingBoxMin>\n"
		"<boundingBoxMax>1, 2, 3, 0</boundingBoxMax>\n"
		"<parts>"
		"<item><first>Velocity</first><second>" + partXml("A", "Hull", true) + "</second></item>"
		"<item><first>Default</first><second>" + partXml("B", "Hull", true) + partXml("C", "Sail", false) + "</second></item>"
		"<item><first>Velocity</first><second>" + partXml("D", "Sail", false) + "</second></item>"
		"</parts>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(std::vector<uint32_t>({ 0, 100, 250 }), read->getFrameOffsets());
	EXPECT_EQ(-2.0f, read->getBoundingBox().mn.y);
	EXPECT_EQ(3.0f, read->getBoundingBox().mx.z);
	// Three items leave two keys. The size of 1 for Velocity shows that its list was replaced and
	// not appended to: A is gone and D stands alone.
	ASSERT_EQ(2u, read->getParts().size());
	ASSERT_EQ(1u, read->getParts().at(L"Velocity").size());
	EXPECT_EQ(L"D", read->getParts().at(L"Velocity")[0].shaderTechnique);
	const std::vector<StreamMeshResource::Part>& defaults = read->getParts().at(L"Default");
	ASSERT_EQ(2u, defaults.size());
	EXPECT_EQ(L"Hull", defaults[0].meshPart);
	EXPECT_EQ(L"Sail", defaults[1].meshPart);
	EXPECT_FALSE(defaults[1].opaque);

	const std::string written = korvane::test::writeXml(read);
	// Techniques are written in key order, so Default comes first although the XML read above
	// began with Velocity. find gives the first match, which makes the Hull and Sail compared on
	// the next line those of Default.
	EXPECT_LT(written.find("<first>Default</first>"), written.find("<first>Velocity</first>"));
	EXPECT_LT(written.find("<meshPart>Hull</meshPart>"), written.find("<meshPart>Sail</meshPart>"));

	// Both stored forms have to carry the same members, so the checks run once for each value of
	// the flag.
	for (bool xml : { false, true })
	{
		Ref<StreamMeshResource> copy = korvane::test::roundTrip<StreamMeshResource>(read, xml);
		ASSERT_TRUE(copy);
		EXPECT_EQ(read->getShader(), copy->getShader());
		EXPECT_EQ(read->getFrameOffsets(), copy->getFrameOffsets());
		EXPECT_EQ(-3.0f, copy->getBoundingBox().mn.z);
		ASSERT_EQ(2u, copy->getParts().at(L"Default").size());
		EXPECT_EQ(L"Sail", copy->getParts().at(L"Default")[1].meshPart);
	}
}

// A stored resource cut short is not read: the members that are missing fail its reading.
TEST(StreamMeshResourceTest, CutResourceIsNotRead)
{
	// The shader is no more than an identifier here: no mesh is created from the resource, so
	// nothing has to be stored under it.
	Ref<StreamMeshResource> resource = flipBookResource(Guid(L"{11111111-2222-3333-4444-555555555555}"), flipBook());
	std::vector<uint8_t> bytes;
	{
		// The scope lets go of the writing stream before its bytes are cut up below.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, false, true);
		ASSERT_TRUE(BinarySerializer(stream).writeObject(resource));
	}
	// The loop stops short of the full size, so it tries each proper prefix, from no bytes at all
	// up to all but the last one. The assertion ends the test at the first prefix that does read
	// and prints its length.
	for (size_t cut = 0; cut < bytes.size(); ++cut)
	{
		std::vector<uint8_t> part(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&part, true, false);
		korvane::test::LogCapture errors;
		ASSERT_FALSE(BinarySerializer(stream).readObject()) << cut;
	}
}

// Gives each test a fresh flip book, counting factory and stream. The shader, resource manager,
// render context and view come from the base fixture.
class StreamMeshTest : public RecordingMeshFixture
{
protected:
	// The base goes first. The book has to be filled before the stream is made, because the stream
	// is given the address and size of its data; the tests leave m_book unchanged from then on.
	void SetUp() override
	{
		RecordingMeshFixture::SetUp();
		m_book = flipBook();
		m_counting = new CountingMeshFactory();
		m_stream = new MemoryStream(m_book.data.data(), int32_t(m_book.data.size()), true, false);
	}

	// The result is null when the resource cannot make a mesh. NoShaderNoMesh relies on that, and
	// the other tests assert the mesh before they use it.
	Ref<StreamMesh> create(StreamMeshResource* resource)
	{
		return checkedCast<StreamMesh>(resource->createMesh(m_stream, m_resourceManager, nullptr, m_counting));
	}

	//! The frames drawn since the last call, one entry per block, by the draws' first index.
	std::vector<int32_t> drawnFrames()
	{
		// The draws of frame n start at index 6n, so an offset of 18 stands for frame 3. Two parts
		// of one frame give the same number, which is why a frame drawn with both its parts
		// appears twice.
		std::vector<int32_t> frames;
		for (const render::Primitives& primitives : recordDraws())
			frames.push_back(primitives.offset / 6);
		return frames;
	}

	// Queues the mesh at the origin without drawing it yet. The frame number is compared with the
	// one the instance remembers, so the same number shown twice on one instance costs one read.
	void show(StreamMesh* mesh, StreamMesh::Instance* instance, uint32_t frame)
	{
		mesh->render(renderContext(), m_worldRenderView, Transform::identity(), Transform::identity(), instance, frame, 1.0f, nullptr);
	}

	// Declared before m_stream and therefore destroyed after it, since the stream was given a
	// pointer into this data.
	FlipBook m_book;
	// Its made count rises with each render mesh built from a frame; a frame that fails to read
	// leaves it unchanged.
	Ref<CountingMeshFactory> m_counting;
	Ref<IStream> m_stream;
};

TEST_F(StreamMeshTest, FrameIsReadOncePerChange)
{
	Ref<StreamMesh> mesh = create(flipBookResource(m_shaderGuid, m_book));
	ASSERT_TRUE(mesh);
	EXPECT_EQ(6u, mesh->getFrameCount());
	// Creating the mesh reads no frame. The first read waits until an instance is rendered.
	EXPECT_EQ(0, m_counting->made);

	Ref<StreamMesh::Instance> instance = mesh->createInstance();
	// No frame has the number -1, so the first render counts as a change even when it asks for
	// frame 0.
	EXPECT_EQ(-1, instance->frame);
	EXPECT_FALSE(instance->mesh);
	EXPECT_FALSE(instance->previousMesh);

	show(mesh, instance, 0);
	EXPECT_EQ(1, m_counting->made);
	EXPECT_EQ(std::vector<int32_t>({ 0, 0 }), drawnFrames());
	// The same frame again is drawn from the mesh the instance already holds: there are two new
	// draws, but the count stays at 1.
	show(mesh, instance, 0);
	EXPECT_EQ(1, m_counting->made);
	EXPECT_EQ(std::vector<int32_t>({ 0, 0 }), drawnFrames());

	show(mesh, instance, 3);
	EXPECT_EQ(2, m_counting->made);
	// Named after its frame, 3, although it is the second mesh made. Holding it here lets the test
	// see it move to previousMesh when frame 5 takes its place.
	Ref<render::Mesh> third = instance->mesh;
	// Frames from 3 on have no "Lid".
	EXPECT_EQ(std::vector<int32_t>({ 3 }), drawnFrames());

	show(mesh, instance, 5);
	EXPECT_EQ(3, m_counting->made);
	EXPECT_EQ(5, instance->frame);
	EXPECT_EQ(third.ptr(), instance->previousMesh.ptr());
	EXPECT_EQ(std::vector<int32_t>({ 5 }), drawnFrames());

	// Frame 1 lists its parts the other way round; they are found by name.
	show(mesh, instance, 1);
	EXPECT_EQ(std::vector<int32_t>({ 1, 1 }), drawnFrames());
	// Four changes of frame, to 0, 3, 5 and 1, made four meshes; the repeat of frame 0 made none.
	EXPECT_EQ(4, m_counting->made);
}

// Two users of one mesh share its stream: each seeks to its own frame before reading.
TEST_F(StreamMeshTest, InstancesShareTheStream)
{
	Ref<StreamMesh> mesh = create(flipBookResource(m_shaderGuid, m_book));
	ASSERT_TRUE(mesh);
	Ref<StreamMesh::Instance> a = mesh->createInstance();
	Ref<StreamMesh::Instance> b = mesh->createInstance();
	// The pairs shown are 0 and 5, 1 and 4, 2 and 3, 3 and 2. The second instance moves backwards
	// while the first moves forwards, so a read that went on from wherever the stream stood would
	// get the wrong frame.
	for (uint32_t step = 0; step < 4; ++step)
	{
		show(mesh, a, step);
		show(mesh, b, 5 - step);
		// The queue sorts its blocks, so the frames are compared in order of their numbers.
		std::vector<int32_t> frames = drawnFrames();
		std::sort(frames.begin(), frames.end());
		// Frames below 3 are drawn in two parts and so are listed twice. In step 1 the sorted list
		// 1, 1, 4 becomes 1, 4. unique drops only neighbours, hence the sort before it.
		frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
		EXPECT_EQ(std::vector<int32_t>({ int32_t(std::min(step, 5 - step)), int32_t(std::max(step, 5 - step)) }), frames) << step;
		EXPECT_EQ(int32_t(step), a->frame);
		EXPECT_EQ(int32_t(5 - step), b->frame);
	}
}

// A frame whose offset lies past the data, or whose bytes are not a mesh, has no mesh: it draws
// nothing, says why once, and is not read again until the frame changes.
TEST_F(StreamMeshTest, UnreadableFramesDrawNothing)
{
	Ref<StreamMeshResource> resource = flipBookResource(m_shaderGuid, m_book);
	// These become frames 6, 7 and 8, after the book's own 0 to 5. The first lies ten bytes past
	// the end and the second at the very start of the data, which is not where frame 0 begins. The
	// third, 0x90000000, is above 0x7FFFFFFF and does not fit a signed 32-bit position.
	resource->getFrameOffsets().push_back(uint32_t(m_book.data.size() + 10));
	resource->getFrameOffsets().push_back(0);
	resource->getFrameOffsets().push_back(0x90000000u);
	Ref<StreamMesh> mesh = create(resource);
	ASSERT_TRUE(mesh);
	Ref<StreamMesh::Instance> instance = mesh->createInstance();
	// A good frame comes first, so the instance holds a mesh that the failed read has to drop.
	show(mesh, instance, 2);
	EXPECT_EQ(1, m_counting->made);
	EXPECT_EQ(std::vector<int32_t>({ 2, 2 }), drawnFrames());
	for (uint32_t frame : { 6u, 7u, 8u })
	{
		SCOPED_TRACE(frame);
		korvane::test::LogCapture errors;
		show(mesh, instance, frame);
		show(mesh, instance, frame);
		EXPECT_TRUE(drawnFrames().empty());
		// The reader may say first what it found wrong with the bytes.
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_FALSE(lines.empty());
		EXPECT_LE(lines.size(), 2u);
		EXPECT_EQ(L"Stream mesh frame read failed; no mesh at frame " + std::to_wstring(frame), lines.back());
		EXPECT_FALSE(instance->mesh);
		// The instance takes on the number of the failed frame all the same. That is what makes
		// the second show see no change and neither read nor log again.
		EXPECT_EQ(int32_t(frame), instance->frame);
	}
	EXPECT_EQ(1, m_counting->made);
	// A failure does not stick to the instance: the next good frame is read and drawn as usual.
	show(mesh, instance, 4);
	EXPECT_EQ(std::vector<int32_t>({ 4 }), drawnFrames());
}

TEST_F(StreamMeshTest, PartsPerTechnique)
{
	Ref<StreamMeshResource> resource = flipBookResource(m_shaderGuid, m_book);
	resource->getParts()[L"Default"].push_back({ L"Missing", L"Body", true });
	resource->getParts()[L"Default"].push_back({ L"Test", L"Body", false });
	resource->getParts()[L"Default"].push_back({ L"Test", L"Nowhere", true });
	Ref<StreamMesh> mesh = create(resource);
	ASSERT_TRUE(mesh);
	Ref<StreamMesh::Instance> instance = mesh->createInstance();
	show(mesh, instance, 4);
	// Frame 4 has no Lid, so the book's own parts give one opaque block. The added part with
	// technique Missing gives the second, for its mesh part exists in the frame. The part named
	// Nowhere is left out just as Lid is, and the part that is not opaque goes to the alpha blend
	// queue.
	EXPECT_EQ(2u, renderContext()->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(1u, renderContext()->getQueuedCount(render::RqAlphaBlend));
	// Empties the queues, so that the counts below belong to the next show alone.
	recordDraws();

	// No parts for the pass's technique: the frame is read (it changed) but nothing is queued.
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Shadow"));
	show(mesh, instance, 5);
	EXPECT_EQ(5, instance->frame);
	EXPECT_EQ(0u, renderContext()->getQueuedCount(render::RqOpaque) + renderContext()->getQueuedCount(render::RqAlphaBlend));
}

TEST_F(StreamMeshTest, NoShaderNoMesh)
{
	// A newly made identifier that nothing was stored under, so the shader cannot be found.
	Guid missing;
	missing.create();
	korvane::test::LogCapture errors;
	EXPECT_FALSE(create(flipBookResource(missing, m_book)));
	// The resource manager reports the shader it could not make; the stream mesh adds nothing.
	for (const std::wstring& line : errors.lines())
		EXPECT_EQ(std::wstring::npos, line.find(L"Stream mesh")) << std::string(line.begin(), line.end());
}

TEST_F(StreamMeshTest, EntityShowsItsFrame)
{
	Ref<StreamMesh> mesh = create(flipBookResource(m_shaderGuid, m_book));
	ASSERT_TRUE(mesh);
	Ref<StreamMeshEntity> entity = new StreamMeshEntity(Transform::identity(), resource::ResourceRef<StreamMesh>(mesh.ptr()));
	EXPECT_EQ(0u, entity->getFrame());
	EXPECT_FALSE(entity->getInstance());
	// Asking for the box is what creates the instance: there is none before this call and there is
	// one after it. The order of these checks matters.
	EXPECT_EQ(-1.0f, entity->getBoundingBox().mn.x);
	ASSERT_TRUE(entity->getInstance());

	entity->render(m_worldContext, m_worldRenderView, 1.0f);
	// isFirst turns false with the first render that has a frame to draw. The entities below, with
	// a frame out of range or no mesh, keep it true.
	EXPECT_FALSE(entity->isFirst());
	EXPECT_EQ(std::vector<int32_t>({ 0, 0 }), drawnFrames());
	entity->setFrame(4);
	entity->render(m_worldContext, m_worldRenderView, 1.0f);
	EXPECT_EQ(std::vector<int32_t>({ 4 }), drawnFrames());
	EXPECT_EQ(2, m_counting->made);

	// At or past the frame count nothing is drawn or read.
	Ref<StreamMeshEntity> beyond = new StreamMeshEntity(Transform::identity(), resource::ResourceRef<StreamMesh>(mesh.ptr()));
	// The frames run from 0 to 5, so 6 is the lowest number out of range.
	beyond->setFrame(6);
	beyond->render(m_worldContext, m_worldRenderView, 1.0f);
	EXPECT_TRUE(beyond->isFirst());
	EXPECT_TRUE(drawnFrames().empty());
	EXPECT_EQ(2, m_counting->made);

	// An entity whose reference holds no mesh can still be asked for its box and rendered; it
	// reports itself as not valid and does nothing.
	Ref<StreamMeshEntity> empty = new StreamMeshEntity(Transform::identity(), resource::ResourceRef<StreamMesh>());
	EXPECT_FALSE(empty->validate());
	EXPECT_TRUE(empty->getBoundingBox().empty());
	empty->render(m_worldContext, m_worldRenderView, 1.0f);
	EXPECT_TRUE(empty->isFirst());
}

// On the device, from the database: the entity draws its frame at its interpolated transform,
// and a reloaded mesh gives it a new instance that reads the frame again.
class StreamMeshDrawTest : public PlainShaderFixture
{
};

TEST_F(StreamMeshDrawTest, DrawsTheFrameItShows)
{
	const FlipBook book = flipBook();
	const Guid guid = m_assets.store(L"Book", flipBookResource(m_shader, book), &book.data);
	Ref<StreamMeshEntity> entity = checkedCast<StreamMeshEntity>(buildEntity(guid, Transform(Vector4(0, 0.5f, 0, 0), Quaternion::identity())));
	ASSERT_TRUE(entity);
	// The mesh looks up its parts by the technique of the view, so the view needs the one that the
	// book lists its parts under.
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	render::RenderContext* renderContext = m_worldContext->getRenderContext();

	// The order jumps both forwards and backwards. It ends on frame 3, which the checks after the
	// loop count on.
	for (uint32_t frame : { 0u, 2u, 5u, 3u })
	{
		SCOPED_TRACE(frame);
		renderContext->flush();
		entity->setFrame(frame);
		m_worldContext->render(m_worldRenderView, entity);
		// Frames 0 to 2 have both parts and queue two blocks; from frame 3 on one part is left.
		ASSERT_EQ(frame <= 2 ? 2u : 1u, renderContext->getQueuedCount(render::RqOpaque));
		const std::vector<uint8_t> pixels = drawContext(renderContext);
		ASSERT_FALSE(pixels.empty());
		for (int other = 0; other < FlipBook::FrameCount; ++other)
		{
			// The quad of each frame has its own column. With frame 2 shown, column 2 has to be
			// red and the others black, so a wrong or left-over frame is caught.
			EXPECT_EQ(other == int(frame) ? 255 : 0, red(pixels, pixelX(FlipBook::frameX(other)), pixelY(0.5f))) << "quad " << other;
		}
		// With the entity at y = 0.5 the axis stays clear, which gives meaning to the interpolated
		// check further down.
		EXPECT_EQ(0, red(pixels, pixelX(FlipBook::frameX(int(frame))), pixelY(0.0f)));
	}

	// Halfway through a step from y = 0.5 to y = -0.5 the quad is drawn on the axis.
	const world::EntityUpdate update(1.0f / 60.0f);
	// update has to come before setTransform: it settles y = 0.5 as the start of the step, and the
	// new transform becomes its end. The view's factor of 0.5 then gives 0.5 + (-0.5 - 0.5) * 0.5
	// = 0.
	entity->update(&update);
	entity->setTransform(Transform(Vector4(0, -0.5f, 0, 0), Quaternion::identity()));
	m_worldRenderView->setTimes(0.0f, 1.0f / 60.0f, 0.5f);
	renderContext->flush();
	m_worldContext->render(m_worldRenderView, entity);
	std::vector<uint8_t> pixels = drawContext(renderContext);
	ASSERT_FALSE(pixels.empty());
	EXPECT_EQ(255, red(pixels, pixelX(FlipBook::frameX(3)), pixelY(0.0f)));
	EXPECT_EQ(0, red(pixels, pixelX(FlipBook::frameX(3)), pixelY(0.5f)));

	// The reference keeps the old instance and its mesh alive, so the new ones cannot land at the
	// same addresses and the pointer comparisons below hold.
	Ref<StreamMesh::Instance> before = entity->getInstance();
	ASSERT_TRUE(before && before->mesh);
	m_assets.resourceManager->reload(guid, true);
	renderContext->flush();
	m_worldContext->render(m_worldRenderView, entity);
	ASSERT_TRUE(entity->getInstance());
	EXPECT_NE(before.ptr(), entity->getInstance());
	// The entity kept its frame number, but the new instance started without a frame, so rendering
	// read frame 3 again from the reloaded mesh.
	EXPECT_EQ(3, entity->getInstance()->frame);
	EXPECT_TRUE(entity->getInstance()->mesh);
	EXPECT_NE(before->mesh.ptr(), entity->getInstance()->mesh.ptr());
	EXPECT_EQ(1u, renderContext->getQueuedCount(render::RqOpaque));
}

}
}
