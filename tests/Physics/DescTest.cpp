/*
 * Checks the physics description classes without running a simulation: their default values, their
 * registered type records, and what they keep when stored and read back. The persistence tests
 * write an object through the test helpers and compare the copy read back, once as binary and once
 * as XML. Two more tests pin down the stored XML itself, one by reading a document of an older
 * version and one by checking the order of elements. The last test binds descriptions against a
 * resource manager that has no factories, so shapes that need a resource must report failure.
 */
#include <gtest/gtest.h>
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/CylinderShapeDesc.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "Physics/Desc/MeshShapeDesc.h"
#include "Physics/DynamicBodyState.h"
#include "PhysicsTestSupport.h"
#include "Resource/ResourceManager.h"

using namespace korvane;
using namespace korvane::physics;

// Untouched objects are compared exactly, so a changed initial value fails here. The persistence
// tests below rely on these defaults by setting values that differ from them.
TEST(PhysicsDescTest, Defaults)
{
	DynamicBodyDesc dynamicDesc;
	EXPECT_EQ(1.0f, dynamicDesc.getMass());
	EXPECT_EQ(0.75f, dynamicDesc.getFriction());
	EXPECT_EQ(0.0f, dynamicDesc.getLinearDamping());
	EXPECT_EQ(0.0f, dynamicDesc.getAngularDamping());
	EXPECT_TRUE(dynamicDesc.getAutoDeactivate());
	EXPECT_TRUE(dynamicDesc.getActive());

	StaticBodyDesc staticDesc;
	EXPECT_EQ(0.75f, staticDesc.getFriction());
	EXPECT_FALSE(staticDesc.isKinematic());

	// A sphere starts with a usable radius of 1, while capsule, cylinder and box start with no
	// size and need their dimensions set.
	EXPECT_EQ(1.0f, SphereShapeDesc().getRadius());
	EXPECT_EQ(0.0f, CapsuleShapeDesc().getRadius());
	EXPECT_EQ(0.0f, CapsuleShapeDesc().getLength());
	EXPECT_EQ(0.0f, CylinderShapeDesc().getRadius());
	EXPECT_EQ(0.0f, CylinderShapeDesc().getLength());
	EXPECT_EQ(Vector4(0, 0, 0, 0), BoxShapeDesc().getExtent());
	// All 32 bits are set by default. A shape read from version 0 data has to end up with the same
	// group, as a later test checks.
	EXPECT_EQ(0xFFFFFFFFu, BoxShapeDesc().getGroup());
	EXPECT_EQ(Transform(), BoxShapeDesc().getLocalTransform());

	// Points carry w = 1 and directions w = 0, so the default anchor is the origin as a point
	// while the axes are pure directions.
	EXPECT_EQ(Vector4(0, 0, 0, 1), BallJointDesc().getAnchor());
	HingeJointDesc hinge;
	EXPECT_EQ(Vector4(1, 0, 0, 0), hinge.getAxis());
	ConeTwistJointDesc coneTwist;
	EXPECT_EQ(Vector4(0, 0, 0, 1), coneTwist.getAnchor());
	EXPECT_EQ(Vector4(1, 0, 0, 0), coneTwist.getConeAxis());
	EXPECT_EQ(Vector4(0, 0, 1, 0), coneTwist.getTwistAxis());
	EXPECT_EQ(0.0f, coneTwist.getTwistAngle());
}

// The stored XML names each object by type name and version, so the values in this table belong to
// the data format. Changing a name would leave existing documents referring to a type that can no
// longer be found.
TEST(PhysicsDescTest, TypeRecords)
{
	struct Case
	{
		// Held by reference because the lookup below compares addresses; a copied record would
		// never equal the registered one.
		const TypeInfo& type;
		const wchar_t* name;
		int32_t version;
		// False for the three base types, which have no instance factory and so cannot be created
		// by name.
		bool factory;
	};
	const Case cases[] = {
		{ BodyDesc::getClassTypeInfo(), L"korvane.physics.BodyDesc", 0, false },
		{ StaticBodyDesc::getClassTypeInfo(), L"korvane.physics.StaticBodyDesc", 4, true },
		{ DynamicBodyDesc::getClassTypeInfo(), L"korvane.physics.DynamicBodyDesc", 4, true },
		{ ShapeDesc::getClassTypeInfo(), L"korvane.physics.ShapeDesc", 0, false },
		{ BoxShapeDesc::getClassTypeInfo(), L"korvane.physics.BoxShapeDesc", 1, true },
		{ SphereShapeDesc::getClassTypeInfo(), L"korvane.physics.SphereShapeDesc", 1, true },
		{ CapsuleShapeDesc::getClassTypeInfo(), L"korvane.physics.CapsuleShapeDesc", 1, true },
		{ CylinderShapeDesc::getClassTypeInfo(), L"korvane.physics.CylinderShapeDesc", 1, true },
		{ MeshShapeDesc::getClassTypeInfo(), L"korvane.physics.MeshShapeDesc", 1, true },
		{ HeightfieldShapeDesc::getClassTypeInfo(), L"korvane.physics.HeightfieldShapeDesc", 1, true },
		{ JointDesc::getClassTypeInfo(), L"korvane.physics.JointDesc", 0, false },
		{ BallJointDesc::getClassTypeInfo(), L"korvane.physics.BallJointDesc", 0, true },
		{ HingeJointDesc::getClassTypeInfo(), L"korvane.physics.HingeJointDesc", 0, true },
		{ ConeTwistJointDesc::getClassTypeInfo(), L"korvane.physics.ConeTwistJointDesc", 0, true },
		{ DynamicBodyState::getClassTypeInfo(), L"korvane.physics.DynamicBodyState", 0, true },
	};
	for (const Case& c : cases)
	{
		// All rows share the same three checks, so the trace is what tells which type failed.
		SCOPED_TRACE(testing::Message() << c.name);
		// Compares addresses, not contents: the name must lead to the very record that the class
		// itself returns.
		EXPECT_EQ(&c.type, TypeInfo::find(c.name));
		EXPECT_EQ(c.version, c.type.getVersion());
		EXPECT_EQ(c.factory, c.type.getInstanceFactory() != nullptr);
	}
}

// Each value set here differs from its default, so a member left out of serialization comes back
// as the default and fails. With mass, for example, 1 would be read instead of 2.5.
TEST(PhysicsDescTest, BodiesAndShapesKeepTheirMembersInBothForms)
{
	// The first pass uses the binary form and the second XML, with fresh objects for each.
	for (bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<CapsuleShapeDesc> capsule = new CapsuleShapeDesc();
		capsule->setRadius(0.25f);
		capsule->setLength(3.0f);
		capsule->setGroup(6);
		capsule->setLocalTransform(translation(1, 2, 3));
		Ref<DynamicBodyDesc> dynamicDesc = new DynamicBodyDesc();
		dynamicDesc->setShape(capsule);
		dynamicDesc->setMass(2.5f);
		dynamicDesc->setAutoDeactivate(false);
		dynamicDesc->setActive(false);
		dynamicDesc->setLinearDamping(0.1f);
		dynamicDesc->setAngularDamping(0.2f);
		dynamicDesc->setFriction(4.0f);

		Ref<DynamicBodyDesc> read = test::roundTrip<DynamicBodyDesc>(dynamicDesc, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(2.5f, read->getMass());
		EXPECT_FALSE(read->getAutoDeactivate());
		EXPECT_FALSE(read->getActive());
		// 0.1 has no exact binary representation, so exact equality demands that the XML form
		// writes enough digits to restore the same float.
		EXPECT_EQ(0.1f, read->getLinearDamping());
		EXPECT_EQ(0.2f, read->getAngularDamping());
		EXPECT_EQ(4.0f, read->getFriction());
		// The body holds its shape by the base type. The cast and the check after it show that the
		// concrete class was restored, not just some shape.
		Ref<CapsuleShapeDesc> readCapsule = checkedCast<CapsuleShapeDesc>(read->getShape());
		ASSERT_TRUE(readCapsule);
		EXPECT_EQ(0.25f, readCapsule->getRadius());
		EXPECT_EQ(3.0f, readCapsule->getLength());
		EXPECT_EQ(6u, readCapsule->getGroup());
		EXPECT_EQ(translation(1, 2, 3), readCapsule->getLocalTransform());

		Ref<BoxShapeDesc> box = new BoxShapeDesc();
		box->setExtent(Vector4(1, 2, 3, 0));
		Ref<StaticBodyDesc> staticDesc = new StaticBodyDesc();
		staticDesc->setShape(box);
		staticDesc->setFriction(0.5f);
		staticDesc->setKinematic(true);
		Ref<StaticBodyDesc> readStatic = test::roundTrip<StaticBodyDesc>(staticDesc, xml);
		ASSERT_TRUE(readStatic);
		EXPECT_EQ(0.5f, readStatic->getFriction());
		EXPECT_TRUE(readStatic->isKinematic());
		Ref<BoxShapeDesc> readBox = checkedCast<BoxShapeDesc>(readStatic->getShape());
		ASSERT_TRUE(readBox);
		EXPECT_EQ(Vector4(1, 2, 3, 0), readBox->getExtent());

		Ref<MeshShapeDesc> mesh = new MeshShapeDesc();
		const Guid guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
		mesh->setMesh(guid);
		Ref<MeshShapeDesc> readMesh = test::roundTrip<MeshShapeDesc>(mesh, xml);
		ASSERT_TRUE(readMesh);
		// Only the GUID is compared. The mesh is never bound here, so the reference must keep its
		// identity without a loaded resource.
		EXPECT_EQ(guid, readMesh->getMesh().getGuid());
	}
}

TEST(PhysicsDescTest, JointsKeepTheirMembersInBothForms)
{
	for (bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<HingeJointDesc> hinge = new HingeJointDesc();
		hinge->setAnchor(Vector4(1, 2, 3, 1));
		hinge->setAxis(Vector4(0, 1, 0, 0));
		// The two limits differ in sign and size, so swapping them on either the writing or the
		// reading side would be noticed.
		hinge->setAngles(-0.5f, 0.75f);
		Ref<HingeJointDesc> readHinge = test::roundTrip<HingeJointDesc>(hinge, xml);
		ASSERT_TRUE(readHinge);
		// Both start at zero, which is neither expected value, so an accessor that wrote nothing
		// would fail.
		float minAngle = 0.0f, maxAngle = 0.0f;
		readHinge->getAngles(minAngle, maxAngle);
		EXPECT_EQ(-0.5f, minAngle);
		EXPECT_EQ(0.75f, maxAngle);
		EXPECT_EQ(Vector4(0, 1, 0, 0), readHinge->getAxis());
		EXPECT_EQ(Vector4(1, 2, 3, 1), readHinge->getAnchor());

		Ref<ConeTwistJointDesc> coneTwist = new ConeTwistJointDesc();
		// Three different angles expose members stored in each other's place, and as powers of two
		// they are exact in both forms.
		coneTwist->setConeAngle1(0.5f);
		coneTwist->setConeAngle2(0.25f);
		coneTwist->setTwistAngle(0.125f);
		coneTwist->setTwistAxis(Vector4(0, 1, 0, 0));
		Ref<ConeTwistJointDesc> readConeTwist = test::roundTrip<ConeTwistJointDesc>(coneTwist, xml);
		ASSERT_TRUE(readConeTwist);
		EXPECT_EQ(0.5f, readConeTwist->getConeAngle1());
		EXPECT_EQ(0.25f, readConeTwist->getConeAngle2());
		EXPECT_EQ(0.125f, readConeTwist->getTwistAngle());
		EXPECT_EQ(Vector4(0, 1, 0, 0), readConeTwist->getTwistAxis());
	}
}

// Sphere shapes are now at version 1. This document declares version 0 and has no group element,
// so the reader must skip that member and leave all bits set instead of failing or reading zero.
TEST(PhysicsDescTest, ShapeStoredAtVersionZeroHasEveryGroupBit)
{
	Ref<SphereShapeDesc> read = test::readXml<SphereShapeDesc>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.physics.SphereShapeDesc\" version=\"0\">\n"
		"\t<localTransform>\n\t\t<translation>0, 0, 0, 0</translation>\n\t\t<rotation>0, 0, 0, 1</rotation>\n\t</localTransform>\n"
		"\t<radius>2</radius>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(0xFFFFFFFFu, read->getGroup());
	// The radius follows the place where the group would stand, so reading 2 shows that the absent
	// member did not disturb the ones after it.
	EXPECT_EQ(2.0f, read->getRadius());
}

TEST(PhysicsDescTest, MembersAreWrittenInTheirOrder)
{
	Ref<SphereShapeDesc> sphere = new SphereShapeDesc();
	// A value of its own makes the group element searchable as one complete string.
	sphere->setGroup(5);
	Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
	desc->setShape(sphere);
	const std::string text = test::writeXml(desc);
	// The shape is nested ahead of the body's own members, and within it the transform and group
	// come before the radius. The first entry has no closing bracket, so it also matches a tag
	// with attributes.
	const char* order[] = { "<shape", "<localTransform>", "<group>5</group>", "<radius>", "<mass>", "<autoDeactivate>", "<active>",
		"<linearDamping>", "<angularDamping>", "<friction>" };
	size_t at = 0;
	for (const char* element : order)
	{
		// Each search starts at the previous match, so an element that appears only earlier in the
		// text counts as missing.
		const size_t found = text.find(element, at);
		ASSERT_NE(std::string::npos, found) << element;
		at = found;
	}

	Ref<DynamicBodyState> state = new DynamicBodyState();
	EXPECT_EQ(Transform(), state->getTransform());
	EXPECT_EQ(Vector4(0, 0, 0, 0), state->getLinearVelocity());
	EXPECT_EQ(Vector4(0, 0, 0, 0), state->getAngularVelocity());
	const std::string stateText = test::writeXml(state);
	const size_t transform = stateText.find("<transform>");
	const size_t linear = stateText.find("<linearVelocity>");
	const size_t angular = stateText.find("<angularVelocity>");
	// Checking the last position is enough. npos is the largest size_t, so if either of the other
	// two were missing, one of the comparisons below would fail.
	ASSERT_NE(std::string::npos, angular);
	EXPECT_LT(transform, linear);
	EXPECT_LT(linear, angular);
}

TEST(PhysicsDescTest, BindingWithoutResources)
{
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<DynamicBodyDesc> noShape = new DynamicBodyDesc();
	// A body without a shape has nothing to resolve, and that counts as success. The sphere below
	// binds for the same reason: it refers to no resource.
	EXPECT_TRUE(noShape->bind(resourceManager));
	EXPECT_TRUE(test::sphereDesc(1.0f)->bind(resourceManager));

	// No factory serves the GUID: the mesh and heightfield shapes fail and stay unbound.
	Ref<MeshShapeDesc> mesh = new MeshShapeDesc();
	mesh->setMesh(Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
	EXPECT_FALSE(mesh->bind(resourceManager));
	EXPECT_FALSE(mesh->getMesh().get());
	Ref<HeightfieldShapeDesc> heightfield = new HeightfieldShapeDesc();
	heightfield->setHeightfield(Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
	Ref<StaticBodyDesc> body = new StaticBodyDesc();
	body->setShape(heightfield);
	// The body has no resource of its own, so this failure can only come from its shape and must
	// be passed up.
	EXPECT_FALSE(body->bind(resourceManager));
}
