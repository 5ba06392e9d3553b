/*
 * Tests the bounds and transforms of light entities built directly, and an entity builder whose
 * begin and end calls come in the wrong order. The builder test finds its result in the captured
 * log, by message text and source path.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/AssertTestMode.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/PointLightEntity.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

TEST(LightEntityTest, BoundsAndPlacement)
{
	Ref<DirectionalLightEntity> sun = new DirectionalLightEntity(translation(0, 10, 0), Vector4(1, 1, 1, 0), Vector4(), Vector4());
	expectNear(Vector4(-1, -1, -1, 1), sun->getBoundingBox().mn);
	expectNear(Vector4(1, 1, 1, 1), sun->getBoundingBox().mx);

	Ref<PointLightEntity> lamp = new PointLightEntity(translation(2, 0, 0), Vector4(), Vector4(), Vector4(), 3.0f, 0.0f);
	expectNear(Vector4(-3, -3, -3, 1), lamp->getBoundingBox().mn);
	// In the parent's space the cube sits around the light's position.
	const Aabb world = lamp->getWorldBoundingBox();
	// The half size 3 is moved by the light's x of 2, giving 2 - 3 = -1 and 2 + 3 = 5, while z
	// keeps its 3.
	EXPECT_NEAR(-1.0f, world.mn.x, 1e-5f);
	EXPECT_NEAR(5.0f, world.mx.x, 1e-5f);
	EXPECT_NEAR(3.0f, world.mx.z, 1e-5f);

	// The new transform replaces the old one, so x must come back as 0, not 2.
	lamp->setTransform(translation(0, 0, 9));
	Transform transform;
	ASSERT_TRUE(lamp->getTransform(transform));
	expectNear(Vector4(0, 0, 9, 0), transform.getTranslation());
}

// Calls out of order are reported and then carried out as asked.
TEST(EntityBuilderTest, OutOfOrderCallsAreReportedAndProceed)
{
	test::AssertTestMode mode("continue");
	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(nullptr));
	test::LogCapture errors;

	Ref<NullEntityData> data = new NullEntityData();
	EXPECT_TRUE(builder->create(data));
	builder->begin(nullptr);
	builder->begin(nullptr);
	builder->end();
	builder->end();

	const std::vector<std::wstring> lines = errors.lines();
	const auto reported = [&](const wchar_t* message) {
		return std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
			// Both text and path must match, so the same words logged from elsewhere are not
			// counted.
			return line.find(message) != std::wstring::npos && line.find(L"code\\World\\Entity\\EntityBuilder") != std::wstring::npos;
		});
	};
	// One report comes from the create before any begin, the other from the second end: the first
	// end closes the builder even after two begins.
	EXPECT_EQ(2, reported(L"EntityBuilder not begun"));
	EXPECT_EQ(1, reported(L"EntityBuilder already begun"));
}

}
}
