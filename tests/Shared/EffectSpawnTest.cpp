/*
 * Checks how named effects enter the world. A block or the ball looks a name up in its resource
 * table and, if it is found, a TransientEntity holding the effect joins the root group until its
 * lifetime runs out. The tests read results back by filtering the root group for transient
 * entities, so an index there follows the order of spawning. The ball's table is filled through
 * the rig's database, which needs an effect factory and a stored effect before the table can be
 * bound. The last test works without a rig, on the effect entity handed to the ball's constructor.
 */
#include "Animation/Path/PathEntity.h"
#include "Core/Math/TransformPath.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/TransientEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Spray/Effect.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectFactory.h"
#include "World/Entity/EntityUpdate.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

// The reference wraps the effect object itself, so this table needs neither a database nor a
// bind() call.
Ref<GameEntityResources> effectTable(const std::wstring& name, float duration)
{
	Ref<spray::Effect> effect = new spray::Effect();
	effect->setDuration(duration);
	Ref<GameEntityResources> resources = new GameEntityResources();
	resources->m_effects[name] = resource::ResourceRef<spray::Effect>(effect.ptr());
	return resources;
}

//! Gives the ball an effect of that name, stored in the rig's database and bound as the ball's description would.
void giveBallEffect(PlayerRig& rig, const std::wstring& name, float duration)
{
	// The resource manager needs the effect factory before bind() below can turn the stored id
	// into an effect.
	rig.database.resourceManager->addFactory(new spray::EffectFactory(rig.database.database));
	Ref<spray::Effect> effect = new spray::Effect();
	effect->setDuration(duration);
	GameEntityResources* resources = rig.player->getResources();
	// The table comes from RigDesc::playerResources, which a test must set before it builds the
	// rig. A failed ASSERT leaves only this helper; the calling test runs on.
	ASSERT_TRUE(resources);
	resources->m_effects[name] = resource::ResourceRef<spray::Effect>(rig.database.store(L"Effects/" + name, effect));
	EXPECT_TRUE(resources->bind(rig.database.resourceManager));
	EXPECT_TRUE(resources->findEffect(name).get());
}

//! The transient entities in the root group, in order.
RefArray<TransientEntity> spawned(const PlayerRig& rig)
{
	RefArray<TransientEntity> out;
	for (world::Entity* entity : rig.rootGroup->getEntities())
	{
		// The cast gives null for an entity of another type, so whatever else the group holds is
		// passed over.
		if (TransientEntity* transient = checkedCast<TransientEntity>(entity))
			out.push_back(transient);
	}
	return out;
}

}

TEST(EffectSpawnTest, AnEntitySpawnsItsEffectWhereItIsForTheEffectsDuration)
{
	RigDesc desc;
	// An empty table, handed over before the rig builds its ball; giveBallEffect() fills it
	// afterwards.
	desc.playerResources = new GameEntityResources();
	PlayerRig rig(desc);
	ASSERT_TRUE(rig.player);
	giveBallEffect(rig, L"Spark", 1.5f);

	// A block spawns the effect at its own place; a script reaches it through the block's class.
	Ref<VoxaEntity> block = new VoxaEntity(resource::ResourceRef<script::IScriptContext>(), effectTable(L"Spark", 2.0f), nullptr, nullptr, nullptr, false, 1.0f,
		VoxaEntity::VeNormal);
	block->setTransform(Transform(Vector4(3.0f, 1.0f, 2.0f, 0.0f), Quaternion::identity()));
	// A name that is not in the block's table spawns nothing.
	block->spawnEffect(rig.context, L"Missing");
	EXPECT_TRUE(spawned(rig).empty());
	block->spawnEffect(rig.context, L"Spark");
	RefArray<TransientEntity> effects = spawned(rig);
	ASSERT_EQ(1u, effects.size());
	// The ball's table has 1.5 seconds under the same name, so a lifetime of 2 shows that the
	// block read its own table.
	EXPECT_EQ(2.0f, effects[0]->getLifetime());
	spray::EffectEntity* effect = checkedCast<spray::EffectEntity>(effects[0]->getEntity());
	ASSERT_TRUE(effect);
	Transform placed;
	ASSERT_TRUE(effect->getTransform(placed));
	EXPECT_EQ(Vector4(3.0f, 1.0f, 2.0f, 0.0f).x, placed.getTranslation().x);
	EXPECT_EQ(2.0f, placed.getTranslation().z);
	// It was updated once on spawning, so it has its running instance.
	EXPECT_TRUE(effect->getEffectInstance());

	// The ball spawns it where its movement state is.
	rig.steps(3);
	// Copied before the spawn, so the effect is compared with the place the ball had at that
	// moment.
	const Vector4 ball = rig.controller()->getMovementState().m_position;
	rig.player->spawnEffect(rig.context, L"Spark");
	effects = spawned(rig);
	// The block's effect is still in the group at index 0, which makes the ball's the second
	// entry.
	ASSERT_EQ(2u, effects.size());
	EXPECT_EQ(1.5f, effects[1]->getLifetime());
	ASSERT_TRUE(effects[1]->getEntity()->getTransform(placed));
	EXPECT_EQ(ball.y, placed.getTranslation().y);

	// Once its time is up the effect leaves the root group.
	for (int32_t i = 0; i < 200 && !spawned(rig).empty(); ++i)
	{
		// 200 updates of 1/60 s cover about 3.3 seconds, more than the longer lifetime of 2. The
		// loop ends early once the effects are gone, and its bound keeps the test from hanging if
		// they stay.
		const world::EntityUpdate update(1.0f / 60.0f);
		rig.rootGroup->update(&update);
	}
	EXPECT_TRUE(spawned(rig).empty());
}

TEST(EffectSpawnTest, ATransportSendsItsEffectFromTheBallToTheTarget)
{
	RigDesc desc;
	desc.playerResources = new GameEntityResources();
	PlayerRig rig(desc);
	// The expected positions rest on the rig's row of blocks: blocks[3] lies at z = 3 and
	// blocks[2] at z = 2.
	ASSERT_TRUE(rig.player && rig.blocks.size() == 5);
	giveBallEffect(rig, L"Transport", 1.0f);
	rig.steps(5);
	// Taken before the step that moves the ball, because the path has to start from the old place.
	Transform from;
	rig.player->getTransform(from);

	rig.player->setTransportTarget(rig.blocks[3]);
	rig.step();
	const RefArray<TransientEntity> effects = spawned(rig);
	ASSERT_EQ(1u, effects.size());
	// Not the 1 second set on the effect: a transport gives its transient entity a fixed lifetime
	// of 10.
	EXPECT_EQ(10.0f, effects[0]->getLifetime());
	// There are two layers here: the transient entity holds a path entity, and that one carries
	// the effect along the path.
	animation::PathEntity* path = checkedCast<animation::PathEntity>(effects[0]->getEntity());
	ASSERT_TRUE(path);
	EXPECT_TRUE(checkedCast<spray::EffectEntity>(path->getEntity()));
	const auto& keys = path->getPath().getKeys();
	ASSERT_EQ(2u, keys.size());
	// The path has just two keys, the ball's old place at time 0 and the target at 0.25.
	EXPECT_EQ(0.0f, keys[0].T);
	EXPECT_EQ(0.25f, keys[1].T);
	EXPECT_EQ(from.getTranslation().z, keys[0].value.position.z);
	EXPECT_EQ(3.0f, keys[1].value.position.z);
	EXPECT_EQ(0.0f, keys[1].value.position.y);
	// The ball itself arrived on the target.
	EXPECT_NEAR(3.0f, rig.position().z, 1e-5f);

	// Without the effect the transport still happens.
	PlayerRig plain;
	ASSERT_TRUE(plain.player);
	plain.steps(5);
	plain.player->setTransportTarget(plain.blocks[2]);
	plain.step();
	EXPECT_TRUE(spawned(plain).empty());
	EXPECT_NEAR(2.0f, plain.position().z, 1e-5f);
}

TEST(EffectSpawnTest, TheBallsSpawnEffectEmitsOnlyWhileEnabled)
{
	Ref<spray::EffectEntity> effect = new spray::EffectEntity(Transform::identity(), nullptr, resource::ResourceRef<spray::Effect>(new spray::Effect()));
	EXPECT_TRUE(effect->isEnable());
	Ref<PlayerEntity> ball = new PlayerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, nullptr, nullptr, nullptr, effect, nullptr, nullptr,
		Transform::identity(), 0.25f);
	// The effect was enabled on its own a moment ago, so it is the ball's constructor that
	// switches it off.
	EXPECT_FALSE(effect->isEnable());
	EXPECT_FALSE(ball->isSpawnEffectEnabled());
	ball->setSpawnEffectEnabled(true);
	EXPECT_TRUE(effect->isEnable());
	ball->setSpawnEffectEnabled(false);
	EXPECT_FALSE(effect->isEnable());
	// This ball belongs to no rig, so the test destroys it itself.
	ball->destroy();
}

}
