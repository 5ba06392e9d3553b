/*
 * These tests cover the player ball from its plain movement state up to a restart through the game
 * context. A live run records one MovementState per step into a MovementStateStorage, and a replay
 * controller reads the same storage back to drive a ghost. Balls are made from descriptions
 * between the builder's begin and end calls and are destroyed by the test that made them. The
 * helpers supply small factories, stored effects and a renderer that notes what it was given, so
 * that building and drawing can be checked without real meshes.
 */
#include <cstring>
#include "Common/RoundTrip.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Physics/DynamicBody.h"
#include "Resource/ResourceManager.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameTypes.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MoveControllerReplay.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/MovementStateStorage.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Spray/Effect.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityData.h"
#include "Spray/EffectEntityFactory.h"
#include "Spray/EffectFactory.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntity.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

using Key = input::DefaultControlType;

//! Describes a blend mesh entity without a mesh: the stand-in for the ball's death visual.
class DeathMeshData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"game.test.DeathMeshData", 0, DeathMeshData, world::SpatialEntityData)

namespace
{

//! Makes trails and death visuals from their descriptions, as the game's entity factory does.
class DecorationFactory : public world::IEntityFactory
{
public:
	explicit DecorationFactory(resource::IResourceManager* resourceManager) : m_resourceManager(resourceManager) {}

	// Each type listed here has its own branch in createEntity; a further type needs an entry in
	// both places, or createEntity returns null for it.
	TypeSet getEntityTypes() const override { return TypeSet{ &TrailEntityData::getClassTypeInfo(), &DeathMeshData::getClassTypeInfo() }; }

	Ref<world::Entity> createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const override
	{
		if (const TrailEntityData* trail = checkedCast<TrailEntityData>(&entityData))
			return trail->createEntity(m_resourceManager);
		// The entity gets an empty mesh reference, which is enough here because the tests look at
		// whether it is drawn, not at its geometry.
		if (checkedCast<DeathMeshData>(&entityData))
			return new mesh::BlendMeshEntity(Transform::identity(), resource::ResourceRef<mesh::BlendMesh>());
		return nullptr;
	}

private:
	Ref<resource::IResourceManager> m_resourceManager;
};

//! Notes every entity it is asked to draw.
class NotingRenderer : public world::IEntityRenderer
{
public:
	// Naming the base Entity type is what lets this one renderer stand for the ball's meshes and
	// effects alike.
	TypeSet getEntityTypes() const override { return TypeSet{ &world::Entity::getClassTypeInfo() }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { drawn.push_back(entity); }
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	// Plain pointers in the order of the render calls. They do not keep the entities alive, so the
	// list is only good while the ball exists.
	std::vector<world::Entity*> drawn;
};

//! Lets the rig's builder make effect entities of effects stored in its database.
void addEffectFactories(PlayerRig& rig)
{
	// Both factories are needed: one lets the resource manager load a stored Effect, the other
	// turns an EffectEntityData into an entity that uses it.
	rig.database.resourceManager->addFactory(new spray::EffectFactory(rig.database.database));
	rig.builder->addFactory(new spray::EffectEntityFactory(rig.database.resourceManager));
}

//! An effect description of an effect stored under the name in the rig's database.
Ref<spray::EffectEntityData> effectData(PlayerRig& rig, const std::wstring& name)
{
	Ref<spray::Effect> effect = new spray::Effect();
	effect->setDuration(1.0f);
	Ref<spray::EffectEntityData> data = new spray::EffectEntityData();
	// The name becomes part of the path, so "Move" is stored as "Effects/Move"; two effects in one
	// rig need different names.
	data->setEffect(rig.database.store(L"Effects/" + name, effect));
	return data;
}

// size is the full edge length, so a ball made from it has half of it as radius. composite chooses
// between a composite mesh, which has a part named "Body", and a plain one.
Ref<BoxMeshEntityData> boxData(float size, bool composite = true)
{
	Ref<BoxMeshEntityData> data = new BoxMeshEntityData();
	data->size = size;
	data->composite = composite;
	return data;
}

// Vectors and quaternions are compared by their bytes, so 0 and -0 count as different, which an
// ordinary comparison would let pass. A field added to MovementState has to be added here as well,
// or the replay test will not notice when it differs.
bool sameBits(const MovementState& a, const MovementState& b)
{
	return std::memcmp(&a.m_bodyRotation, &b.m_bodyRotation, sizeof(Quaternion)) == 0 && std::memcmp(&a.m_heading, &b.m_heading, sizeof(Quaternion)) == 0 &&
		std::memcmp(&a.m_position, &b.m_position, sizeof(Vector4)) == 0 && std::memcmp(&a.m_contactPosition, &b.m_contactPosition, sizeof(Vector4)) == 0 &&
		std::memcmp(&a.m_groundPosition, &b.m_groundPosition, sizeof(Vector4)) == 0 && a.m_radius == b.m_radius && a.m_onGround == b.m_onGround &&
		a.m_blocked == b.m_blocked && a.m_blockBelow == b.m_blockBelow && a.m_autoMove == b.m_autoMove && a.m_autoJump == b.m_autoJump &&
		a.m_allowTurn == b.m_allowTurn && a.m_allowJump == b.m_allowJump && a.m_allowMove == b.m_allowMove && a.m_transported == b.m_transported;
}

}

TEST(MovementStateTest, AResetClearsTheFlagsAndAllowsEverything)
{
	MovementState state;
	EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 1.0f), state.m_position);
	EXPECT_EQ(Quaternion::identity(), state.m_heading);
	EXPECT_EQ(0.0f, state.m_radius);
	EXPECT_TRUE(state.m_allowMove && state.m_allowJump && state.m_allowTurn);

	// Each value is set to the opposite of its default, so the reset has something to undo.
	state.setAutoMove(true);
	state.setAutoJump(true);
	state.setAllowMove(false);
	state.setTransported(true);
	state.m_onGround = true;
	const Quaternion turned = Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 1.0f);
	// The transform's rotation goes to the heading alone, while the body rotation returns to
	// identity. The translation comes in with w = 0 and is kept as a point with w = 1.
	state.reset(Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), turned), 0.25f);
	EXPECT_FALSE(state.m_autoMove || state.m_autoJump || state.m_transported || state.m_onGround);
	EXPECT_TRUE(state.m_allowMove);
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 1.0f), state.m_position);
	EXPECT_EQ(turned, state.m_heading);
	EXPECT_EQ(Quaternion::identity(), state.m_bodyRotation);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 1.0f), state.m_groundPosition);
	EXPECT_EQ(0.25f, state.m_radius);
}

TEST(MovementStateTest, ScriptsSetTheSwitches)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerMovementStateClass(scriptManager);
	Ref<script::IScriptContext> scriptContext = scriptManager->createContext();
	// The script reads the transported flag between setting and clearing it. A true result
	// therefore shows that the getter saw the setter's write, while the C++ side finds the flag
	// false again afterwards.
	ASSERT_TRUE(scriptContext->executeScript(LR"(
function change(state)
	state:setAutoMove(true)
	state:setAutoJump(true)
	state:setAllowJump(false)
	state:setAllowMove(false)
	state:setAllowTurn(false)
	state:setTransported(true)
	local was = state:getTransported()
	state:setTransported(false)
	return was
end
)", false, nullptr));
	Ref<MovementState> state = new MovementState();
	// The script receives the state object itself, so its changes can be read from the same object
	// after the call.
	const script::Any argv[] = { script::Any(static_cast<Object*>(state.ptr())) };
	EXPECT_TRUE(scriptContext->executeFunction(L"change", 1, argv).getBoolean());
	EXPECT_TRUE(state->m_autoMove && state->m_autoJump);
	EXPECT_FALSE(state->m_allowJump || state->m_allowMove || state->m_allowTurn || state->getTransported());
}

TEST(MovementStateStorageTest, RecordsUpToCapacityAndPlaysBackAroundTheEnd)
{
	Ref<MovementStateStorage> storage = new MovementStateStorage();
	EXPECT_EQ(0, storage->getCursor());
	// The first, a middle and the last slot: a new storage already holds default states
	// throughout, before anything is recorded.
	for (int32_t i : { 0, 2999, 5999 })
	{
		EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 1.0f), storage->getState(i).m_position);
		EXPECT_EQ(Quaternion::identity(), storage->getState(i).m_heading);
	}

	MovementState state;
	// Each state carries its own index in x, so the value read from a slot tells which record call
	// filled it.
	for (int32_t i = 0; i < MovementStateStorage::Capacity + 1; ++i)
	{
		state.m_position = Vector4(float(i), 0.0f, 0.0f, 1.0f);
		storage->record(state);
	}
	// The 6001st state is not kept and the cursor stays at the end.
	EXPECT_EQ(MovementStateStorage::Capacity, storage->getCursor());
	EXPECT_EQ(5999.0f, storage->getState(5999).m_position.x);

	storage->rewind();
	MovementState played;
	storage->playNext(played);
	EXPECT_EQ(0.0f, played.m_position.x);
	EXPECT_EQ(1, storage->getCursor());
	// One state has been played already, so the loop starts at 1 and ends with the last slot.
	// Playing that slot takes the cursor back to 0, whereas recording stops at the end.
	for (int32_t i = 1; i < MovementStateStorage::Capacity; ++i)
		storage->playNext(played);
	EXPECT_EQ(5999.0f, played.m_position.x);
	EXPECT_EQ(0, storage->getCursor());
}

TEST(ReplayTest, AReplayReproducesARecordedRunBitwise)
{
	PlayerRig rig;
	std::vector<MovementState> live;
	// Keys are set anew for each step and the state is copied right after it, so live[i] is the
	// outcome of step i.
	const auto run = [&](int32_t count, std::vector<Key> held) {
		for (int32_t i = 0; i < count; ++i)
		{
			rig.releaseAll();
			for (Key key : held)
				rig.key(key, true);
			rig.step();
			live.push_back(rig.controller()->getMovementState());
		}
	};
	run(5, {});
	run(50, { Key::KeyUP });
	run(20, {});
	// Single-step presses between long holds and idle stretches give the recording sudden changes
	// as well as steady motion. The whole run is 5 + 50 + 20 + 1 + 70 + 1 + 60 = 207 steps.
	run(1, { Key::KeySPACE, Key::KeyUP });
	run(70, {});
	run(1, { Key::KeyDOWN });
	run(60, {});

	MovementStateStorage* recording = rig.context->getMovementRecording();
	ASSERT_TRUE(recording);
	// One record per step is what allows the loop below to pair live[i] with the i-th state played
	// back.
	ASSERT_EQ(int32_t(live.size()), recording->getCursor());

	// A ghost made like the ball and given the recording, rewound.
	Ref<BoxMeshEntityData> character = boxData(0.5f);
	Ref<PlayerEntityData> ghostData = new PlayerEntityData();
	ghostData->m_characterEntityData = character;
	rig.builder->begin(nullptr);
	Ref<PlayerEntity> ghost = checkedCast<PlayerEntity>(ghostData->createEntity(rig.builder, rig.database.resourceManager, rig.physicsManager));
	rig.builder->end();
	ASSERT_TRUE(ghost);
	// The replay shares the storage the live controller wrote to, so the rig must not be stepped
	// again while the ghost plays. The fresh InputState holds no keys; the motion comes from the
	// recording.
	Ref<MoveControllerReplay> replay = new MoveControllerReplay(new InputState(), recording);
	Transform spawn;
	rig.player->getSpawnTransform(spawn);
	// The reset also rewinds the recording. Without that, playback would begin at cursor 207,
	// behind the recorded run.
	replay->reset(spawn, rig.player->getRadius());
	EXPECT_EQ(0, recording->getCursor());
	ghost->setController(replay);

	mesh::MeshEntity* look = ghost->getCharacter();
	for (size_t i = 0; i < live.size(); ++i)
	{
		// The replay has to advance before updateTransport runs, so that the look read below
		// belongs to the recorded state of this same step.
		replay->step(PlayerRig::DeltaTime, ghost->getBody(), rig.context);
		ghost->updateTransport(rig.context, PlayerRig::DeltaTime);
		const MovementState& replayed = replay->getMovementState();
		// The first difference ends the test, and its message names the step where the two runs
		// part.
		ASSERT_TRUE(sameBits(live[i], replayed)) << "step " << i;
		// The ghost's look follows the replayed state, not its undriven body.
		Transform shown;
		look->getTransform(shown);
		EXPECT_EQ(Transform(replayed.m_position, replayed.m_bodyRotation), shown) << "step " << i;
	}
	ghost->destroy();
}

TEST(ReplayTest, WithoutARecordingTheReplayDoesNothing)
{
	// With neither input nor recording, reset still places the state, and move has to leave it
	// there and cope with a null body and context.
	Ref<MoveControllerReplay> replay = new MoveControllerReplay(nullptr, nullptr);
	replay->reset(Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity()), 0.5f);
	replay->move(PlayerRig::DeltaTime, nullptr, nullptr);
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 1.0f), replay->getMovementState().m_position);
}

TEST(PlayerEntityTest, AScriptThatSetsAutoMoveRollsTheBall)
{
	RigDesc desc;
	desc.playerScript = L"function eventSpawn(self, context) self:getMovementState():setAutoMove(true) end";
	PlayerRig rig(desc);
	// The event is fired by hand, and no key is pressed in this test, so the switch set by the
	// script is what makes the ball roll.
	rig.player->eventSpawn(rig.context);
	rig.steps(60);
	EXPECT_EQ(1, rig.logicState());
	EXPECT_GT(rig.position().z, 1.0f);
	EXPECT_TRUE(rig.player->isRolling());
	EXPECT_TRUE(rig.player->isRollSoundStartRequested());
}

TEST(PlayerEntityTest, TheDescriptionSizesTheBallAndRefusesWhatCannotMakeOne)
{
	registerGameTypes();
	PlayerRig rig;
	rig.builder->addFactory(new DecorationFactory(rig.database.resourceManager));

	struct Case
	{
		const char* name;
		Ref<world::SpatialEntityData> character;
		bool physics;
		bool made;
		float radius;
	};
	Ref<DeathMeshData> notAMeshOfItsOwn = new DeathMeshData();
	// No factory in the rig makes an entity from the plain base description, so the character
	// visual comes out null.
	Ref<world::SpatialEntityData> noFactory = new world::SpatialEntityData();
	// The expected radius is half the box size: 1.0 gives 0.5 and 0.6 gives 0.3. In the rows that
	// make no ball the radius is not looked at.
	const Case cases[] = {
		{ "a unit cube", boxData(1.0f), true, true, 0.5f },
		{ "a plain mesh", boxData(0.6f, false), true, true, 0.3f },
		{ "no physics manager", boxData(1.0f), false, false, 0.0f },
		{ "no visual", nullptr, true, false, 0.0f },
		{ "a visual nothing makes", noFactory, true, false, 0.0f },
	};
	for (const Case& c : cases)
	{
		Ref<PlayerEntityData> data = new PlayerEntityData();
		data->m_characterEntityData = c.character;
		rig.builder->begin(nullptr);
		Ref<PlayerEntity> ball = checkedCast<PlayerEntity>(data->createEntity(rig.builder, rig.database.resourceManager, c.physics ? rig.physicsManager.ptr() : nullptr));
		rig.builder->end();
		EXPECT_EQ(c.made, ball != nullptr) << c.name;
		if (!ball)
			continue;
		EXPECT_FLOAT_EQ(c.radius, ball->getRadius()) << c.name;
		ASSERT_TRUE(ball->getBody()) << c.name;
		// The body points back to its ball, which is how code that holds only a body can reach the
		// entity.
		EXPECT_EQ(ball.ptr(), ball->getBody()->getUserObject()) << c.name;
		ball->destroy();
	}

	addEffectFactories(rig);
	// Decorations of another kind are left out, effects that are no effect entities too; the ball is made without them.
	Ref<PlayerEntityData> data = new PlayerEntityData();
	data->m_characterEntityData = boxData(0.5f);
	data->m_moveEffectEntityData = boxData(0.2f, false);
	data->m_spawnEffectEntityData = boxData(0.2f, false);
	data->m_moveTrailEntityData = boxData(0.1f, false);
	data->m_deathEntityData = boxData(0.1f, false);
	// The first pass uses box meshes for the decorations, the second swaps in the right kinds on
	// the same description. proper is therefore also the expected answer for each decoration,
	// while the ball itself is made both times.
	for (bool proper : { false, true })
	{
		if (proper)
		{
			data->m_moveEffectEntityData = effectData(rig, L"Move");
			data->m_spawnEffectEntityData = effectData(rig, L"Spawn");
			data->m_moveTrailEntityData = new TrailEntityData();
			data->m_deathEntityData = notAMeshOfItsOwn;
		}
		rig.builder->begin(nullptr);
		Ref<PlayerEntity> ball = checkedCast<PlayerEntity>(data->createEntity(rig.builder, rig.database.resourceManager, rig.physicsManager));
		rig.builder->end();
		ASSERT_TRUE(ball);
		EXPECT_EQ(proper, checkedCast<spray::EffectEntity>(ball->getMoveEffect()) != nullptr);
		EXPECT_EQ(proper, checkedCast<spray::EffectEntity>(ball->getSpawnEffect()) != nullptr);
		EXPECT_EQ(proper, ball->getMoveTrail() != nullptr);
		EXPECT_EQ(proper, ball->getDeathEntity() != nullptr);
		ball->destroy();
	}
}

TEST(PlayerEntityTest, OlderDescriptionsLackTheSpawnEffectAndTheDeathVisual)
{
	registerGameTypes();
	Ref<PlayerEntityData> data = new PlayerEntityData();
	data->setName(L"Ball");
	data->m_characterEntityData = boxData(0.5f);
	data->m_spawnEffectEntityData = boxData(0.1f, false);
	data->m_deathEntityData = boxData(0.2f, false);
	data->m_moveTrailEntityData = new TrailEntityData();
	data->m_script = Guid(L"{11111111-2222-3333-4444-555555555555}");
	Ref<GameEntityResources> resources = new GameEntityResources();
	resources->m_sounds[L"Ball_Roll"] = resource::ResourceRef<sound::Sound>(Guid(L"{21111111-2222-3333-4444-555555555555}"));
	data->setResources(resources);

	// Both storage forms are tried, since each has to bring back the optional parts, the script's
	// id and the nested resources.
	for (bool xml : { false, true })
	{
		Ref<PlayerEntityData> read = korvane::test::roundTrip<PlayerEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(L"Ball", read->getName());
		EXPECT_TRUE(read->m_spawnEffectEntityData && read->m_deathEntityData && read->m_moveTrailEntityData && read->m_characterEntityData);
		EXPECT_EQ(data->m_script.getGuid(), read->m_script.getGuid());
		ASSERT_TRUE(read->getResources());
		EXPECT_EQ(1u, read->getResources()->m_sounds.size());
	}

	// The same text as written by version 2 and 3: their stored members only.
	const std::string text = korvane::test::writeXml(data);
	// The replacements below search for this version number. If it moved on without this check,
	// they would change nothing and the old versions would not be tested.
	ASSERT_NE(std::string::npos, text.find("type=\"game.PlayerEntityData\" version=\"4\""));
	// The element and the version number have to change together, because the number tells the
	// reader which members to expect. Version 2 is cut from the version 3 text, so it lacks both
	// members.
	const std::string version3 = replaceAll(withoutElement(text, "spawnEffectEntityData"), "PlayerEntityData\" version=\"4\"", "PlayerEntityData\" version=\"3\"");
	const std::string version2 = replaceAll(withoutElement(version3, "deathEntityData"), "PlayerEntityData\" version=\"3\"", "PlayerEntityData\" version=\"2\"");

	Ref<PlayerEntityData> read3 = korvane::test::readXml<PlayerEntityData>(version3);
	ASSERT_TRUE(read3);
	EXPECT_FALSE(read3->m_spawnEffectEntityData);
	EXPECT_TRUE(read3->m_deathEntityData);
	Ref<PlayerEntityData> read2 = korvane::test::readXml<PlayerEntityData>(version2);
	ASSERT_TRUE(read2);
	EXPECT_FALSE(read2->m_spawnEffectEntityData);
	EXPECT_FALSE(read2->m_deathEntityData);
	EXPECT_TRUE(read2->m_moveTrailEntityData && read2->m_characterEntityData);
	EXPECT_EQ(data->m_script.getGuid(), read2->m_script.getGuid());
}

TEST(PlayerEntityTest, ABallWithoutBodyOrVisualAnswersNeutrally)
{
	Ref<PlayerEntity> ball = new PlayerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
		Transform(Vector4(0.0f, 1.0f, 0.0f, 0.0f), Quaternion::identity()), 0.25f);
	EXPECT_TRUE(ball->getBoundingBox().empty());
	EXPECT_EQ(nullptr, ball->getMovementState());

	// Without a body the controller neither analyses nor moves, and the ball keeps the state's place.
	Ref<MoveControllerPhysics> controller = new MoveControllerPhysics(new InputState(), new MovementStateStorage());
	// The ball was built at y = 1 and the controller is reset to y = 2, so the 2 found below shows
	// that the ball's place comes from the controller's state.
	controller->reset(Transform(Vector4(0.0f, 2.0f, 0.0f, 0.0f), Quaternion::identity()), 0.25f);
	ball->setController(controller);
	controller->step(PlayerRig::DeltaTime, nullptr, nullptr);
	ball->fireJumpEvents(nullptr);
	ball->updateTransport(nullptr, PlayerRig::DeltaTime);
	Transform transform;
	ASSERT_TRUE(ball->getTransform(transform));
	EXPECT_EQ(Vector4(0.0f, 2.0f, 0.0f, 0.0f), transform.getTranslation());
	// A step without a body adds no state to the recording either.
	EXPECT_EQ(0, controller->getStorage()->getCursor());
	// The remaining calls have no body, visual or context to work with and only need to return
	// without touching one.
	ball->reset();
	world::EntityUpdate update(PlayerRig::DeltaTime);
	ball->update(&update);
	EXPECT_EQ(nullptr, controller->findGroundBlock(nullptr, nullptr, 0.25f));
	ball->destroy();
}

TEST(PlayerEntityTest, ATransportPlacesTheBallOnTheTargetAtRestWithItsDown)
{
	PlayerRig rig;
	rig.steps(3);
	// A target turned a quarter about Z: its up is -X.
	const Quaternion turned = Quaternion::fromAxisAngle(Vector4(0.0f, 0.0f, 1.0f, 0.0f), 3.14159265f / 2.0f);
	Ref<world::NullEntity> target = new world::NullEntity(Transform(Vector4(5.0f, 2.0f, 3.0f, 0.0f), turned));
	// Setting the target moves nothing yet; the step that follows carries out the transport.
	rig.player->setTransportTarget(target);
	rig.step();

	const MovementState& state = rig.controller()->getMovementState();
	EXPECT_TRUE(state.getTransported());
	// The ball rests 0.25 + 0.125 = 0.375 along the target's up. The quarter turn makes (0, 0.375,
	// 0) into (-0.375, 0, 0), so the ball should be at (4.625, 2, 3).
	const Vector4 expected = Vector4(5.0f, 2.0f, 3.0f, 0.0f) + turned.rotate(Vector4(0.0f, 0.25f + 0.125f, 0.0f, 0.0f));
	EXPECT_NEAR(expected.x, rig.position().x, 1e-5f);
	EXPECT_NEAR(expected.y, rig.position().y, 1e-5f);
	EXPECT_NEAR(expected.z, rig.position().z, 1e-5f);
	EXPECT_EQ(Vector4::zero(), rig.player->getBody()->getLinearVelocity());
	EXPECT_EQ(Vector4::zero(), rig.player->getBody()->getAngularVelocity());
	// Gravity keeps its strength of 10 and points against the target's up, here along +X. The
	// context and the physics manager each hold a value, and the two must agree.
	const Vector4 gravity = rig.context->getGravity();
	EXPECT_NEAR(10.0f, gravity.x, 1e-5f);
	EXPECT_NEAR(0.0f, gravity.y, 1e-5f);
	EXPECT_NEAR(10.0f, rig.physicsManager->getGravity().x, 1e-5f);
}

TEST(PlayerEntityTest, TheBallDrawsOneMainVisualAndTheDeathVisualForHalfASecond)
{
	PlayerRig rig;
	rig.builder->addFactory(new DecorationFactory(rig.database.resourceManager));
	addEffectFactories(rig);
	Ref<PlayerEntityData> data = new PlayerEntityData();
	data->m_characterEntityData = boxData(0.5f);
	data->m_moveEffectEntityData = effectData(rig, L"Move");
	data->m_spawnEffectEntityData = effectData(rig, L"Spawn");
	data->m_deathEntityData = new DeathMeshData();
	rig.builder->begin(nullptr);
	Ref<PlayerEntity> ball = checkedCast<PlayerEntity>(data->createEntity(rig.builder, rig.database.resourceManager, rig.physicsManager));
	rig.builder->end();
	ASSERT_TRUE(ball);

	// The renderer registry maps the types known when it is filled.
	mesh::BlendMeshEntity::getClassTypeInfo();
	Ref<NotingRenderer> renderer = new NotingRenderer();
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(renderer);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);
	// The list is emptied first and returned as a copy, so each result holds one render call's
	// entities in drawing order.
	const auto draw = [&] {
		renderer->drawn.clear();
		ball->render(worldContext, nullptr);
		return renderer->drawn;
	};

	using Drawn = std::vector<world::Entity*>;
	EXPECT_EQ((Drawn{ ball->getCharacter(), ball->getMoveEffect() }), draw());
	// The spawn effect takes the character's place as the main visual, and the move effect is
	// drawn beside it in both cases.
	ball->setSpawnEffectEnabled(true);
	EXPECT_EQ((Drawn{ ball->getSpawnEffect(), ball->getMoveEffect() }), draw());
	ball->setSpawnEffectEnabled(false);

	ball->setDeathEntity();
	world::EntityUpdate update(0.1f);
	// Five updates of 0.1 bring the death time to about 0.5, which still shows the death visual;
	// the sixth takes it to about 0.6, past DeathDuration.
	for (int32_t i = 0; i < 5; ++i)
	{
		ball->update(&update);
		EXPECT_EQ((Drawn{ ball->getDeathEntity(), ball->getMoveEffect() }), draw()) << i;
	}
	ball->update(&update);
	EXPECT_GT(ball->getDeathTime(), PlayerEntity::DeathDuration);
	EXPECT_EQ((Drawn{ ball->getMoveEffect() }), draw());
	// Nothing clears dying: a reset leaves the ball without its main visual.
	ball->reset();
	EXPECT_EQ((Drawn{ ball->getMoveEffect() }), draw());

	// This switch silences the move effect too, which was still drawn after the death visual had
	// ended.
	ball->setAllowedToRender(false);
	EXPECT_TRUE(draw().empty());

	// The ball's part "Body" draws with the ball's appearance, until the ball is gone.
	mesh::CompositeMeshEntity* character = checkedCast<mesh::CompositeMeshEntity>(ball->getCharacter());
	ASSERT_TRUE(character);
	// The reference keeps the part alive after the ball is destroyed, so its callback can still be
	// read. A callback left in place would then point to a ball that is gone.
	Ref<mesh::MeshEntity> body = character->getEntity(L"Body");
	EXPECT_NE(nullptr, body->getParameterCallback());
	ball->destroy();
	EXPECT_EQ(nullptr, body->getParameterCallback());
}

}

namespace game::test
{

TEST(GameContextTest, CreatePlayerGivesAFreshRecordingAndFollowsTheSpawnsDown)
{
	PlayerRig rig;
	rig.steps(10);
	// Holding the first recording keeps its address in use, so the comparison below cannot mistake
	// a new storage at the same place for the old one.
	Ref<MovementStateStorage> first = rig.context->getMovementRecording();
	EXPECT_EQ(10, first->getCursor());

	// Upside down: the ball starts below the spawn point and gravity points up.
	const Quaternion upsideDown = Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.14159265f);
	// The spawn transform has to be set before createPlayer, which places the ball by it. Half a
	// turn about X points up along -Y, so the start height is 5 - 0.375 = 4.625.
	rig.player->setSpawnTransform(Transform(Vector4(0.0f, 5.0f, 0.0f, 0.0f), upsideDown));
	rig.context->createPlayer();
	EXPECT_NE(first.ptr(), rig.context->getMovementRecording());
	EXPECT_EQ(0, rig.context->getMovementRecording()->getCursor());
	// The new controller must write into the very storage the context hands out, or a later replay
	// would read an empty recording.
	EXPECT_EQ(rig.context->getMovementRecording(), rig.controller()->getStorage());
	EXPECT_NEAR(10.0f, rig.context->getGravity().y, 1e-5f);
	EXPECT_NEAR(10.0f, rig.physicsManager->getGravity().y, 1e-5f);
	Transform placed;
	rig.player->getTransform(placed);
	// The entity's transform and the controller's state are set to the same place, so the first
	// step does not start from two different positions.
	EXPECT_NEAR(5.0f - 0.375f, placed.getTranslation().y, 1e-5f);
	EXPECT_NEAR(5.0f - 0.375f, rig.controller()->getMovementState().m_position.y, 1e-5f);
	EXPECT_EQ(upsideDown, rig.controller()->getMovementState().m_heading);
}

}
