/*
 * Builds a small playable world for tests, with scripts, Bullet physics, scripted input devices, a
 * game context, blocks and a ball, and advances it at a fixed time step. The constructor wires the
 * managers first and then either hands over to the test's level builder or lays out a row of
 * blocks with the player on it. A step runs physics, input, entity updates, waiting events and
 * ticks, and ends with the player's own step. Tests steer it by writing control values into the
 * devices, which the input system reads in the next step. The entity list is the shared state that
 * the updates, touches, triggers and teardown walk.
 */
#include "PlayerTestSupport.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/DynamicBody.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MoveLogic.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Shared/SharedTestSupport.h"
#include "World/Entity/EntityUpdate.h"

namespace game::test
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.test.BoxMeshEntity", BoxMeshEntity, mesh::MeshEntity)

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"game.test.BoxMeshEntityData", 0, BoxMeshEntityData, world::SpatialEntityData)

bool BoxMeshEntityData::serialize(ISerializer& s)
{
	// The base fields come first, and the chain stops at the first member that fails.
	return world::SpatialEntityData::serialize(s) && s >> Member<float>(L"size", size) && s >> Member<bool>(L"composite", composite);
}

// The read is counted even for a control that was never set; such a control gives 0 and no entry
// is added to the map.
float ScriptedDevice::getControlValue(int32_t control)
{
	++reads;
	auto it = values.find(control);
	return it != values.end() ? it->second : 0.0f;
}

// Control numbers are the control types themselves, so a value stored with set() is found under
// the number handed out here. For a type the category lacks, `control` is left untouched. Type 20,
// for example, is refused by a mouse but accepted by a joystick.
bool ScriptedDevice::getDefaultControl(input::DefaultControlType controlType, int32_t& control) const
{
	const int32_t type = int32_t(controlType);
	bool known = false;
	switch (m_category)
	{
	case input::CategoryKeyboard:
		known = true;
		break;
	case input::CategoryMouse:
		known = type == 17 || type == 18 || type == 19 || type == 21 || type == 22;
		break;
	default:
		known = type >= 1 && type <= 20;
		break;
	}
	if (known)
		control = type;
	return known;
}

// Returns null for data of another type. The box is centred on the entity's origin: size 0.5 gives
// corners at -0.25 and 0.25 on each axis.
Ref<world::Entity> BoxMeshFactory::createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const
{
	const BoxMeshEntityData* data = checkedCast<BoxMeshEntityData>(&entityData);
	if (!data)
		return nullptr;
	const float half = data->size * 0.5f;
	Ref<BoxMeshEntity> box = new BoxMeshEntity(data->getTransform(), Aabb(Vector4(-half, -half, -half, 1.0f), Vector4(half, half, half, 1.0f)));
	if (!data->composite)
		return box;
	Ref<mesh::CompositeMeshEntity> composite = new mesh::CompositeMeshEntity(data->getTransform());
	composite->setEntity(L"Body", box);
	return composite;
}

PlayerRig::PlayerRig(const RigDesc& desc)
{
	// The script classes are registered before the context factory joins the resource manager, so
	// that contexts made through it find them.
	scriptManager = new script::ScriptManagerLua();
	registerGameEntityClass(scriptManager);
	registerMovementStateClass(scriptManager);
	registerPlayerEntityClass(scriptManager);
	if (desc.registerClasses)
		desc.registerClasses(scriptManager);
	database.resourceManager->addFactory(new script::ScriptContextFactory(database.database, scriptManager));

	physicsManager = new physics::PhysicsManagerBullet();
	EXPECT_TRUE(physicsManager->create(DeltaTime));

	inputSystem = new input::InputSystem();
	driver = new ScriptedDriver();
	keyboard = new ScriptedDevice(input::CategoryKeyboard);
	pad = new ScriptedDevice(input::CategoryJoystick, true);
	mouse = new ScriptedDevice(input::CategoryMouse);
	driver->devices.push_back(keyboard);
	driver->devices.push_back(pad);
	driver->devices.push_back(mouse);
	inputSystem->addDriver(driver);

	// The 0.125 equals the y extent of the block shape below. With the default ball size of 0.5
	// the start height is 0.25 + 0.125 = 0.375.
	const float radius = desc.ballSize * 0.5f;
	description = makeDescription({ 1 });
	description->getGameInfo()->m_ballStartHeight = radius + 0.125f;
	Ref<SaveGameData> saveGame = description->createSaveGame();
	gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);
	environment = new palisar::Environment(new Settings(), nullptr, nullptr, new TestInputServer(inputSystem, nullptr), nullptr,
		new TestPhysicsServer(physicsManager), nullptr, new TestResourceServer(database.resourceManager), nullptr, nullptr);
	rootGroup = new world::GroupEntity();
	context = new GameContext(environment, gameEnvironment, nullptr, nullptr, rootGroup, nullptr, Guid(), {});

	builder = new world::EntityBuilder();
	builder->addFactory(new BoxMeshFactory());
	entityFactory = new EntityFactory(database.resourceManager, nullptr, nullptr, nullptr, physicsManager, gameEnvironment);
	builder->addFactory(entityFactory);
	// Both entity factories are in the builder by now, so the callback can create entities. It may
	// leave the player unset; the context then gets none and the steps skip the player part.
	if (desc.buildLevel)
	{
		desc.buildLevel(*this);
		if (!player)
			return;
		context->setPlayer(player);
		context->createPlayer();
		return;
	}

	// The script is stored once and its id is shared by the blocks; without a text the id stays
	// null.
	const Guid blockScript = desc.blockScript.empty() ? Guid() : storeScript(desc.blockScript);
	Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
	shape->setExtent(Vector4(0.5f, 0.125f, 0.5f, 0.0f));
	Ref<physics::StaticBodyDesc> blockDesc = new physics::StaticBodyDesc();
	blockDesc->setFriction(0.95f);
	blockDesc->setShape(shape);
	std::vector<Transform> placements;
	// A gap still uses up its index. With three blocks, heights {0, 0.5} and gap 1, the blocks
	// stand at z 0 and z 2, both at height 0, and blocks[1] is the one at z 2.
	for (int32_t i = 0; i < desc.blocks; ++i)
	{
		if (desc.gaps.count(i))
			continue;
		const float height = size_t(i) < desc.heights.size() ? desc.heights[size_t(i)] : 0.0f;
		placements.push_back(Transform(Vector4(0.0f, height, float(i), 0.0f), Quaternion::identity()));
	}
	placements.insert(placements.end(), desc.extraBlocks.begin(), desc.extraBlocks.end());
	for (const Transform& placement : placements)
	{
		Ref<physics::Body> body = physicsManager->createBody(blockDesc);
		EXPECT_TRUE(body);
		body->setEnable(true);
		resource::ResourceRef<script::IScriptContext> script(blockScript);
		database.resourceManager->bind(script);
		Ref<VoxaEntity> block = new VoxaEntity(script, nullptr, body, nullptr, nullptr, false, 1.0f, VoxaEntity::VeNormal);
		block->setTransform(placement);
		blocks.push_back(block);
		entities.push_back(block);
	}

	Ref<BoxMeshEntityData> character = new BoxMeshEntityData();
	character->size = desc.ballSize;
	Ref<PlayerEntityData> playerData = new PlayerEntityData();
	playerData->m_characterEntityData = character;
	if (!desc.playerScript.empty())
		playerData->m_script = storeScript(desc.playerScript);
	playerData->setResources(desc.playerResources);
	// The player is placed by heights[0] even when block 0 is listed as a gap.
	const float startHeight = desc.heights.empty() ? 0.0f : desc.heights[0];
	playerData->setTransform(Transform(Vector4(0.0f, startHeight, 0.0f, 0.0f), Quaternion::identity()));
	builder->begin(nullptr);
	player = checkedCast<PlayerEntity>(playerData->createEntity(builder, database.resourceManager, physicsManager));
	builder->end();
	EXPECT_TRUE(player);
	if (!player)
		return;
	// The player goes in last, so loops over the entities reach the blocks before it.
	entities.push_back(player);
	context->setPlayer(player);
	context->createPlayer();
}

// Entities go before the context and the group, and the physics manager goes last because the
// blocks' bodies were created by it.
PlayerRig::~PlayerRig()
{
	if (level)
		level->destroy();
	level = nullptr;
	for (GameEntity* entity : entities)
		entity->destroy();
	entities.clear();
	blocks.clear();
	player = nullptr;
	if (context)
		context->destroy();
	context = nullptr;
	// As the scene does at the level's end: effects still running hold the group they live in.
	if (rootGroup)
		rootGroup->destroy();
	rootGroup = nullptr;
	physicsManager->destroy();
}

void PlayerRig::step()
{
	physicsManager->update();
	stepAfterPhysics();
}

void PlayerRig::stepAfterPhysics()
{
	inputSystem->update();

	world::EntityUpdate update(DeltaTime);
	// The local reference keeps the level alive through its update, even if the rig's `level` is
	// cleared meanwhile; the tick further down looks at the member again.
	if (Ref<LevelEntity> running = level)
	{
		// The level updates what it owns; the others (triggers) are updated by themselves.
		RefArray<GameEntity> owned;
		running->getGameEntities(owned);
		running->update(&update);
		// The loops run over copies, so a handler may add or remove entities without upsetting the
		// iteration. One added during an update is first seen by the next loop.
		for (GameEntity* entity : RefArray<GameEntity>(entities))
		{
			// An entity the level owns has just been updated by it and must not be updated twice.
			// The player is left out here whether owned or not.
			if (entity != player.ptr() && owned.find(owned.begin(), owned.end(), entity) == owned.end())
				entity->update(&update);
		}
	}
	else
	{
		for (GameEntity* entity : RefArray<GameEntity>(entities))
			entity->update(&update);
	}
	// As the game state does: what frames without script time refused comes before the step's events.
	for (GameEntity* entity : RefArray<GameEntity>(entities))
		entity->deliverWaitingEvents(context);
	for (GameEntity* entity : RefArray<GameEntity>(entities))
		entity->eventTick(context, DeltaTime);
	if (level)
		level->fireTickEvent(context, DeltaTime);
	if (player)
		playerStep(DeltaTime);
	++stepCount;
}

// Without a controller nothing below runs, neither contacts nor triggers nor input.
void PlayerRig::playerStep(float deltaTime)
{
	Ref<PlayerEntity> ball = player;
	MoveController* controller = ball->getController();
	if (!controller)
		return;
	physics::DynamicBody* body = ball->getBody();
	// The controller moves first, because the ground state, ground block and wall read below are
	// its results for this step.
	controller->step(deltaTime, body, context);
	ball->setTransparency(0.0f);

	// Block contact: leave the old block, enter the new one, then update the current one.
	const MovementState& state = controller->getMovementState();
	if (state.m_onGround)
	{
		Ref<VoxaEntity> block = controller->findGroundBlock(context, body, ball->getRadius());
		Ref<VoxaEntity> current = ball->getCurrentVoxaEntity();
		// Rolling from block A to block B gives leave A, enter B, update B in one step. The
		// current block is replaced only after both events, so their handlers still find A as the
		// current one.
		if (block != current)
		{
			if (current)
				current->eventCollideLeave(context, ball);
			if (block)
				block->eventCollideEnter(context, ball);
			ball->setCurrentVoxaEntity(block);
		}
		// Read again rather than reusing `block`, so the update goes to whatever is current after
		// the events.
		if (Ref<VoxaEntity> now = ball->getCurrentVoxaEntity())
			now->eventCollideUpdate(context, ball, deltaTime);
	}
	else if (Ref<VoxaEntity> current = ball->getCurrentVoxaEntity())
	{
		current->eventCollideLeave(context, ball);
		ball->setCurrentVoxaEntity(nullptr);
	}

	// A side hit is reported once per contact.
	if (Ref<VoxaEntity> wall = controller->getWallBlock())
	{
		// The flag is cleared only by a step without a wall, so passing straight from one wall to
		// another reports no second hit.
		if (!ball->getSideContact())
		{
			wall->eventCollide90Enter(context, ball, deltaTime);
			ball->setSideContact(true);
		}
	}
	else
		ball->setSideContact(false);

	touchStep(ball, deltaTime);

	for (GameEntity* entity : RefArray<GameEntity>(entities))
	{
		if (entity != ball.ptr())
			entity->updateTriggers(context, ball);
	}
	ball->fireJumpEvents(context);

	// Input is taken after the controller has stepped, so a key set before this step can reach the
	// controller's step only in the next one. With player input disabled the state is reset
	// instead.
	if (context->getEnablePlayerInput())
		controller->getInputState()->update(inputSystem);
	else
		controller->getInputState()->reset(false);
	ball->updateTransport(context, deltaTime);
}

void PlayerRig::touchStep(PlayerEntity* ball, float deltaTime)
{
	// With an empty bounding box the touches are not evaluated at all, so no leave events are sent
	// either.
	if (ball->getBoundingBox().empty())
		return;
	Transform ballTransform;
	ball->getTransform(ballTransform);
	const Vector4 centre = ballTransform.getTranslation().asPoint();
	const float radius = ball->getRadius();
	for (GameEntity* other : RefArray<GameEntity>(entities))
	{
		Transform transform;
		// Blocks are skipped because playerStep handles their contacts.
		if (other == ball || checkedCast<VoxaEntity>(other) || !other->getTransform(transform))
			continue;
		bool overlap = false;
		if (const PickupEntity* pickup = checkedCast<PickupEntity>(other))
			overlap = pickup->isWithinDistance(centre, Vector4(radius, radius, radius, radius));
		else
		{
			// Other entities are treated as spheres with half their box's x size as radius. A ball
			// of radius 0.25 touches a box 1 wide up to a centre distance of 0.75, inclusive.
			const Aabb box = other->getBoundingBox();
			const float halfX = (box.mx.x - box.mn.x) * 0.5f;
			overlap = length3(centre - transform.getTranslation()) - radius - halfX <= 0.0f;
		}
		if (overlap)
		{
			// Each side's own collision record decides whether it gets an enter or a leave, so the
			// two may differ. The update event goes to the other entity only, on each overlapping
			// step.
			if (!other->isCollidingWith(ball))
				other->eventCollideEnter(context, ball);
			if (!ball->isCollidingWith(other))
				ball->eventCollideEnter(context, other);
			other->eventCollideUpdate(context, ball, deltaTime);
		}
		else
		{
			if (other->isCollidingWith(ball))
				other->eventCollideLeave(context, ball);
			if (ball->isCollidingWith(other))
				ball->eventCollideLeave(context, other);
		}
	}
}

// Needs a player with a controller.
Vector4 PlayerRig::position() const
{
	return controller()->getMovementState().m_position;
}

// Gives -1 when the controller is not the physics one, since only that has a logic to ask.
int32_t PlayerRig::logicState() const
{
	const MoveControllerPhysics* physicsController = checkedCast<MoveControllerPhysics>(controller());
	return physicsController ? int32_t(physicsController->getLogic()->getState()) : -1;
}

MoveController* PlayerRig::controller() const
{
	return player ? player->getController() : nullptr;
}

void PlayerRig::key(input::DefaultControlType key, bool down)
{
	keyboard->set(key, down ? 1.0f : 0.0f);
}

void PlayerRig::releaseAll()
{
	keyboard->clear();
	pad->clear();
	mouse->clear();
}

// Reaches only entities listed at the time of the call; those added later do not get the global.
void PlayerRig::setGlobal(const std::wstring& name, Object* object)
{
	for (GameEntity* entity : entities)
	{
		if (entity->prepareScript())
			entity->getScriptContext()->setGlobal(name, script::Any(object));
	}
}

// The counter keeps the names distinct, even for equal texts: in a default row with both scripts,
// the blocks' is Script0 and the player's Script1.
Guid PlayerRig::storeScript(const std::wstring& text)
{
	Ref<script::Script> script = new script::Script(text);
	return database.store(L"Scripts/Script" + std::to_wstring(m_scripts++), script);
}

}
