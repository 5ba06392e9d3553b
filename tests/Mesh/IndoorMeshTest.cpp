/*
 * Takes indoor meshes from their stored form to the drawn picture. Resources are read, written and
 * read over again, then the portal helpers are checked as plain geometry with the eye at the
 * origin. After that meshes are built from the three-room corridor, and the rooms that the walk
 * through the portals reached are read back from the index offsets of the recorded draws. The last
 * test runs the same table of views on the device and reads pixels instead. The view and the
 * frustum have to be set before a render, since together they decide which rooms are queued.
 */
#include <set>
#include <tuple>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TypeRecords.h"
#include "Core/Io/MemoryStream.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/Indoor/IndoorMeshEntity.h"
#include "Mesh/Indoor/IndoorMeshResource.h"
#include "Mesh/IndoorMeshAssets.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/RecordingMeshFixture.h"

namespace korvane::mesh::test
{
namespace
{

// Compares x, y and z only, each within 1e-5. w is left out, so a point and a direction with the
// same three numbers count as near.
bool near(const Vector4& a, const Vector4& b)
{
	return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

//! The same technique names, each with parts of the same fields in the same order.
bool sameParts(const MeshResourceParts& a, const MeshResourceParts& b)
{
	// Flattens the map into one row per part with the technique name in front, so a part that
	// moved to another technique or changed its place in a list makes the rows differ.
	auto fields = [](const MeshResourceParts& parts) {
		std::vector<std::tuple<std::wstring, std::wstring, uint32_t, bool>> out;
		for (const auto& [technique, list] : parts)
		{
			for (const MeshResourcePart& part : list)
				out.emplace_back(technique, part.shaderTechnique, part.meshPart, part.opaque);
		}
		return out;
	};
	// A technique with an empty list yields no row, so the rows alone would not tell a map holding
	// just that technique from an empty map. The sizes, 1 against 0, do.
	return a.size() == b.size() && fields(a) == fields(b);
}

// Counts how often a render asks for program parameters and sets none itself. The tests hold the
// count against the number of parts that were queued.
class CountingCallback : public IMeshParameterCallback
{
public:
	void setParameters(render::ProgramParameters*) override { ++calls; }

	int calls = 0;
};

TEST(IndoorMeshTypeRecordTest, Records)
{
	// The 2 in the resource's row is the version that the XML of the next test carries in its root
	// element, so the two have to change together.
	korvane::test::expectTypeRecords({
		{ IndoorMeshResource::getClassTypeInfo(), L"korvane.mesh.IndoorMeshResource", &IMeshResource::getClassTypeInfo(), 2, true },
		{ IndoorMesh::getClassTypeInfo(), L"korvane.mesh.IndoorMesh", &IMesh::getClassTypeInfo(), 0, false },
		{ IndoorMeshEntity::getClassTypeInfo(), L"korvane.mesh.IndoorMeshEntity", &MeshEntity::getClassTypeInfo(), 0, false },
	});
}

// A repeated technique name keeps the later list; written again, names come in ascending order.
TEST(IndoorMeshResourceTest, SectorsAndPortalsFromXml)
{
	// The first sector lists Shadow, Default and Shadow again, three entries that must end up as
	// two techniques. The second has an empty parts element, which must read as an empty map and
	// not as a failure.
	Ref<IndoorMeshResource> read = korvane::test::readXml<IndoorMeshResource>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.mesh.IndoorMeshResource\" version=\"2\">\n"
		"<shader>{11111111-2222-3333-4444-555555555555}</shader>\n"
		"<sectors>"
		"<item><min>-1, -2, -3, 1</min><max>1, 2, 3, 1</max><parts>"
		"<item><first>Shadow</first><second>" + partXml("A", 0, true) + "</second></item>"
		"<item><first>Default</first><second>" + partXml("B", 1, true) + partXml("C", 2, false) + "</second></item>"
		"<item><first>Shadow</first><second>" + partXml("D", 3, false) + "</second></item>"
		"</parts></item>"
		"<item><min>0, 0, 0, 1</min><max>4, 4, 4, 1</max><parts/></item>"
		"</sectors>\n"
		"<portals><item><pts><item>0, 0, 3, 1</item><item>1, 0, 3, 1</item><item>1, 1, 3, 1</item></pts>"
		"<sectorA>0</sectorA><sectorB>1</sectorB></item></portals>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(Guid(L"{11111111-2222-3333-4444-555555555555}"), read->getShader());
	ASSERT_EQ(2u, read->getSectors().size());
	const IndoorMeshResource::Sector& first = read->getSectors()[0];
	EXPECT_EQ(-2.0f, first.min.y);
	EXPECT_EQ(3.0f, first.max.z);
	ASSERT_EQ(2u, first.parts.size());
	ASSERT_EQ(1u, first.parts.at(L"Shadow").size());
	// D stands in the second Shadow entry. Had the two lists been joined, the size above would be
	// 2 and A would come first.
	EXPECT_EQ(L"D", first.parts.at(L"Shadow")[0].shaderTechnique);
	ASSERT_EQ(2u, first.parts.at(L"Default").size());
	// C is the second part of its list, so this checks the order within a list together with a
	// flag that is false.
	EXPECT_FALSE(first.parts.at(L"Default")[1].opaque);
	EXPECT_TRUE(read->getSectors()[1].parts.empty());
	ASSERT_EQ(1u, read->getPortals().size());
	const IndoorMeshResource::Portal& portal = read->getPortals()[0];
	ASSERT_EQ(3u, portal.pts.size());
	EXPECT_EQ(1.0f, portal.pts[2].y);
	EXPECT_EQ(0, portal.sectorA);
	EXPECT_EQ(1, portal.sectorB);

	const std::string written = korvane::test::writeXml(read);
	// Shadow came first in the input, so Default in front shows that the written order follows the
	// names and not the order of reading.
	EXPECT_LT(written.find("<first>Default</first>"), written.find("<first>Shadow</first>"));
	// The first and the last hit are the same place, so the list that was dropped on reading does
	// not come back as a second entry.
	EXPECT_EQ(written.find("<first>Shadow</first>"), written.rfind("<first>Shadow</first>"));

	for (bool xml : { false, true })
	{
		// The copy is compared with the resource that was read, so what the duplicate entry lost
		// is not expected back in either form.
		Ref<IndoorMeshResource> copy = korvane::test::roundTrip<IndoorMeshResource>(read, xml);
		ASSERT_TRUE(copy);
		EXPECT_EQ(read->getShader(), copy->getShader());
		ASSERT_EQ(2u, copy->getSectors().size());
		EXPECT_TRUE(sameParts(first.parts, copy->getSectors()[0].parts));
		EXPECT_EQ(1.0f, copy->getSectors()[0].max.x);
		ASSERT_EQ(1u, copy->getPortals().size());
		ASSERT_EQ(3u, copy->getPortals()[0].pts.size());
		EXPECT_EQ(3.0f, copy->getPortals()[0].pts[1].z);
		EXPECT_EQ(1, copy->getPortals()[0].sectorB);
	}
}

// Reading into a resource that holds sectors and portals leaves only the stored ones.
TEST(IndoorMeshResourceTest, ReadingReplacesWhatWasHeld)
{
	// One sector and one portal are stored, while the target below starts with three and two.
	// Leftovers or appended entries would therefore show in the counts.
	Ref<IndoorMeshResource> stored = corridorResource(Guid());
	stored->getSectors().resize(1);
	stored->getPortals().resize(1);
	std::vector<uint8_t> bytes;
	{
		// The inner block ends the writer and its stream before the same bytes are opened again
		// for reading.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, false, true);
		BinarySerializer writer(stream);
		ASSERT_TRUE(stored->serialize(writer));
	}
	Ref<IndoorMeshResource> target = corridorResource(Guid());
	// This technique exists in the target alone. If reading reused the old sector 0 and only added
	// to its map, the sector count would still be right, but sameParts would find two techniques
	// against one.
	target->getSectors()[0].parts[L"Velocity"].push_back({ L"V", 0, true });
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, true, false);
	BinarySerializer reader(stream);
	ASSERT_TRUE(target->serialize(reader));
	ASSERT_EQ(1u, target->getSectors().size());
	EXPECT_TRUE(sameParts(stored->getSectors()[0].parts, target->getSectors()[0].parts));
	ASSERT_EQ(1u, target->getPortals().size());
	// Portal 0 has four points. Reading on top of the old outline would leave eight.
	EXPECT_EQ(4u, target->getPortals()[0].pts.size());
}

// The outline (-1, 1, 5), (1, 1, 5), (1, -1, 5), (-1, -1, 5) faces the eye's way, so it is
// turned round; its first edge plane then has the normal (10, 0, 2) normalised and keeps the
// outline's centre.
TEST(IndoorMeshPortalTest, OutlineIsTurnedToFaceTheEye)
{
	Winding3 outline;
	outline.points = { Vector4(-1, 1, 5, 1), Vector4(1, 1, 5, 1), Vector4(1, -1, 5, 1), Vector4(-1, -1, 5, 1) };
	// With no planes to clip against, only the turning can change the outline, so the points can
	// be compared one by one.
	ASSERT_TRUE(IndoorMesh::clipPortal(outline, {}));
	// The same four points read from last to first. The starting point matters too, because it
	// settles which edge the first plane below belongs to.
	const std::vector<Vector4> turned = { Vector4(-1, -1, 5, 1), Vector4(1, -1, 5, 1), Vector4(1, 1, 5, 1), Vector4(-1, 1, 5, 1) };
	ASSERT_EQ(4u, outline.points.size());
	for (size_t i = 0; i < 4; ++i)
		EXPECT_TRUE(near(turned[i], outline.points[i])) << i;

	std::vector<Plane> planes;
	IndoorMesh::buildEdgePlanes(outline, planes);
	ASSERT_EQ(4u, planes.size());
	// The first plane belongs to the edge from the last point to the first, here the left edge at
	// x = -1. The cross product (-1, 1, 5) × (-1, -1, 5) gives (10, 0, 2), and for a point on that
	// edge -10 + 10 = 0.
	EXPECT_TRUE(near(normalize3(Vector4(10, 0, 2, 0)), planes[0].normal));
	for (const Plane& plane : planes)
	{
		// Each edge plane passes through the eye at the origin, so its distance is zero and it
		// bounds everything seen through the outline at any depth.
		EXPECT_EQ(0.0f, plane.distance.get());
		// The inside is the positive side. For the left edge the centre (0, 0, 5) gives 2 · 5 = 10
		// before normalising.
		EXPECT_GT(plane.signedDistance(Vector4(0, 0, 5, 1)), 0.0f);
		// The four probes lie beyond one edge each. A negative product means an odd number of them
		// is outside: for the left edge (-3, 0, 5) gives -30 + 10 = -20 while the other three stay
		// positive.
		EXPECT_LT(plane.signedDistance(Vector4(0, 3, 5, 1)) * plane.signedDistance(Vector4(0, -3, 5, 1)) *
			plane.signedDistance(Vector4(3, 0, 5, 1)) * plane.signedDistance(Vector4(-3, 0, 5, 1)), 0.0f);
	}

	// An outline that already faces away from +z keeps its order.
	Winding3 away;
	away.points = turned;
	ASSERT_TRUE(IndoorMesh::clipPortal(away, {}));
	for (size_t i = 0; i < 4; ++i)
		EXPECT_TRUE(near(turned[i], away.points[i])) << i;
}

TEST(IndoorMeshPortalTest, ClippingKeepsPointsOnThePlane)
{
	// The square is already in the order that clipPortal keeps, so turning plays no part in the
	// cases below.
	const std::vector<Vector4> square = { Vector4(-1, -1, 5, 1), Vector4(1, -1, 5, 1), Vector4(1, 1, 5, 1), Vector4(-1, 1, 5, 1) };
	struct Case
	{
		const char* name;
		Plane plane;
		size_t points;
	};
	// A plane keeps the points p with normal · p - distance at or above zero. For the normal (-1,
	// 0, 0) and the distance -1 that is -x + 1 ≥ 0, or x ≤ 1.
	const Case cases[] = {
		// x ≤ 1, and x ≤ 1 - 5e-7: the right edge lies on the plane, within 1e-6.
		{ "on the plane", Plane(Vector4(-1, 0, 0, 0), -1.0f), 4 },
		{ "within 1e-6 outside", Plane(Vector4(-1, 0, 0, 0), -(1.0f - 5e-7f)), 4 },
		// x ≤ 0 cuts the square in half; x ≤ -1.5 leaves nothing.
		{ "through the middle", Plane(Vector4(-1, 0, 0, 0), 0.0f), 4 },
		{ "beyond it", Plane(Vector4(-1, 0, 0, 0), 1.5f), 0 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Winding3 outline;
		outline.points = square;
		// The result is true exactly when an outline of at least three points remains. Cutting at
		// x = 0 drops the two right corners and adds two points on the plane, so four are left.
		EXPECT_EQ(c.points > 2, IndoorMesh::clipPortal(outline, { c.plane }));
		// After a refusal the outline is not looked at, so callers should not count on what it
		// holds then.
		if (c.points > 2)
		{
			EXPECT_EQ(c.points, outline.points.size());
		}
	}
}

// Plain meshes made from resources without a device: the traversal's result shows in what is drawn.
class IndoorMeshTest : public RecordingMeshFixture
{
protected:
	// Builds the mesh with a null render system. The bytes are taken by value because the stream
	// wants a writable pointer, and both end with this call, so the mesh must have read all it
	// needs by then. A refused resource comes back as null, which CreationFailures relies on.
	Ref<IndoorMesh> create(IndoorMeshResource* resource, std::vector<uint8_t> bytes = cellMeshBytes())
	{
		MemoryStream stream(bytes.data(), int32_t(bytes.size()), true, false);
		return checkedCast<IndoorMesh>(resource->createMesh(&stream, m_resourceManager, nullptr, m_meshFactory));
	}

	//! The rooms drawn with the eye and direction of the view, as render-mesh part numbers.
	std::set<int> drawnCells(IndoorMesh* mesh, const CorridorView& view)
	{
		// The planes of the frustum are in view space, so the same frustum serves every eye and
		// only the view matrix changes.
		m_worldRenderView->setView(viewFrom(view.eye, view.turned));
		m_worldRenderView->setCullFrustum(squareFrustum());
		mesh->render(renderContext(), m_worldRenderView, Transform::identity(), 2.0f, nullptr);
		std::set<int> cells;
		// Part i starts at index 6i, so the offsets 0, 6 and 12 become the rooms 0, 1 and 2. The
		// set hides repeats; tests that care how often a part is drawn compare the offsets
		// themselves.
		for (int32_t offset : drawnOffsets())
			cells.insert(offset / 6);
		return cells;
	}
};

TEST_F(IndoorMeshTest, RoomsSeenThroughThePortals)
{
	Ref<IndoorMesh> mesh = create(corridorResource(m_shaderGuid));
	ASSERT_TRUE(mesh);
	for (const CorridorView& view : corridorViews())
	{
		SCOPED_TRACE(view.name);
		EXPECT_EQ(std::set<int>(view.cells.begin(), view.cells.end()), drawnCells(mesh, view));
	}
}

// The traversal on its own: from room 0, through a portal 2 × 2 at z = 5, a portal 1 × 1 at z = 10
// lies inside the view it leaves and one at x from 3 to 4 does not.
TEST_F(IndoorMeshTest, EachPortalNarrowsTheView)
{
	Ref<IndoorMeshResource> resource = new IndoorMeshResource();
	resource->setShader(m_shaderGuid);
	// The sectors need neither boxes nor parts, because the walk is called directly with its
	// starting sector and nothing is drawn.
	resource->getSectors().resize(4);
	auto portal = [&](std::initializer_list<Vector4> points, int32_t a, int32_t b) {
		IndoorMeshResource::Portal p;
		for (const Vector4& point : points)
			p.pts.push_back(point);
		p.sectorA = a;
		p.sectorB = b;
		resource->getPortals().push_back(p);
	};
	portal({ Vector4(-1, 1, 5, 1), Vector4(1, 1, 5, 1), Vector4(1, -1, 5, 1), Vector4(-1, -1, 5, 1) }, 0, 1);
	// Sector 1, from which this portal is entered, is given as the second side here, so the walk
	// must be able to pass a portal either way.
	portal({ Vector4(-0.5f, 0.5f, 10, 1), Vector4(0.5f, 0.5f, 10, 1), Vector4(0.5f, -0.5f, 10, 1), Vector4(-0.5f, -0.5f, 10, 1) }, 2, 1);
	// At z = 10 the whole frustum reaches to x = 10, but through the first portal only to 1 · 10 /
	// 5 = 2. Only the narrowed planes can therefore reject x from 3 to 4.
	portal({ Vector4(3, 0.5f, 10, 1), Vector4(4, 0.5f, 10, 1), Vector4(4, -0.5f, 10, 1), Vector4(3, -0.5f, 10, 1) }, 1, 3);
	Ref<IndoorMesh> mesh = create(resource);
	ASSERT_TRUE(mesh);

	const Frustum frustum = squareFrustum();
	const std::vector<Plane> planes(frustum.planes, frustum.planes + 6);
	std::set<int32_t> reached;
	// With the identity matrix the points of the portals are already in view space, with the eye
	// at the origin looking along +z.
	mesh->findVisibleSectors(planes, Matrix44::identity(), 0, reached);
	EXPECT_EQ(std::set<int32_t>({ 0, 1, 2 }), reached);

	// Nothing is entered twice, and a sector already reached is not entered again.
	std::set<int32_t> already = { 1 };
	mesh->findVisibleSectors(planes, Matrix44::identity(), 0, already);
	// Sector 0 is missing too although the walk starts there, so a caller that wants its starting
	// sector in the set has to put it in itself.
	EXPECT_EQ(std::set<int32_t>({ 1 }), already);
}

TEST_F(IndoorMeshTest, DrawingFollowsTheParts)
{
	Ref<IndoorMeshResource> resource = corridorResource(m_shaderGuid);
	// Room 0: an alpha-blended part and one whose technique the shader lacks; room 2 has no
	// "Default" parts at all.
	resource->getSectors()[0].parts[L"Default"].push_back({ L"Test", 1, false });
	// Part 2 exists in the mesh and only the technique name is unknown, so this part must be
	// skipped without spoiling the rest of the room.
	resource->getSectors()[0].parts[L"Default"].push_back({ L"Missing", 2, true });
	resource->getSectors()[2].parts.clear();
	resource->getSectors()[2].parts[L"Shadow"].push_back({ L"Test", 2, true });
	Ref<IndoorMesh> mesh = create(resource);
	ASSERT_TRUE(mesh);

	CountingCallback callback;
	m_worldRenderView->setView(viewFrom(Vector4(0, 0, 1, 1)));
	m_worldRenderView->setCullFrustum(squareFrustum());
	mesh->render(renderContext(), m_worldRenderView, Transform::identity(), 2.0f, &callback);
	// The opaque draws are part 0 from room 0 and part 1 from room 1. The alpha-blended one is
	// part 1 again, this time from room 0.
	EXPECT_EQ(2u, renderContext()->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(1u, renderContext()->getQueuedCount(render::RqAlphaBlend));
	// One call for each of the three queued parts; the part with the missing technique does not
	// ask for parameters.
	EXPECT_EQ(3, callback.calls);
	EXPECT_EQ(std::vector<int32_t>({ 0, 6, 6 }), drawnOffsets());

	m_worldRenderView->setTechnique(render::getParameterHandle(L"Shadow"));
	mesh->render(renderContext(), m_worldRenderView, Transform::identity(), 2.0f, nullptr);
	// Only room 2 has a Shadow part, and it starts at index 12. The draws of the first render are
	// no longer in the list.
	EXPECT_EQ(std::vector<int32_t>({ 12 }), drawnOffsets());
}

TEST_F(IndoorMeshTest, OverlappingRoomsBothStartTheWalk)
{
	Ref<IndoorMeshResource> resource = corridorResource(m_shaderGuid);
	// Room 2 stretched back over the eye in room 0, with no portal of its own facing it.
	resource->getSectors()[2].min.z = 0.0f;
	Ref<IndoorMesh> mesh = create(resource);
	ASSERT_TRUE(mesh);
	// From this eye the walk out of room 0 reaches rooms 0 and 1 only, as in the view to the side.
	// Room 2 can appear only if each room whose box holds the eye starts a walk. The name and the
	// rooms of the view stay empty because drawnCells does not read them.
	EXPECT_EQ(std::set<int>({ 0, 1, 2 }), drawnCells(mesh, { "", Vector4(0.6f, 0, 1, 1), false, {} }));
}

// A view matrix without an inverse puts the eye at the origin: in room 0, whose portal the
// collapsed view cannot see.
TEST_F(IndoorMeshTest, SingularViewPutsTheEyeAtTheOrigin)
{
	Ref<IndoorMesh> mesh = create(corridorResource(m_shaderGuid));
	ASSERT_TRUE(mesh);
	const Matrix44 zero(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0));
	m_worldRenderView->setView(zero);
	m_worldRenderView->setCullFrustum(squareFrustum());
	mesh->render(renderContext(), m_worldRenderView, Transform::identity(), 2.0f, nullptr);
	// The origin lies exactly on the face z = 0 of room 0, so a box counts its faces as inside. An
	// eye in no room would have drawn all three parts.
	EXPECT_EQ(std::vector<int32_t>({ 0 }), drawnOffsets());
}

TEST_F(IndoorMeshTest, CreationFailures)
{
	std::vector<uint8_t> notAMesh = { 3, 0, 0, 0, 1 };
	Ref<IndoorMeshResource> badPortal = corridorResource(m_shaderGuid);
	// Rooms run from 0 to 2, so 3 is the first number out of range.
	badPortal->getPortals()[1].sectorB = 3;
	Ref<IndoorMeshResource> negativePortal = corridorResource(m_shaderGuid);
	// Room numbers are signed, so a check against the upper end alone would let -1 through.
	negativePortal->getPortals()[0].sectorA = -1;
	Ref<IndoorMeshResource> badPart = corridorResource(m_shaderGuid);
	// The mesh has the parts 0 to 2; 3 is one past the last.
	badPart->getSectors()[1].parts[L"Default"][0].meshPart = 3;
	Guid missing;
	missing.create();
	Ref<IndoorMeshResource> noShader = corridorResource(missing);

	struct Case
	{
		const char* name;
		Ref<IndoorMeshResource> resource;
		std::vector<uint8_t> bytes;
		std::vector<std::wstring> lines;
	};
	const Case cases[] = {
		{ "unreadable mesh", corridorResource(m_shaderGuid), notAMesh, { L"Indoor mesh create failed; unable to read mesh" } },
		{ "portal beyond the rooms", badPortal, cellMeshBytes(), { L"Indoor mesh create failed; portal joins a sector that does not exist" } },
		{ "negative room", negativePortal, cellMeshBytes(), { L"Indoor mesh create failed; portal joins a sector that does not exist" } },
		{ "part beyond the mesh", badPart, cellMeshBytes(), { L"Indoor mesh create failed; part index out of range" } },
		{ "no shader", noShader, cellMeshBytes(), {} },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// A new capture for each case keeps the lines of earlier cases out of the comparison.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(create(c.resource, c.bytes));
		std::vector<std::wstring> lines = errors.lines();
		// The render mesh reader says first why it could not read the mesh.
		if (lines.size() > c.lines.size())
			lines.erase(lines.begin(), lines.end() - ptrdiff_t(c.lines.size()));
		// Only as many lines are left as the case expects, counted from the end. The case without
		// a shader expects none, so it checks the null result and nothing about the log.
		EXPECT_EQ(c.lines, lines);
	}
}

// The entity draws at its current transform and carries the mesh's box; without a mesh it has an
// empty box, draws nothing and stays before its first render.
TEST_F(IndoorMeshTest, EntityDrawsItsMesh)
{
	Ref<IndoorMesh> mesh = create(corridorResource(m_shaderGuid));
	ASSERT_TRUE(mesh);
	Ref<IndoorMeshEntity> entity = new IndoorMeshEntity(Transform::identity(), resource::ResourceRef<IndoorMesh>(mesh.ptr()));
	EXPECT_EQ(mesh->getBoundingBox().mn.x, entity->getBoundingBox().mn.x);
	// The upper z of the box that cellMeshBytes writes into the mesh.
	EXPECT_EQ(0.5f, entity->getBoundingBox().mx.z);
	CountingCallback callback;
	entity->setParameterCallback(&callback);
	m_worldRenderView->setView(viewFrom(Vector4(0, 0, 25, 1)));
	m_worldRenderView->setCullFrustum(squareFrustum());
	EXPECT_TRUE(entity->isFirst());
	entity->render(m_worldContext, m_worldRenderView, 3.0f);
	EXPECT_FALSE(entity->isFirst());
	// From inside room 2 looking on, only that room is drawn: one part, one call, starting at
	// index 12.
	EXPECT_EQ(1, callback.calls);
	EXPECT_EQ(std::vector<int32_t>({ 12 }), drawnOffsets());

	Ref<IndoorMeshEntity> empty = new IndoorMeshEntity(Transform::identity(), resource::ResourceRef<IndoorMesh>());
	EXPECT_TRUE(empty->getBoundingBox().empty());
	empty->render(m_worldContext, m_worldRenderView, 3.0f);
	EXPECT_TRUE(empty->isFirst());
	// The context is the one the first entity drew into, so the empty list also means that its
	// draw is not reported again.
	EXPECT_TRUE(drawnOffsets().empty());
}

// On the device: the rooms the walk leaves out draw no pixel, and the others do.
class IndoorMeshDrawTest : public MeshFixture
{
};

TEST_F(IndoorMeshDrawTest, HiddenRoomsDrawNothing)
{
	const Guid shader = addShader(L"Test", ClipSpaceVertexShader, {});
	const std::vector<uint8_t> data = cellMeshBytes();
	const Guid guid = m_assets.store(L"Corridor", corridorResource(shader), &data);
	Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IndoorMesh::getClassTypeInfo(), guid);
	// Binding the mesh by itself first makes a loading failure show here and not as a missing
	// entity below.
	ASSERT_TRUE(handle && checkedCast<IndoorMesh>(handle->get()));
	Ref<IndoorMeshEntity> entity = checkedCast<IndoorMeshEntity>(buildEntity(guid));
	ASSERT_TRUE(entity);

	m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	m_worldRenderView->setCullFrustum(squareFrustum());
	for (const CorridorView& view : corridorViews())
	{
		SCOPED_TRACE(view.name);
		render::RenderContext* renderContext = m_worldContext->getRenderContext();
		// Empties the queues, so the count below belongs to this view alone.
		renderContext->flush();
		m_worldRenderView->setView(viewFrom(view.eye, view.turned));
		entity->render(m_worldContext, m_worldRenderView, 1.0f);
		// Each room has one opaque part, so the number of queued draws equals the number of rooms
		// seen.
		EXPECT_EQ(view.cells.size(), renderContext->getQueuedCount(render::RqOpaque));
		const std::vector<uint8_t> pixels = drawContext(renderContext);
		ASSERT_FALSE(pixels.empty());
		for (int cell = 0; cell < 3; ++cell)
		{
			const bool seen = std::find(view.cells.begin(), view.cells.end(), cell) != view.cells.end();
			const Vector4 centre = cellScreenCentre(cell);
			// The quads are given in clip space, so the view decides whether a room draws but
			// never where. They reach 0.2 from their centres and do not overlap, so the pixel at a
			// centre can be red only through its own room.
			EXPECT_EQ(seen ? 255 : 0, red(pixels, pixelX(centre.x), pixelY(centre.y))) << "room " << cell;
		}
	}
}

}
}
