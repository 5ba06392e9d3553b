/*
 * Checks how a composite mesh entity builds, places, updates and draws its named parts, and how
 * its description moves and stores them. Probe classes stand in for real meshes: the description
 * makes a probe entity, the entity records its updates, and a probe renderer records the draws.
 * Both write to one shared event list, which lets a test compare the order of updates and draws as
 * a whole. Parts carry world transforms, while the composite's box is given in its own space.
 */
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/MeshEntityFactory.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{
namespace
{

// Shared by the probe entities and the renderer; the fixture clears it before each test.
std::vector<std::wstring> s_events;

Transform at(float x, float y, float z, const Quaternion& rotation = Quaternion::identity())
{
	return Transform(Vector4(x, y, z, 0.0f), rotation);
}

// Compares x, y and z within 1e-5, since rotations leave rounding errors, and ignores w.
void expectNear(const Vector4& expected, const Vector4& actual)
{
	EXPECT_NEAR(expected.x, actual.x, 1e-5f);
	EXPECT_NEAR(expected.y, actual.y, 1e-5f);
	EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

}

// A unit box entity that records its updates and draws under its name.
class ProbeMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	ProbeMeshEntity(const std::wstring& name, const Transform& transform) : MeshEntity(transform), m_name(name) {}

	void update(const world::EntityUpdate* update) override
	{
		// The base class is updated first, as it would be without the probe.
		MeshEntity::update(update);
		s_events.push_back(L"update " + m_name);
	}

	Aabb getBoundingBox() const override { return Aabb(Vector4(-1, -1, -1, 0), Vector4(1, 1, 1, 0)); }

	// Draws nothing itself: the composite's parts reach ProbeRenderer through the context, and the
	// draw is recorded there.
	void render(world::WorldContext*, world::WorldRenderView*, float) override {}

	std::wstring m_name;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.test.ProbeMeshEntity", ProbeMeshEntity, MeshEntity)

// Builds a probe entity, or nothing when its name starts with "missing".
class ProbeMeshEntityData : public AbstractMeshEntityData
{
	KORVANE_RTTI_CLASS;

public:
	Ref<MeshEntity> createEntity(resource::IResourceManager*, world::IEntityBuilder*) const override
	{
		// rfind() from position 0 can match at the start only, which makes it a prefix test. The
		// null result drives the composite's handling of a part that cannot be made.
		if (getName().rfind(L"missing", 0) == 0)
			return nullptr;
		return new ProbeMeshEntity(getName(), m_transform);
	}
};

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.mesh.test.ProbeMeshEntityData", 0, ProbeMeshEntityData, AbstractMeshEntityData)

// Records each draw with the user parameter the entity had then.
class ProbeRenderer : public world::IEntityRenderer
{
public:
	// Ties this renderer to the probe type, so the parts are handed to it.
	TypeSet getEntityTypes() const override { return { &ProbeMeshEntity::getClassTypeInfo() }; }

	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override
	{
		auto* probe = checkedCast<ProbeMeshEntity>(entity);
		// The parameter is cut to an integer for the text: 4.0 gives "draw alpha 4".
		s_events.push_back(L"draw " + probe->m_name + L" " + std::to_wstring(int(probe->getUserParameter())));
	}

	void flush(world::WorldContext*, world::WorldRenderView*) override {}
};

namespace
{

Ref<ProbeMeshEntityData> probe(const std::wstring& name, const Transform& transform)
{
	Ref<ProbeMeshEntityData> data = new ProbeMeshEntityData();
	data->setName(name);
	data->setTransform(transform);
	return data;
}

// Builds through the entity builder and the mesh factory, so children are made on the same path as
// the composite. The probes ignore the resource manager, so null is enough for the factory.
Ref<CompositeMeshEntity> build(CompositeMeshEntityData* data)
{
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new MeshEntityFactory(nullptr));
	builder->begin(nullptr);
	Ref<world::Entity> entity = builder->create(data);
	builder->end();
	return checkedCast<CompositeMeshEntity>(entity);
}

class CompositeMeshEntityTest : public testing::Test
{
protected:
	void SetUp() override { s_events.clear(); }
};

TEST_F(CompositeMeshEntityTest, BuildsNamedPartsAndReportsMissingOnes)
{
	Ref<CompositeMeshEntityData> data = new CompositeMeshEntityData();
	data->getEntityData().push_back(probe(L"b", at(1, 0, 0)));
	data->getEntityData().push_back(probe(L"missing", at(0, 0, 0)));
	data->getEntityData().push_back(probe(L"a", at(2, 0, 0)));
	data->getEntityData().push_back(probe(L"b", at(3, 0, 0)));

	korvane::test::LogCapture capture;
	Ref<CompositeMeshEntity> composite = build(data);
	ASSERT_TRUE(composite);
	// Four descriptions give two entities: "missing" fails, and the two named "b" share one place.
	EXPECT_EQ(2u, composite->getEntities().size());

	// The later "b" replaced the earlier one.
	Transform b;
	ASSERT_TRUE(composite->getEntity(L"b")->getTransform(b));
	EXPECT_EQ(3.0f, b.getTranslation().x);
	EXPECT_FALSE(composite->getEntity(L"missing"));

	const auto lines = capture.lines();
	EXPECT_EQ(1, std::count(lines.begin(), lines.end(), std::wstring(L"Unable to create mesh entity from instance \"missing\"")));
}

TEST_F(CompositeMeshEntityTest, EmptyCompositeHasEmptyBox)
{
	Ref<CompositeMeshEntityData> data = new CompositeMeshEntityData();
	Ref<CompositeMeshEntity> composite = build(data);
	ASSERT_TRUE(composite);
	// Without parts the box must be empty, not a point at the origin.
	EXPECT_TRUE(composite->getBoundingBox().empty());
}

// Part centres are taken relative to the composite at x = 10: left is at -2 and covers -3 to -1,
// right is at (3, 1) and covers x from 2 to 4 and y from 0 to 2. The union runs from (-3, -1, -1)
// to (4, 2, 1).
TEST_F(CompositeMeshEntityTest, BoxIsTheUnionInCompositeSpace)
{
	Ref<CompositeMeshEntity> composite = new CompositeMeshEntity(at(10, 0, 0));
	composite->setEntity(L"left", new ProbeMeshEntity(L"left", at(8, 0, 0)));
	composite->setEntity(L"right", new ProbeMeshEntity(L"right", at(13, 1, 0)));
	const Aabb box = composite->getBoundingBox();
	expectNear(Vector4(-3, -1, -1, 0), box.mn);
	expectNear(Vector4(4, 2, 1, 0), box.mx);
}

TEST_F(CompositeMeshEntityTest, RotatingTurnsPartsAboutTheCompositeOrigin)
{
	Ref<CompositeMeshEntity> composite = new CompositeMeshEntity(at(1, 0, 0));
	composite->setEntity(L"part", new ProbeMeshEntity(L"part", at(3, 0, 0)));
	// A quarter turn about y takes +x to −z.
	composite->setTransform(at(1, 0, 0, Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), float(M_PI) / 2.0f)));
	Transform part;
	ASSERT_TRUE(composite->getEntity(L"part")->getTransform(part));
	// The part starts at an offset of (2, 0, 0) from the composite. The turn makes it (0, 0, -2),
	// and adding the origin (1, 0, 0) gives (1, 0, -2).
	expectNear(Vector4(1, 0, -2, 0), part.getTranslation());
}

TEST_F(CompositeMeshEntityTest, DescriptionMovesItsChildren)
{
	Ref<CompositeMeshEntityData> data = new CompositeMeshEntityData();
	// Set before the child is added, so it moves nothing and just fixes where the child is
	// measured from.
	data->setTransform(at(1, 0, 0));
	data->getEntityData().push_back(probe(L"part", at(3, 0, 0)));
	data->setTransform(at(1, 5, 0, Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), float(M_PI) / 2.0f)));
	// The offset (2, 0, 0) turns into (0, 0, -2) and is added to the new origin (1, 5, 0).
	expectNear(Vector4(1, 5, -2, 0), data->getEntityData()[0]->getTransform().getTranslation());
}

TEST_F(CompositeMeshEntityTest, UpdatesAndDrawsInNameOrderWithItsUserParameter)
{
	Ref<CompositeMeshEntityData> data = new CompositeMeshEntityData();
	// Added in reverse order, so that insertion order cannot pass for name order.
	data->getEntityData().push_back(probe(L"zeta", at(0, 0, 0)));
	data->getEntityData().push_back(probe(L"alpha", at(0, 0, 0)));
	Ref<CompositeMeshEntity> composite = build(data);
	ASSERT_TRUE(composite);

	const world::EntityUpdate update(0.1f);
	composite->update(&update);

	// The composite's own parameter must replace this 9 when it draws; both draws below show 4.
	composite->getEntity(L"alpha")->setUserParameter(9.0f);
	composite->setUserParameter(4.0f);
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new ProbeRenderer());
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	// The first-draw flag holds until the composite has been rendered once.
	EXPECT_TRUE(composite->isFirst());
	composite->render(context, view, 0.0f);
	EXPECT_FALSE(composite->isFirst());

	const std::vector<std::wstring> expected = { L"update alpha", L"update zeta", L"draw alpha 4", L"draw zeta 4" };
	EXPECT_EQ(expected, s_events);
}

TEST_F(CompositeMeshEntityTest, DescriptionSurvivesBinaryRoundTrip)
{
	Ref<CompositeMeshEntityData> data = new CompositeMeshEntityData();
	data->setName(L"Prop");
	data->getEntityData().push_back(probe(L"part", at(3, 0, 0)));
	// A null child must keep its slot, so the list still has two entries after reading.
	data->getEntityData().push_back(nullptr);

	std::vector<uint8_t> buffer;
	{
		// The writing stream ends with this block, before the same buffer is opened for reading.
		// The buffer is declared outside because both streams use it.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(BinarySerializer(stream).writeObject(data));
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<CompositeMeshEntityData> read = checkedCast<CompositeMeshEntityData>(BinarySerializer(stream).readObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(L"Prop", read->getName());
	ASSERT_EQ(2u, read->getEntityData().size());
	ASSERT_TRUE(read->getEntityData()[0]);
	EXPECT_EQ(L"part", read->getEntityData()[0]->getName());
	EXPECT_FALSE(read->getEntityData()[1]);
}

}
}
