/*
 * Checks blocks, pickups and volume triggers on their own, without a level, and then the stored
 * form of their descriptions. The entities are built directly from box meshes that count their
 * updates and remember their user parameter. A Drawing helper returns the entities that were
 * drawn, so a test can compare exactly which parts an entity shows in each state. Physics is set
 * up only for the ghost block, whose body follows its switch. The last test writes descriptions
 * out and reads them back, and it edits the XML text to get the older versions.
 */
#include <vector>
#include "Common/RoundTrip.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Physics/Body.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/GameTypes.h"
#include "Shared/Level/VoxaInstanceData.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "DrawingSupport.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

// A box centred on the origin: size 0.5 gives corners at -0.25 and 0.25.
Ref<BoxMeshEntity> boxMesh(float size = 1.0f)
{
	const float half = size * 0.5f;
	return new BoxMeshEntity(Transform::identity(), Aabb(Vector4(-half, -half, -half, 1.0f), Vector4(half, half, half, 1.0f)));
}

// Builds a composite with one box mesh for each name and appends the meshes to outParts in the
// same order, so outParts[0] belongs to the first name when the list starts empty.
Ref<mesh::CompositeMeshEntity> composite(const std::vector<std::wstring>& parts, std::vector<Ref<BoxMeshEntity>>& outParts)
{
	Ref<mesh::CompositeMeshEntity> visual = new mesh::CompositeMeshEntity(Transform::identity());
	for (const std::wstring& part : parts)
	{
		outParts.push_back(boxMesh());
		visual->setEntity(part, outParts.back());
	}
	return visual;
}

// Shortens the constructor to what these tests vary. Without a body the block works for looks, but
// allowedToEnter() stays false.
Ref<VoxaEntity> block(world::SpatialEntity* pretty, world::SpatialEntity* ugly, int32_t voxaType = VoxaEntity::VeNormal, physics::Body* body = nullptr)
{
	return new VoxaEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, body, pretty, ugly, false, 1.0f, voxaType);
}

// Runs one update. With a deltaTime of 0 the entity updates without any time passing.
void step(world::Entity* entity, float deltaTime)
{
	const world::EntityUpdate update(deltaTime);
	entity->update(&update);
}

}

// Appearance 0 stands for the pretty visual and 1 for the ugly one; the second argument of
// setAppearance() is the time the change takes, in seconds.
TEST(VoxaEntityTest, TheLookFollowsTheAppearanceFromItsLastTarget)
{
	Ref<BoxMeshEntity> pretty = boxMesh();
	Ref<BoxMeshEntity> ugly = boxMesh();
	Ref<VoxaEntity> voxa = block(pretty, ugly);
	EXPECT_EQ(pretty, voxa->getCurrentVisual());

	// A duration of 0 takes effect at once, without a step.
	voxa->setAppearance(1.0f, 0.0f);
	EXPECT_EQ(ugly, voxa->getCurrentVisual());
	voxa->setAppearance(0.0f, 0.0f);
	EXPECT_EQ(pretty, voxa->getCurrentVisual());

	// Over half a second the ugly look takes over halfway.
	voxa->setAppearance(1.0f, 0.5f);
	// The change is linear: 0.2 of 0.5 seconds gives 0.4, still below half. Another 0.1 gives 0.3
	// / 0.5 = 0.6, and the visual switches.
	step(voxa, 0.2f);
	EXPECT_NEAR(0.4f, voxa->getAppearance(), 1e-6f);
	EXPECT_EQ(pretty, voxa->getCurrentVisual());
	step(voxa, 0.1f);
	EXPECT_NEAR(0.6f, voxa->getAppearance(), 1e-6f);
	EXPECT_EQ(ugly, voxa->getCurrentVisual());
	// Two steps were made but the ugly mesh counted one, so it was not updated while the pretty
	// one was showing.
	EXPECT_EQ(1, ugly->updates);

	// A new target starts from the last target, not from the value shown.
	voxa->setAppearance(0.0f, 0.5f);
	// The value shown was 0.6; the new change begins at the old target, so it jumps to 1 before
	// any time passes.
	EXPECT_NEAR(1.0f, voxa->getAppearance(), 1e-6f);
	// Setting the target again changes nothing.
	step(voxa, 0.25f);
	// Half of the 0.5 seconds has passed, so the way from 1 to 0 reads 0.5. A change begun anew
	// would start from the last target, 0, and the value would not stay at 0.5.
	voxa->setAppearance(0.0f, 0.5f);
	EXPECT_NEAR(0.5f, voxa->getAppearance(), 1e-6f);
	// 0.25 + 0.3 seconds overshoots the 0.5 of the change, and the value stops at exactly 0
	// instead of going below.
	step(voxa, 0.3f);
	EXPECT_EQ(0.0f, voxa->getAppearance());

	// Without an ugly visual the pretty one shows whatever the appearance.
	Ref<VoxaEntity> plain = block(pretty, nullptr);
	plain->setAppearance(1.0f, 0.0f);
	EXPECT_EQ(pretty, plain->getCurrentVisual());

	// Neighbouring ugly visuals differ in height by 0.0001 per unit of x and half that per unit of z.
	Drawing drawing;
	for (const Vector4& at : { Vector4(3.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 4.0f, 0.0f) })
	{
		Ref<BoxMeshEntity> uglyAt = boxMesh();
		Ref<VoxaEntity> placed = block(boxMesh(), uglyAt);
		// Neither a step nor a draw follows before the check: setTransform() places the ugly
		// visual right away, although a new block shows the pretty one.
		placed->setTransform(Transform(at, Quaternion::identity()));
		Transform uglyTransform;
		uglyAt->getTransform(uglyTransform);
		// At x = 3 the height is 1 + 3 * 0.0001 = 1.0003; at z = 4 it is 1 + 0.5 * 4 * 0.0001 =
		// 1.0002.
		EXPECT_NEAR(1.0f + (at.x + 0.5f * at.z) * 0.0001f, uglyTransform.getTranslation().y, 1e-7f);
	}
}

TEST(VoxaEntityTest, GhostAndSpikeBlocksShowThePartsTheirSwitchSelects)
{
	Ref<physics::PhysicsManagerBullet> physicsManager = new physics::PhysicsManagerBullet();
	ASSERT_TRUE(physicsManager->create(1.0f / 60.0f));
	Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
	shape->setExtent(Vector4(0.5f, 0.125f, 0.5f, 0.0f));
	Ref<physics::StaticBodyDesc> bodyDesc = new physics::StaticBodyDesc();
	bodyDesc->setShape(shape);
	Ref<physics::Body> body = physicsManager->createBody(bodyDesc);
	ASSERT_TRUE(body);
	// Enabled by hand first, so that the check below proves the block switched it off.
	body->setEnable(true);

	Drawing drawing;
	std::vector<Ref<BoxMeshEntity>> ghostParts;
	Ref<VoxaEntity> ghost = block(composite({ L"GhostBlock", L"GhostFrame" }, ghostParts), nullptr, VoxaEntity::VeGhostBlock, body);
	ghost->setSwitchedOn(false);
	// A step of zero length runs the block's update, so the checks do not depend on elapsed time.
	step(ghost, 0.0f);
	EXPECT_FALSE(ghost->allowedToEnter());
	EXPECT_FALSE(body->isEnable());
	// Switched off, the ghost block draws just its frame, ghostParts[1], and cannot be entered.
	// Switched on, it draws both parts and its body is enabled again.
	EXPECT_EQ((std::vector<world::Entity*>{ ghostParts[1] }), drawing.draw(ghost));

	ghost->setSwitchedOn(true);
	step(ghost, 0.0f);
	EXPECT_TRUE(ghost->allowedToEnter());
	EXPECT_TRUE(body->isEnable());
	EXPECT_EQ((std::vector<world::Entity*>{ ghostParts[0], ghostParts[1] }), drawing.draw(ghost));
	EXPECT_EQ(1.0f, ghostParts[0]->getUserParameter());

	std::vector<Ref<BoxMeshEntity>> spikeParts;
	Ref<VoxaEntity> spike = block(composite({ L"Up", L"Down" }, spikeParts), nullptr, VoxaEntity::VeSpikeBlock);
	step(spike, 0.0f);
	// The spike block was never switched before this, so a new block starts switched on and shows
	// "Up".
	EXPECT_EQ((std::vector<world::Entity*>{ spikeParts[0] }), drawing.draw(spike));
	spike->setSwitchedOn(false);
	step(spike, 0.0f);
	EXPECT_EQ((std::vector<world::Entity*>{ spikeParts[1] }), drawing.draw(spike));

	// A block the scripts hid draws nothing; a group visual hands each mesh the user parameter.
	spike->setAllowedToRender(false);
	EXPECT_TRUE(drawing.draw(spike).empty());
	Ref<world::SpatialGroupEntity> group = new world::SpatialGroupEntity(Transform::identity());
	Ref<BoxMeshEntity> child = boxMesh();
	group->addEntity(child);
	Ref<VoxaEntity> grouped = block(group, nullptr);
	grouped->setUserParameter(0.25f);
	// A composite visual is drawn as its chosen parts, but a group is drawn as the group itself.
	// The child still receives the block's user parameter of 0.25.
	EXPECT_EQ((std::vector<world::Entity*>{ group }), drawing.draw(grouped));
	EXPECT_EQ(0.25f, child->getUserParameter());

	// The ghost block has a body from this physics manager, so it is destroyed before the manager.
	ghost->destroy();
	physicsManager->destroy();
}

TEST(VoxaEntityTest, TheUpSideIsWhereTheBlocksUpAxisPoints)
{
	Ref<VoxaEntity> voxa = block(boxMesh(), nullptr);
	// This quaternion is a half turn about z, which points the block's up axis to -y.
	voxa->setTransform(Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 1.0f, 0.0f)));
	Ref<PlayerEntity> ball = new PlayerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
		Transform(Vector4(0.2f, 0.5f, 0.0f, 0.0f), Quaternion::identity()), 0.25f);
	// The block is upside down: above it is its down side.
	EXPECT_FALSE(voxa->isOnUpSide(ball));
	// Now the ball is below the block, which is the side its turned up axis points to.
	ball->setTransform(Transform(Vector4(0.2f, -0.5f, 0.0f, 0.0f), Quaternion::identity()));
	EXPECT_TRUE(voxa->isOnUpSide(ball));
	// An entity at the block's own place is not on the up side, and neither is null.
	EXPECT_FALSE(voxa->isOnUpSide(block(boxMesh(), nullptr)));
	EXPECT_FALSE(voxa->isOnUpSide(nullptr));
	// Without a body a block cannot be entered.
	EXPECT_FALSE(voxa->allowedToEnter());
}

TEST(PickupEntityTest, TouchesPicksAndLooks)
{
	Ref<BoxMeshEntity> highres = boxMesh(0.5f);
	// The minimum of this touch box is 1 and its maximum -1; being the wrong way round is what
	// makes it empty.
	Ref<PickupEntity> pickup = new PickupEntity(resource::ResourceRef<script::IScriptContext>(), nullptr,
		Transform(Vector4(0.0f, 1.0f, 0.0f, 0.0f), Quaternion::identity()), highres, nullptr, Vector4(1.0f, 1.0f, 1.0f, 1.0f), Vector4(-1.0f, -1.0f, -1.0f, 1.0f),
		PickupEntity::PeSunflower);
	const Vector4 radius(0.25f, 0.25f, 0.25f, 0.25f);
	// An empty touch box lets the visual's box (half size 0.25) stand for it.
	EXPECT_TRUE(pickup->isWithinDistance(Vector4(0.0f, 1.0f, 0.5f, 1.0f), radius));
	// Half size 0.25 plus radius 0.25 reaches to 0.5. That distance still counts as touching, and
	// 0.51 does not.
	EXPECT_FALSE(pickup->isWithinDistance(Vector4(0.0f, 1.0f, 0.51f, 1.0f), radius));
	Transform placed;
	// The visual was built at the origin, so a height of 1 shows that the pickup moved it to its
	// own place.
	highres->getTransform(placed);
	EXPECT_EQ(1.0f, placed.getTranslation().y);

	Drawing drawing;
	EXPECT_EQ((std::vector<world::Entity*>{ highres }), drawing.draw(pickup));
	pickup->setPicked(true);
	EXPECT_TRUE(drawing.draw(pickup).empty());
	// A picked pickup does not update its visual either, so the count stays at 0.
	step(pickup, 1.0f / 60.0f);
	EXPECT_EQ(0, highres->updates);
	pickup->reset();
	EXPECT_FALSE(pickup->isPicked());
	EXPECT_EQ((std::vector<world::Entity*>{ highres }), drawing.draw(pickup));

	// A gate shows its first part only while there are no stars (not before the first step either).
	Ref<world::SpatialGroupEntity> gateVisual = new world::SpatialGroupEntity(Transform::identity());
	Ref<BoxMeshEntity> bars = boxMesh();
	Ref<BoxMeshEntity> frame = boxMesh();
	// The order of adding matters: the gate hides or shows the first entity of the group, so the
	// bars go in before the frame.
	gateVisual->addEntity(bars);
	gateVisual->addEntity(frame);
	Ref<PickupEntity> gate = new PickupEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, Transform::identity(), gateVisual, nullptr,
		Vector4(-0.5f, 0.0f, -0.5f, 1.0f), Vector4(0.5f, 1.0f, 0.5f, 1.0f), PickupEntity::PeGate);
	EXPECT_EQ((std::vector<world::Entity*>{ frame }), drawing.draw(gate));
	// The change shows in the next draw without a step in between.
	gate->setStars(0);
	EXPECT_EQ((std::vector<world::Entity*>{ bars, frame }), drawing.draw(gate));

	// A button shows the part its switch selects; without an "OnButton" part it is drawn whole.
	std::vector<Ref<BoxMeshEntity>> parts;
	// Unlike the gate, a button finds its parts by name. It starts switched on, so "OnButton" is
	// drawn first.
	Ref<PickupEntity> button = new PickupEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, Transform::identity(),
		composite({ L"OnButton", L"OffButton" }, parts), nullptr, Vector4(), Vector4(), PickupEntity::PeButton);
	EXPECT_EQ((std::vector<world::Entity*>{ parts[0] }), drawing.draw(button));
	button->setSwitchedOn(false);
	EXPECT_EQ((std::vector<world::Entity*>{ parts[1] }), drawing.draw(button));
	std::vector<Ref<BoxMeshEntity>> otherParts;
	Ref<mesh::CompositeMeshEntity> whole = composite({ L"Lever" }, otherParts);
	Ref<PickupEntity> lever = new PickupEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, Transform::identity(), whole, nullptr, Vector4(),
		Vector4(), PickupEntity::PeButton);
	// Switched off on purpose: even then the lever is drawn whole, as the composite itself and not
	// as its single part.
	lever->setSwitchedOn(false);
	EXPECT_EQ((std::vector<world::Entity*>{ whole }), drawing.draw(lever));
}

TEST(VolumeTriggerTest, TouchedWithinTheXExtentAndNeverDrawn)
{
	// The extents differ widely, 2 along x and 0.1 along y and z, so the checks can tell which one
	// decides.
	Ref<VolumeTriggerEntity> trigger = new VolumeTriggerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr,
		Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity()), Vector4(2.0f, 0.1f, 0.1f, 0.0f));
	const float radius = 0.25f;
	const Vector4 centre(1.0f, 2.0f, 3.0f, 1.0f);
	for (const Vector4& direction : { Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, -1.0f, 0.0f) })
	{
		// The reach is the x extent plus the radius, 2 + 0.25 = 2.25, in y and z as well. A point
		// at exactly that distance touches, and one 0.01 further does not.
		EXPECT_TRUE(trigger->isTouching(centre + direction * SimdScalar(2.0f + radius), radius));
		EXPECT_FALSE(trigger->isTouching(centre + direction * SimdScalar(2.0f + radius + 0.01f), radius));
	}
	const Aabb box = trigger->getBoundingBox();
	// The box is relative to the trigger: its x minimum is -2 although the trigger stands at x =
	// 1. Unlike isTouching(), it uses the extent of each axis, hence 0.1 along z.
	EXPECT_EQ(-2.0f, box.mn.x);
	EXPECT_EQ(0.1f, box.mx.z);

	// With no extent the radius alone decides: 0.25 touches, 0.26 does not.
	Ref<VolumeTriggerEntity> point = new VolumeTriggerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, Transform::identity(), Vector4());
	EXPECT_TRUE(point->isTouching(Vector4(0.0f, 0.25f, 0.0f, 1.0f), radius));
	EXPECT_FALSE(point->isTouching(Vector4(0.0f, 0.26f, 0.0f, 1.0f), radius));

	Drawing drawing;
	EXPECT_TRUE(drawing.draw(trigger).empty());
}

TEST(EntityDescriptionTest, BlockPickupTriggerAndInstanceDescriptionsReadEveryStoredVersion)
{
	registerGameTypes();
	Ref<VoxaEntityData> voxa = new VoxaEntityData();
	voxa->m_friction = 0.25f;
	voxa->m_randomFlipable = true;
	voxa->m_tiltFactor = 3.0f;
	voxa->m_voxaType = VoxaEntity::VeSinkBlock;
	// Only the id is compared after reading, so no asset needs to exist under it.
	voxa->m_script = Guid(L"{51111111-2222-3333-4444-555555555555}");
	voxa->m_visualEntityDataPretty = new BoxMeshEntityData();
	// Both storage forms have to give back the same values.
	for (bool xml : { false, true })
	{
		Ref<VoxaEntityData> read = korvane::test::roundTrip<VoxaEntityData>(voxa, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(0.25f, read->m_friction);
		EXPECT_TRUE(read->m_randomFlipable);
		EXPECT_EQ(3.0f, read->m_tiltFactor);
		EXPECT_EQ(VoxaEntity::VeSinkBlock, read->m_voxaType);
		EXPECT_EQ(voxa->m_script.getGuid(), read->m_script.getGuid());
		EXPECT_TRUE(read->m_visualEntityDataPretty);
		// The ugly visual was never set, and it has to come back as null.
		EXPECT_FALSE(read->m_visualEntityDataUgly);
	}
	// The block type is written by its enumerator's name, so that name is part of the stored XML.
	EXPECT_NE(std::string::npos, korvane::test::writeXml(voxa).find("VeSinkBlock"));

	Ref<PickupEntityData> pickup = new PickupEntityData();
	pickup->m_pickupType = PickupEntity::PeMoneyflower;
	pickup->m_collisionBoxMin = Vector4(-1.0f, 0.0f, -1.0f, 1.0f);
	pickup->m_collisionBoxMax = Vector4(1.0f, 2.0f, 1.0f, 1.0f);
	const std::string text = korvane::test::writeXml(pickup);
	EXPECT_NE(std::string::npos, text.find("PeMoneyflower"));
	// Version 5 carries a wobble visual and centre; both are read and dropped.
	std::string version5 = replaceAll(text, "version=\"6\"", "version=\"5\"");
	version5 = replaceAll(version5, "<highresStaticEntityData", "<wobbleEntityData/><highresStaticEntityData");
	version5 = replaceAll(version5, "<collisionBoxMin", "<wobbleCenter>0.75</wobbleCenter><collisionBoxMin");
	// Both texts must give the same values. The touch box maximum comes after the extra elements,
	// so it is right only if reading them left the reader in the proper place.
	for (const std::string& form : { text, version5 })
	{
		Ref<PickupEntityData> read = korvane::test::readXml<PickupEntityData>(form);
		ASSERT_TRUE(read) << form;
		EXPECT_EQ(PickupEntity::PeMoneyflower, read->m_pickupType);
		EXPECT_EQ(2.0f, read->m_collisionBoxMax.y);
	}
	// A new description's touch box is empty.
	Ref<PickupEntityData> fresh = new PickupEntityData();
	EXPECT_TRUE(Aabb(fresh->m_collisionBoxMin, fresh->m_collisionBoxMax).empty());

	Ref<VolumeTriggerEntityData> trigger = new VolumeTriggerEntityData();
	trigger->m_extent = Vector4(1.0f, 2.0f, 3.0f, 0.0f);
	Ref<VolumeTriggerEntityData> readTrigger = korvane::test::roundTrip<VolumeTriggerEntityData>(trigger, false);
	ASSERT_TRUE(readTrigger);
	EXPECT_EQ(3.0f, readTrigger->m_extent.z);

	// Version 3 of the instance data has no time offset.
	Ref<VoxaInstanceData> instance = new VoxaInstanceData();
	// Not zero, so that the 0 expected from version 3 cannot be mistaken for this value.
	instance->m_timeOffset = 2.5f;
	instance->m_switchable = true;
	const std::string instanceText = korvane::test::writeXml(instance);
	Ref<VoxaInstanceData> read4 = korvane::test::readXml<VoxaInstanceData>(instanceText);
	ASSERT_TRUE(read4);
	EXPECT_EQ(2.5f, read4->m_timeOffset);
	// Both edits are needed: the element is taken out and the version lowered, so the reader does
	// not look for a time offset.
	Ref<VoxaInstanceData> read3 = korvane::test::readXml<VoxaInstanceData>(replaceAll(withoutElement(instanceText, "timeOffset"), "version=\"4\"", "version=\"3\""));
	ASSERT_TRUE(read3);
	// A missing offset reads as 0, while m_switchable, which version 3 does have, keeps its stored
	// value.
	EXPECT_EQ(0.0f, read3->m_timeOffset);
	EXPECT_TRUE(read3->m_switchable);
	// Never set in this test, so this is the default: an instance starts switched on.
	EXPECT_TRUE(read3->m_switchedOn);
}

}
