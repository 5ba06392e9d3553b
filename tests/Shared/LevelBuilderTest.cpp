/*
 * Builds small levels from a twelve-block description and compares the entities that come out with
 * placements worked out independently here. Most tests change the description first and then hand
 * it to a LevelRig, which builds the level as it is constructed and exposes the level, the player
 * and the script recorder. Two tests instead drive the builder themselves from a RigDesc callback,
 * because they need builds that fail before one that succeeds. Expected rotations are composed
 * from axis-angle quaternions, where the right-hand factor acts first.
 */
#include <cmath>
#include <cwchar>
#include "Common/LogCapture.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

const float c_pi = 3.14159265f;

// Leaves w out, so a point and a direction with the same x, y and z pass as equal. A tolerance of
// 0 demands exact equality.
void expectNear(const Vector4& expected, const Vector4& actual, float tolerance, const std::string& what)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
	EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
	EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

//! Two rotations are the same when they turn the three axes alike.
void expectSameRotation(const Quaternion& expected, const Quaternion& actual, float tolerance, const std::string& what)
{
	// Comparing turned axes rather than components matters because q and -q are the same rotation:
	// 270 degrees about Y has w = cos 135 = -0.707, while -90 degrees has w = +0.707.
	for (const Vector4& axis : { Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f) })
		expectNear(expected.rotate(axis), actual.rotate(axis), tolerance, what);
}

Quaternion about(const Vector4& axis, float angle)
{
	// The half-angle form needs an axis of unit length. A quarter turn about c_y gives (0, 0.7071,
	// 0, 0.7071).
	return Quaternion(axis.x * std::sin(angle * 0.5f), axis.y * std::sin(angle * 0.5f), axis.z * std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

const Vector4 c_x(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 c_y(0.0f, 1.0f, 0.0f, 0.0f);
const Vector4 c_z(0.0f, 0.0f, 1.0f, 0.0f);

Transform transformOf(const world::SpatialEntity* entity)
{
	// A fatal assertion cannot be used in a function that returns a value, so an entity without a
	// transform records a failure and the test carries on with the default one.
	Transform transform;
	EXPECT_TRUE(entity->getTransform(transform));
	return transform;
}

// The handlers have empty bodies: the tests only need scripts that load and define an event.
const wchar_t* const c_blockScript = L"function eventPlayerLand(self, context, player) end";
const wchar_t* const c_pickupScript = L"function eventPick(self, context, other) end";

}

TEST(LevelBuilderTest, ADozenBlocksBuildWithTheirTurnsFlipsTiltsPickupsAndBall)
{
	LevelRig level({ c_blockScript, c_pickupScript, L"", L"", L"" }, makeDozenLevel(Guid(), Guid()));
	ASSERT_TRUE(level.rig.level);
	LevelEntity* built = level.rig.level;
	const std::vector<LevelEntity::VoxaSlot>& slots = built->getSlots();
	ASSERT_EQ(12u, slots.size());
	EXPECT_EQ(12, built->getVoxaCount());

	for (size_t i = 0; i < slots.size(); ++i)
	{
		const std::string at = "block " + std::to_string(i);
		VoxaEntity* block = slots[i].block;
		ASSERT_TRUE(block) << at;
		// The description cycles through the three kinds, so blocks 0, 3, 6 and 9 share one.
		const int32_t kind = int32_t(i % 3);
		EXPECT_EQ(kind == KindNormal ? VoxaEntity::VeNormal : (kind == KindIce ? VoxaEntity::VeIceBlock : VoxaEntity::VeTransporterBlock), block->getVoxaType()) << at;
		EXPECT_TRUE(block->isSwitchedOn()) << at;

		// Record transform, then the quarter turns about Y, then the flip about Z.
		const bool flipped = i == 4;
		// The flip acts first, in the block's own space, and the quarter turns follow. Block 5
		// gets 5 % 4 = 1 quarter turn, or 90 degrees; block 4 gets none, which leaves its flip
		// alone to be seen.
		const Quaternion expected = about(c_y, float(i % 4) * c_pi * 0.5f) * (flipped ? about(c_z, c_pi) : Quaternion::identity());
		const Transform transform = transformOf(block);
		expectNear(Vector4(0.0f, 0.0f, float(i), 1.0f), transform.getTranslation(), 1e-6f, at);
		expectSameRotation(expected, transform.getRotation(), 1e-5f, at);

		// The visual's tilt: (r1 - 0.5) t 2 degrees about Y, (r2 - 0.5) t 3 about X, (r3 - 0.5) t 3 about Z.
		const float tilt = kind == KindNormal ? 1.0f : (kind == KindIce ? 2.0f : 0.0f);
		const float* r = level.levelData->m_voxas[i].m_randomNumbers;
		const float toRadians = c_pi / 180.0f;
		// A random number of 0.5 means no tilt about its axis. For an ice block, 0.75 in r[0]
		// gives 0.25 * 2 * 2 = 1 degree about Y. Plain blocks have factor 0 and so expect the
		// identity.
		const Quaternion expectedTilt = about(c_y, (r[0] - 0.5f) * tilt * 2.0f * toRadians) * about(c_x, (r[1] - 0.5f) * tilt * 3.0f * toRadians) *
			about(c_z, (r[2] - 0.5f) * tilt * 3.0f * toRadians);
		expectSameRotation(expectedTilt, block->getLocalVisualTransform().getRotation(), 1e-6f, at + " tilt");
		expectNear(Vector4(0.0f, 0.0f, 0.0f, 0.0f), block->getLocalVisualTransform().getTranslation(), 0.0f, at + " tilt");

		// The tilt moves the drawn shape only.
		Transform drawn;
		ASSERT_TRUE(block->getPrettyVisual()->getTransform(drawn));
		expectSameRotation(transform.getRotation() * block->getLocalVisualTransform().getRotation(), drawn.getRotation(), 1e-6f, at + " drawn");

		// Scripts are bound for the kinds that have one.
		EXPECT_EQ(kind != KindPlain, block->prepareScript()) << at;
		EXPECT_EQ(kind == KindPlain, block->getUglyVisual() == nullptr) << at;

		EXPECT_EQ(i == 3, slots[i].top != nullptr) << at;
		EXPECT_EQ(i == 8, slots[i].bottom != nullptr) << at;
	}

	// A designed flip of 1 on a kind that may flip at random flips; 1 + 1 does not.
	EXPECT_NEAR(-1.0f, transformOf(slots[4].block).getRotation().rotate(c_y).y, 1e-5f);
	// The y component of the turned up axis is 1 for an upright block and -1 for one upside down.
	// Turns about Y do not change it, so the three quarter turns of block 7 cannot disturb this
	// check.
	EXPECT_NEAR(1.0f, transformOf(slots[7].block).getRotation().rotate(c_y).y, 1e-5f);
	EXPECT_NEAR(1.0f, transformOf(slots[9].block).getRotation().rotate(c_y).y, 1e-5f);

	// The flower stands on the top face of block 3, turned a quarter about its up axis.
	{
		// The pickup is placed against the tilted shape, not the untilted entity, so the visual's
		// transform has to be multiplied in before the expected place is worked out.
		const Transform block = transformOf(slots[3].block) * slots[3].block->getLocalVisualTransform();
		const Transform flower = transformOf(slots[3].top);
		expectNear(block.getTranslation() + block.getRotation().rotate(Vector4(0.0f, 0.125f, 0.0f, 0.0f)), flower.getTranslation(), 1e-6f, "flower");
		// The wider tolerance makes room for the tilt: 3 degrees would shift the top by 0.125 *
		// sin 3 = about 0.0065.
		expectNear(Vector4(0.0f, 0.125f, 3.0f, 1.0f), flower.getTranslation(), 0.01f, "flower");
		expectSameRotation(block.getRotation() * about(c_y, c_pi * 0.5f), flower.getRotation(), 1e-5f, "flower");
		EXPECT_TRUE(slots[3].top->prepareScript());
		EXPECT_EQ(PickupEntity::PeSunflower, slots[3].top->getPickupType());
	}
	// The button hangs upside down under block 8, which has no tilt.
	{
		const Transform button = transformOf(slots[8].bottom);
		expectNear(Vector4(0.0f, -0.125f, 8.0f, 1.0f), button.getTranslation(), 1e-5f, "button");
		EXPECT_NEAR(-1.0f, button.getRotation().rotate(c_y).y, 1e-5f);
		EXPECT_EQ(PickupEntity::PeButton, slots[8].bottom->getPickupType());
	}

	// The ball spawns at the level's start.
	ASSERT_TRUE(level.rig.player);
	Transform spawn;
	ASSERT_TRUE(level.rig.player->getSpawnTransform(spawn));
	expectNear(Vector4(0.0f, 0.0f, 0.0f, 1.0f), spawn.getTranslation(), 0.0f, "spawn");

	// The bounds hold every block's box and the pickups.
	const Aabb bounds = built->getBoundingBox();
	// Blocks stand at z = 0 to 11 and reach half a unit each way, so z runs from -0.5 to 11.5. At
	// this tolerance a tilt that widened the boxes would fail the check.
	expectNear(Vector4(-0.5f, -0.5f, -0.5f, 1.0f), bounds.mn, 1e-5f, "bounds");
	expectNear(Vector4(0.5f, 0.5f, 11.5f, 1.0f), bounds.mx, 1e-5f, "bounds");

	// The game entities: blocks and pickups in level order.
	RefArray<GameEntity> entities;
	built->getGameEntities(entities);
	// Twelve blocks, one flower and one button.
	EXPECT_EQ(14u, entities.size());
	// Blocks 0 to 3 take the indices 0 to 3, and the flower follows its own block at 4, ahead of
	// block 4.
	EXPECT_EQ(static_cast<GameEntity*>(slots[3].top), entities[4]);
}

TEST(LevelBuilderTest, QuarterTurnsFollowTheMatrixRows)
{
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.resize(4);
	const int32_t turns[] = { 1, -1, 3, 2 };
	for (int32_t i = 0; i < 4; ++i)
	{
		data->m_voxas[uint32_t(i)].m_voxaRotation = turns[i];
		data->m_voxas[uint32_t(i)].m_voxaInstanceId = KindPlain;
		// Record 3 carries the flower in the full description, and -1 takes it away.
		data->m_voxas[uint32_t(i)].m_pickupUpInstanceId = -1;
	}
	LevelRig level({}, data);
	ASSERT_TRUE(level.rig.level);
	const auto& slots = level.rig.level->getSlots();
	// One quarter turn takes x to (cos, 0, -sin) = (0, 0, -1); -1 and 3 both take it to +z.
	expectNear(Vector4(0.0f, 0.0f, -1.0f, 0.0f), transformOf(slots[0].block).getRotation().rotate(c_x), 1e-6f, "+1");
	expectNear(Vector4(0.0f, 0.0f, 1.0f, 0.0f), transformOf(slots[1].block).getRotation().rotate(c_x), 1e-6f, "-1");
	expectSameRotation(transformOf(slots[1].block).getRotation(), transformOf(slots[2].block).getRotation(), 1e-6f, "-1 and 3");
	// Two quarters give (cos 180, 0, -sin 180) = (-1, 0, 0).
	expectNear(Vector4(-1.0f, 0.0f, 0.0f, 0.0f), transformOf(slots[3].block).getRotation().rotate(c_x), 1e-6f, "2");
}

TEST(LevelBuilderTest, PickupsStayOnTheWorldFacesOfAFlippedBlock)
{
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.resize(3);
	// A plain block flipped by design with a flower above and a button below; then two blocks
	// that share the flower's description.
	for (uint32_t i = 0; i < 3; ++i)
	{
		data->m_voxas[i].m_voxaInstanceId = KindPlain;
		data->m_voxas[i].m_voxaRotation = 0;
		data->m_voxas[i].m_pickupUpInstanceId = PickupFlower;
		data->m_voxas[i].m_pickupDownInstanceId = -1;
	}
	data->m_voxas[0].m_voxaFlip = 1;
	data->m_voxas[0].m_pickupDownInstanceId = PickupButton;
	LevelRig level({}, data);
	ASSERT_TRUE(level.rig.level);
	const auto& slots = level.rig.level->getSlots();

	ASSERT_TRUE(slots[0].top && slots[0].bottom);
	const Transform top = transformOf(slots[0].top);
	const Transform bottom = transformOf(slots[0].bottom);
	// A pickup that simply followed the block's flipped axes would land on the opposite face: the
	// flower would be at y = -0.125 with its up axis pointing down. Above and below are therefore
	// meant in the world, whatever the block's flip.
	expectNear(Vector4(0.0f, 0.125f, 0.0f, 1.0f), top.getTranslation(), 1e-5f, "top");
	EXPECT_NEAR(1.0f, top.getRotation().rotate(c_y).y, 1e-5f);
	expectNear(Vector4(0.0f, -0.125f, 0.0f, 1.0f), bottom.getTranslation(), 1e-5f, "bottom");
	EXPECT_NEAR(-1.0f, bottom.getRotation().rotate(c_y).y, 1e-5f);

	// Each block gets its own flower; the shared description keeps the last placement.
	ASSERT_TRUE(slots[1].top && slots[2].top);
	EXPECT_NE(slots[1].top, slots[2].top);
	// Binding through the same resource manager has to give the very set the builder worked on,
	// since the check below reads a change the build left in it.
	resource::ResourceRef<VoxaSet> voxaSetRef = level.levelData->m_voxaSet;
	level.rig.database.resourceManager->bind(voxaSetRef);
	ASSERT_TRUE(voxaSetRef.validate());
	Ref<VoxaSet> voxaSet = voxaSetRef.get();
	// Flowers were placed at z = 0, 1 and 2 from one description, so it ends with z = 2. Where a
	// particular flower stands can only be asked of its entity.
	expectNear(Vector4(0.0f, 0.125f, 2.0f, 1.0f), voxaSet->getPickupEntity(PickupFlower)->getTransform().getTranslation(), 1e-5f, "shared");
}

TEST(LevelBuilderTest, ABlockThatCannotBeMadeIsReportedAndItsPickupsStandAtTheRecord)
{
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.resize(3);
	// The kinds in use are 0 to 2, so 3 is just past them and -7 is below zero. Record 1 keeps
	// valid pickups, while record 2 also asks for a pickup that yields no entity.
	data->m_voxas[1].m_voxaInstanceId = 3;
	data->m_voxas[1].m_pickupUpInstanceId = PickupFlower;
	data->m_voxas[1].m_pickupDownInstanceId = PickupButton;
	data->m_voxas[2].m_voxaInstanceId = -7;
	data->m_voxas[2].m_pickupUpInstanceId = 2;
	// Capturing starts before the rig is made, because the build and its messages happen in the
	// rig's constructor.
	korvane::test::LogCapture errors;
	LevelRig level({}, data);
	ASSERT_TRUE(level.rig.level);
	const auto lines = errors.lines();
	EXPECT_EQ(2, std::count(lines.begin(), lines.end(), L"Unable to create Voxa entity; ignored"));

	const auto& slots = level.rig.level->getSlots();
	// A failed block still takes up its slot, which keeps slot indices equal to record indices.
	ASSERT_EQ(3u, slots.size());
	EXPECT_TRUE(slots[0].block);
	EXPECT_FALSE(slots[1].block);
	EXPECT_FALSE(slots[2].block);
	EXPECT_FALSE(slots[2].top);
	// This counts records, not blocks that exist: only one block was made.
	EXPECT_EQ(3, level.rig.level->getVoxaCount());
	ASSERT_TRUE(slots[1].top && slots[1].bottom);
	// With no block to stand on, the pickups use the record's own transform with the same 0.125
	// offset. No tilt comes in, hence the tight tolerance.
	expectNear(Vector4(0.0f, 0.125f, 1.0f, 1.0f), transformOf(slots[1].top).getTranslation(), 1e-6f, "top");
	expectNear(Vector4(0.0f, -0.125f, 1.0f, 1.0f), transformOf(slots[1].bottom).getTranslation(), 1e-6f, "bottom");

	RefArray<GameEntity> entities;
	level.rig.level->getGameEntities(entities);
	// One block, one flower and one button; slots without a block add no null entry.
	EXPECT_EQ(3u, entities.size());
	// The look-up at record 1's place finds nothing, although a flower stands close by at y =
	// 0.125.
	EXPECT_EQ(nullptr, level.rig.level->getEntity(0.0f, 0.2f, 1.0f));
}

TEST(LevelBuilderTest, AnEmptyLevelHasNoSlotsAndEmptyBoundsButItsBall)
{
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.clear();
	data->m_playerTransform = Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity());
	LevelRig level({}, data);
	ASSERT_TRUE(level.rig.level);
	EXPECT_TRUE(level.rig.level->getSlots().empty());
	// The ball's start at (1, 2, 3) does not count towards the bounds.
	EXPECT_TRUE(level.rig.level->getBoundingBox().empty());
	ASSERT_TRUE(level.rig.player);
	Transform spawn;
	level.rig.player->getSpawnTransform(spawn);
	expectNear(Vector4(1.0f, 2.0f, 3.0f, 1.0f), spawn.getTranslation(), 0.0f, "spawn");
}

// A level is not played without the script it names: each of these stops its context as it is made.
TEST(LevelBuilderTest, ALevelWhoseScriptCannotBeMadeIsNotBuilt)
{
	// The first text does not parse. The second calls itself from the gsub callback without end,
	// as each match is again one character. The third keeps 1024 strings of nearly 1 MiB, about 1
	// GiB in all, and the appended index makes each one distinct.
	const wchar_t* const damaged[] = {
		L"function eventInit(self, context",
		L"local function deeper(s) return (string.gsub(s, \".\", deeper)) end\ndeeper(\"x\")\n",
		L"local kept = {}\nfor i = 1, 1024 do kept[i] = string.rep(\"x\", 1048576 - 16) .. i end\n",
	};
	for (const wchar_t* text : damaged)
	{
		korvane::test::LogCapture errors;
		PlayerRig rig([text] {
			RigDesc desc;
			desc.buildLevel = [text](PlayerRig& r) {
				// The block set has to load properly here, so that the script is the only reason
				// for the build to fail.
				r.database.resourceManager->addFactory(new VoxaSetResourceFactory(r.database.database));
				const Guid voxaSet = r.database.store(L"Sets/Blocks", makeVoxaSet(Guid(), Guid(), Guid()));
				r.builder->begin(nullptr);
				Ref<LevelEntityData> data = makeDozenLevel(voxaSet, r.storeScript(text));
				// Both ways in must refuse the level. The same description is used again further
				// down, so a failed build must leave it fit for another try.
				EXPECT_FALSE(buildLevel(data, r.builder, r.database.resourceManager));
				EXPECT_FALSE(r.builder->create(data));

				// A script that is not there at all is no better.
				data->m_script = Guid(L"{11111111-2222-3333-4444-555555555555}");
				EXPECT_FALSE(buildLevel(data, r.builder, r.database.resourceManager));

				// Without a script the same level is built.
				data->m_script = Guid();
				r.level = buildLevel(data, r.builder, r.database.resourceManager);
				r.builder->end();
				EXPECT_TRUE(r.level);
			};
			return desc;
		}());
		// Copying wide characters into a narrow string works here because the script texts are
		// plain ASCII.
		EXPECT_FALSE(errors.lines().empty()) << "no line for " << std::string(text, text + std::wcslen(text));
	}
}

// A level script that fails in an event is stopped for that call only; the level plays on.
TEST(LevelBuilderTest, ALevelScriptThatFailsInAnEventKeepsTheLevel)
{
	// Each tick notes its number before it fails. Tick 1 recurses without end; tick 2 makes 24
	// lazy repeats backtrack over 100000 letters in search of a "b" that is not there; tick 3
	// raises an error. The counter is a local outside the function, so it goes on counting only if
	// the same context survives each failure.
	const wchar_t* const levelScript = LR"(
local ticks = 0
local function deeper(s) return (string.gsub(s, ".", deeper)) end
function eventTick(self, context, dt)
	ticks = ticks + 1
	recorder:noteText("tick " .. ticks)
	if ticks == 1 then deeper("x") end
	if ticks == 2 then local subject = string.rep("a", 100000) string.find(subject, string.rep("a-", 24) .. "b") end
	if ticks == 3 then error("broken") end
end
)";
	korvane::test::LogCapture errors;
	// The fourth script in the list is the level's own.
	LevelRig level({ L"", L"", L"", levelScript, L"" }, makeDozenLevel(Guid(), Guid()));
	ASSERT_TRUE(level.rig.level);
	for (int32_t i = 0; i < 4; ++i)
		level.rig.level->fireTickEvent(level.rig.context, 1.0f / 60.0f);
	// The line for tick 4 shows that the handler is still called after three failures in a row.
	EXPECT_EQ((std::vector<std::wstring>{ L"tick 1", L"tick 2", L"tick 3", L"tick 4" }), level.recorder->lines);
	// At least one line for each failing tick; a failure may log more than one.
	EXPECT_GE(errors.lines().size(), 3u);
	EXPECT_TRUE(level.rig.level->getScriptContext());
}

TEST(LevelBuilderTest, WithoutItsBlockSetNoLevelIsBuilt)
{
	PlayerRig rig([] {
		RigDesc desc;
		desc.buildLevel = [](PlayerRig& r) {
			// With the factory in place, the first two builds fail because nothing is stored under
			// the Guid, not because sets cannot be loaded.
			r.database.resourceManager->addFactory(new VoxaSetResourceFactory(r.database.database));
			Ref<LevelEntityData> data = makeDozenLevel(Guid(L"{11111111-2222-3333-4444-555555555555}"), Guid());
			r.builder->begin(nullptr);
			EXPECT_FALSE(buildLevel(data, r.builder, r.database.resourceManager));
			EXPECT_FALSE(r.builder->create(data));

			// A theme's block set replaces the description's and stays with it.
			Ref<VoxaSet> voxaSet = makeVoxaSet(Guid(), Guid(), Guid());
			const Guid themeSet = r.database.store(L"Sets/Theme", voxaSet);
			// The set passed in is written to the description, so the caller's data changes: its
			// Guid is themeSet afterwards.
			r.level = createLevelEntity(data, r.builder, r.database.resourceManager, resource::ResourceRef<VoxaSet>(themeSet));
			r.builder->end();
			EXPECT_TRUE(r.level);
			EXPECT_EQ(themeSet, data->m_voxaSet.getGuid());
			// The expectation above does not stop the test, so a null level has to be kept from
			// the dereference.
			if (r.level)
			{
				EXPECT_EQ(12u, r.level->getSlots().size());
			}
		};
		return desc;
	}());
}

}
