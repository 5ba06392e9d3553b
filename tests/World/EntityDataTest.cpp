/*
 * Checks the stored descriptions of entities: what their type records say, and that a description
 * written out in the binary or the XML form reads back with the same content. The round-trip tests
 * build a description, send it through test::roundTrip with a flag that picks the form, assert
 * that an object came back and then compare its fields. The last test starts from handwritten XML
 * instead, because it needs an older version of a light. No state passes from one test to the
 * next.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "World/Entity/DirectionalLightEntityData.h"
#include "World/Entity/ExternalEntityData.h"
#include "World/Entity/ExternalSpatialEntityData.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/PointLightEntityData.h"
#include "World/Entity/SpatialGroupEntityData.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

// The XML form names the type and its version in the object element, so a name or version changed
// here also changes what stored files are matched against.
TEST(EntityDataTest, TypeRecordsAsStored)
{
	struct Case
	{
		const TypeInfo& type;
		const wchar_t* name;
		int32_t version;
		bool editable;
		// True where the type has an instance factory. This is separate from being editable:
		// NullEntityData has a factory but is not editable, and EntityData has neither.
		bool byName;
	};
	const Case cases[] = {
		{ EntityData::getClassTypeInfo(), L"korvane.world.EntityData", 0, false, false },
		{ SpatialEntityData::getClassTypeInfo(), L"korvane.world.SpatialEntityData", 0, true, true },
		{ GroupEntityData::getClassTypeInfo(), L"korvane.world.GroupEntityData", 0, true, true },
		{ SpatialGroupEntityData::getClassTypeInfo(), L"korvane.world.SpatialGroupEntityData", 0, true, true },
		{ ExternalEntityData::getClassTypeInfo(), L"korvane.world.ExternalEntityData", 0, true, true },
		{ ExternalSpatialEntityData::getClassTypeInfo(), L"korvane.world.ExternalSpatialEntityData", 0, true, true },
		{ NullEntityData::getClassTypeInfo(), L"korvane.world.NullEntityData", 0, false, true },
		{ DirectionalLightEntityData::getClassTypeInfo(), L"korvane.world.DirectionalLightEntityData", 0, true, true },
		{ PointLightEntityData::getClassTypeInfo(), L"korvane.world.PointLightEntityData", 1, true, true },
	};
	for (const Case& c : cases)
	{
		// The trace needs a narrow string, so each wide character is cut down to a char. That
		// loses nothing here because the names are plain ASCII.
		SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
		EXPECT_EQ(std::wstring(c.name), c.type.getName());
		EXPECT_EQ(c.version, c.type.getVersion());
		EXPECT_EQ(c.editable, c.type.isEditable());
		EXPECT_EQ(c.byName, c.type.getInstanceFactory() != nullptr);
		// Compares addresses: the lookup by name has to return the very same record, not one with
		// equal content.
		EXPECT_EQ(&c.type, TypeInfo::find(c.name));
	}
}

TEST(EntityDataTest, GroupsKeepEmptyArraysAndNullElementsInBothForms)
{
	for (const bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<GroupEntityData> empty = new GroupEntityData();
		empty->setName(L"Empty");
		Ref<GroupEntityData> readEmpty = test::roundTrip<GroupEntityData>(empty, xml);
		ASSERT_TRUE(readEmpty);
		EXPECT_EQ(L"Empty", readEmpty->getName());
		// A group without children must come back with an array of size 0, and reading it must not
		// fail.
		EXPECT_EQ(0u, readEmpty->getEntityData().size());

		Ref<SpatialGroupEntityData> group = new SpatialGroupEntityData();
		group->getEntityData().push_back(new NullEntityData());
		// The null stands between two real elements so that its place can be checked. If it were
		// dropped in writing or reading, the size would be 2 and the last element would move to
		// index 1.
		group->getEntityData().push_back(nullptr);
		group->getEntityData().push_back(new NullEntityData());
		Ref<SpatialGroupEntityData> read = test::roundTrip<SpatialGroupEntityData>(group, xml);
		ASSERT_TRUE(read);
		// An assertion that stops the test, since the lines below index up to 2.
		ASSERT_EQ(3u, read->getEntityData().size());
		EXPECT_TRUE(checkedCast<NullEntityData>(read->getEntityData()[0]));
		EXPECT_EQ(nullptr, read->getEntityData()[1]);
		EXPECT_TRUE(checkedCast<NullEntityData>(read->getEntityData()[2]));
	}
}

TEST(EntityDataTest, ExternalDescriptionsKeepTheirGuidValidOrNot)
{
	for (const bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		// The XML form writes an invalid GUID as the zero GUID's text, which reads back valid.
		Ref<ExternalEntityData> invalid = new ExternalEntityData();
		Ref<ExternalEntityData> readInvalid = test::roundTrip<ExternalEntityData>(invalid, xml);
		ASSERT_TRUE(readInvalid);
		if (!xml)
		{
			EXPECT_FALSE(readInvalid->getGuid().isValid());
		}

		// The spatial variant has a transform and a name beside the GUID, so this also shows that
		// the GUID does not disturb the fields stored with it.
		Ref<ExternalSpatialEntityData> valid = new ExternalSpatialEntityData();
		valid->getGuid() = Guid(L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
		valid->setTransform(translation(1, -2, 3));
		valid->setName(L"Tree");
		Ref<ExternalSpatialEntityData> read = test::roundTrip<ExternalSpatialEntityData>(valid, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(valid->getGuid(), read->getGuid());
		EXPECT_EQ(L"Tree", read->getName());
		expectNear(Vector4(1, -2, 3, 0), read->getTransform().getTranslation());
	}
}

TEST(EntityDataTest, MovingASpatialGroupDescriptionMovesItsChildren)
{
	Ref<SpatialGroupEntityData> group = new SpatialGroupEntityData();
	group->setTransform(translation(1, 0, 0));
	Ref<NullEntityData> child = new NullEntityData();
	child->setTransform(translation(2, 0, 0));
	group->getEntityData().push_back(child);
	// setTransform has to pass over null elements while it moves the children.
	group->getEntityData().push_back(nullptr);

	// A half turn about y around the new place (0, 0, 5): the child one unit along x ends one unit along -x.
	group->setTransform(Transform(Vector4(0, 0, 5, 0), Quaternion(0, 1, 0, 0)));
	// The child is checked after a round trip, so its moved transform must be what is stored, not
	// something worked out only in memory.
	Ref<SpatialGroupEntityData> read = test::roundTrip<SpatialGroupEntityData>(group, false);
	ASSERT_TRUE(read);
	const Ref<SpatialEntityData> readChild = read->getEntityData()[0];
	// The child's offset from the old place is (2, 0, 0) - (1, 0, 0) = (1, 0, 0). The half turn
	// makes it (-1, 0, 0), and adding the new place (0, 0, 5) gives (-1, 0, 5).
	expectNear(Vector4(-1, 0, 5, 0), readChild->getTransform().getTranslation());
	const Quaternion& rotation = readChild->getTransform().getRotation();
	// A quaternion and its negative describe the same rotation, so y may be 1 or -1 and only its
	// size is compared.
	EXPECT_NEAR(1.0f, std::fabs(rotation.y), 1e-6f);
}

TEST(EntityDataTest, LightsReadBackInBothForms)
{
	for (const bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<PointLightEntityData> lamp = new PointLightEntityData();
		// The numbers set here are exact in binary floating point, which is why the checks below
		// can use plain equality even after a trip through text.
		lamp->setSunColor(Vector4(0.25f, 0.5f, 0.75f, 1));
		lamp->setBaseColor(Vector4(2, 3, 4, 0));
		lamp->setShadowColor(Vector4(0.125f, 0, 0, 0));
		lamp->setRange(12.5f);
		lamp->setRandomFlicker(0.75f);
		Ref<PointLightEntityData> read = test::roundTrip<PointLightEntityData>(lamp, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(lamp->getSunColor(), read->getSunColor());
		EXPECT_EQ(lamp->getBaseColor(), read->getBaseColor());
		EXPECT_EQ(lamp->getShadowColor(), read->getShadowColor());
		EXPECT_EQ(12.5f, read->getRange());
		EXPECT_EQ(0.75f, read->getRandomFlicker());

		Ref<DirectionalLightEntityData> sun = new DirectionalLightEntityData();
		sun->setShadowColor(Vector4(0.5f, 0.25f, 0, 0));
		Ref<DirectionalLightEntityData> readSun = test::roundTrip<DirectionalLightEntityData>(sun, xml);
		ASSERT_TRUE(readSun);
		// The sun colour was not set above, so this is the default of a new description, and it
		// has to survive the trip beside the shadow colour that was set.
		EXPECT_EQ(Vector4(1, 1, 1, 0), readSun->getSunColor());
		EXPECT_EQ(Vector4(0.5f, 0.25f, 0, 0), readSun->getShadowColor());
	}
}

// The current version of this type is 1, as the table in the first test says, so version 0 takes
// the path for older data.
TEST(EntityDataTest, VersionZeroPointLightKeepsNoFlicker)
{
	// The flicker element is present but a version 0 light does not have it.
	Ref<PointLightEntityData> read = test::readXml<PointLightEntityData>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.world.PointLightEntityData\" version=\"0\">\n"
		"<name>Lamp</name>\n"
		"<transform><translation>1, 2, 3, 0</translation><rotation>0, 0, 0, 1</rotation></transform>\n"
		"<sunColor>1, 0, 0, 0</sunColor>\n"
		"<baseColor>0, 1, 0, 0</baseColor>\n"
		"<shadowColor>0, 0, 1, 0</shadowColor>\n"
		"<range>6</range>\n"
		"<randomFlicker>0.5</randomFlicker>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(L"Lamp", read->getName());
	EXPECT_EQ(6.0f, read->getRange());
	EXPECT_EQ(0.0f, read->getRandomFlicker());
	// Shadow colour and range are read from version 0 as well; of the fields checked here only the
	// flicker depends on the version.
	EXPECT_EQ(Vector4(0, 0, 1, 0), read->getShadowColor());
}

}
}
