/*
 * Runs a built level: it owns the blocks, their pickups and the player, passes updates and
 * rendering on to them and sends init and tick events to the level's script. It also tracks which
 * blocks the player has come near. initPixelate sets the starting look and clears the counts, and
 * has to come before updatePixelate, which switches nearby blocks and sets a target share. update
 * then moves the effect value towards that target. Events can run script code that destroys
 * entities or drops the level, so references are held across such calls.
 */
#include <algorithm>
#include <cmath>
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.LevelEntity", LevelEntity, world::SpatialEntity)

namespace
{

const float c_pixelateTime = 0.5f;
const float c_getEntityRadius = 0.1f;
const float c_outsideMargin = 3.5f;
const float c_renderBoundsMargin = 1.0f;

//! The game description's settings, or their defaults without one.
const GameInfo& getGameInfo(const GameContext* context)
{
	// Returning a reference to shared defaults lets the callers read settings without testing for
	// null.
	static const GameInfo s_defaults;
	const GameEnvironment* gameEnvironment = context ? context->getGameEnvironment() : nullptr;
	const StaticGameInfo* staticGameInfo = gameEnvironment ? gameEnvironment->getStaticGameInfo() : nullptr;
	const GameInfo* gameInfo = staticGameInfo ? staticGameInfo->getGameInfo() : nullptr;
	return gameInfo ? *gameInfo : s_defaults;
}

// A slot can still hold an entity that was destroyed elsewhere, so a null test alone is not
// enough.
bool isLive(const GameEntity* entity)
{
	return entity && !entity->isDestroyed();
}

}

LevelEntity::LevelEntity(const resource::ResourceRef<script::IScriptContext>& script, const Aabb& bounds, const std::vector<VoxaSlot>& slots,
	bool levelPreviewActive, PlayerEntity* player)
:	m_script(script)
,	m_bounds(bounds)
,	m_slots(slots)
,	m_player(player)
,	m_levelPreviewActive(levelPreviewActive)
{
}

LevelEntity::~LevelEntity() = default;

void LevelEntity::destroy()
{
	// The parts go before the level itself. With the slots cleared, later searches and counts find
	// no blocks.
	for (VoxaSlot& slot : m_slots)
	{
		destroyAndRelease(slot.block);
		destroyAndRelease(slot.bottom);
		destroyAndRelease(slot.top);
	}
	m_slots.clear();
	destroyAndRelease(m_player);
	// As a game entity does: the script's context holds this entity while scripts keep it.
	m_script = resource::ResourceRef<script::IScriptContext>();
	world::SpatialEntity::destroy();
}

void LevelEntity::update(const world::EntityUpdate* update)
{
	const float deltaTime = update->getDeltaTime();
	if (m_pixelFxTimeLeft > 0.0f)
	{
		m_pixelFxTimeLeft -= deltaTime;
		// Falls from 1 to 0 over the effect's duration; the last step may overshoot, hence the
		// limit at 0.
		const float a = m_pixelFxDuration > 0.0f ? std::max(m_pixelFxTimeLeft, 0.0f) / m_pixelFxDuration : 0.0f;
		// A sine with m_pixelFxCount swings that die away around the target. With one swing, a
		// duration of 2 and 1.5 left, a is 0.75 and the sine -1, so a target of 1 gives 1 - 0.75 =
		// 0.25.
		const float h = std::clamp(std::sin(float(m_pixelFxCount) * 2.0f * 3.14159265f * a) * a + m_pixelFxTarget, 0.0f, 1.0f);
		// Stays at 1 until the last eighth of the time, then fades out, so that the wave hands
		// over to the easing below without a jump.
		const float g = std::min(8.0f * a, 1.0f);
		m_pixelFxValue = (1.0f - g) * m_pixelFxValue + g * h;
	}
	else
		m_pixelFxValue += (m_pixelFxTarget - m_pixelFxValue) * 0.2f;

	// A script run by an update may destroy entities of the level; the slots hold them meanwhile.
	const std::vector<VoxaSlot> slots = m_slots;
	for (const VoxaSlot& slot : slots)
	{
		if (slot.block)
			slot.block->update(update);
		if (slot.top)
			slot.top->update(update);
		if (slot.bottom)
			slot.bottom->update(update);
	}
	// The local reference keeps the player alive through its own update, even if that makes the
	// level let go of it.
	if (Ref<PlayerEntity> player = m_player)
		player->update(update);
}

// The box given at construction; it is not gathered again from the entities.
Aabb LevelEntity::getBoundingBox() const
{
	return m_bounds;
}

void LevelEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	const Vector4 margin(c_renderBoundsMargin, c_renderBoundsMargin, c_renderBoundsMargin, 0.0f);
	worldRenderView->setWorldBounds(m_bounds.mn - margin, m_bounds.mx + margin);
	for (const VoxaSlot& slot : m_slots)
	{
		worldContext->render(worldRenderView, slot.block);
		worldContext->render(worldRenderView, slot.top);
		worldContext->render(worldRenderView, slot.bottom);
	}
	worldContext->render(worldRenderView, m_player);
}

// Appends to the list without clearing it. The player is not included, and destroyed entities
// still in a slot are.
void LevelEntity::getGameEntities(RefArray<GameEntity>& outEntities) const
{
	for (const VoxaSlot& slot : m_slots)
	{
		if (slot.block)
			outEntities.push_back(slot.block);
		if (slot.top)
			outEntities.push_back(slot.top);
		if (slot.bottom)
			outEntities.push_back(slot.bottom);
	}
}

// A null deltaTime means an event without a time: the third argument is filled with 0 but not
// counted. Functions the script does not define are skipped.
void LevelEntity::callScript(script::IScriptContext* scriptContext, const wchar_t* name, GameContext* context, const float* deltaTime)
{
	const script::Any argv[] = { script::Any(static_cast<Object*>(this)), script::Any(static_cast<Object*>(context)), script::Any(deltaTime ? *deltaTime : 0.0f) };
	if (scriptContext->haveFunction(name))
		scriptContext->executeFunction(name, deltaTime ? 3 : 2, argv);
}

script::IScriptContext* LevelEntity::getScriptContext()
{
	return m_script.validate() ? m_script.get().ptr() : nullptr;
}

void LevelEntity::fireInitEvent(GameContext* context)
{
	// The script may let go of the level or reload its own context while it runs.
	Ref<LevelEntity> self(this);
	if (Ref<script::IScriptContext> scriptContext = getScriptContext())
		callScript(scriptContext, L"eventInit", context, nullptr);
}

void LevelEntity::fireTickEvent(GameContext* context, float deltaTime)
{
	// The script may drop the last reference to the level, which has to live until callTick has
	// returned.
	Ref<LevelEntity> self(this);
	Ref<script::IScriptContext> scriptContext = getScriptContext();
	if (!scriptContext)
		return;
	// Time gathers only while there is a script. The lambda hands eventTick the time that callTick
	// gives it, not this step's deltaTime.
	m_tickTime += deltaTime;
	callTick(scriptContext, m_tickTime, [&](float gathered) { callScript(scriptContext, L"eventTick", context, &gathered); });
}

void LevelEntity::initPixelate(GameContext* context)
{
	const GameInfo& gameInfo = getGameInfo(context);
	m_pixelateSky = gameInfo.m_pixelateSky;
	const float look = gameInfo.m_beginPixelated ? 1.0f : 0.0f;
	m_pixelatedVoxaCount = 0;
	m_pixelatedPickupCount = 0;
	m_pixelatedAll = false;
	for (const VoxaSlot& slot : m_slots)
	{
		if (slot.block)
		{
			slot.block->setAppearance(look, 0.0f);
			// The flag says that the block has been switched in this run, not how it looks, so it
			// starts false even when the level begins pixelated.
			slot.block->setPixelated(false);
		}
		if (slot.top)
			slot.top->setAppearance(0.0f, look);
		if (slot.bottom)
			slot.bottom->setAppearance(0.0f, look);
	}
}

bool LevelEntity::updatePixelate(GameContext* context, float)
{
	const GameInfo& gameInfo = getGameInfo(context);
	Ref<PlayerEntity> player = context ? context->getPlayer() : nullptr;
	// The opposite of the look set by initPixelate: a level that begins at 1 switches its blocks
	// to 0.
	const float look = gameInfo.m_beginPixelated ? 0.0f : 1.0f;

	// The slots are held by value: a block's event may let the level go or destroy its entities.
	Ref<LevelEntity> self(this);
	const std::vector<VoxaSlot> slots = m_slots;
	if (player)
	{
		for (const VoxaSlot& slot : slots)
		{
			// Tested anew for each block, because the event of an earlier one may have destroyed
			// it. The flag lets a block switch only once.
			if (!isLive(slot.block) || slot.block->isPixelated())
				continue;
			if (slot.block->getDistanceToEntity(player) < gameInfo.m_pixelateDistance)
			{
				// Set before the event runs, so that a script calling updatePixelate from within
				// it does not switch the same block again.
				slot.block->setPixelated(true);
				switchSlot(context, slot, look);
			}
		}
	}

	// Only blocks that exist can switch: a block that could not be made, or that a script
	// destroyed, does not keep the level from being complete.
	int32_t liveBlocks = 0;
	// Stays true when no block is live, so an empty level counts as complete.
	bool all = true;
	for (const VoxaSlot& slot : m_slots)
	{
		if (!isLive(slot.block))
			continue;
		++liveBlocks;
		all = all && slot.block->isPixelated();
	}
	m_pixelatedAll = all;

	// Switched blocks that are destroyed later remain in the count, so the quotient can pass 1, as
	// with 6 switched and 5 live, and is cut.
	const float fraction = liveBlocks > 0 ? std::min(float(m_pixelatedVoxaCount) / float(liveBlocks), 1.0f) : 1.0f;
	// The target follows the look: with a quarter switched it is 0.25 if the level began pixelated
	// and 0.75 if not.
	m_pixelFxTarget = gameInfo.m_beginPixelated ? fraction : 1.0f - fraction;
	return m_pixelatedAll;
}

// The block must be live. With m_pixelateEnabled off, looks and events are left out but the counts
// still rise, so the level can be completed either way.
void LevelEntity::switchSlot(GameContext* context, const VoxaSlot& slot, float value)
{
	if (m_pixelateEnabled)
	{
		slot.block->setAppearance(value, c_pixelateTime);
		slot.block->eventPixelated(context);
	}
	++m_pixelatedVoxaCount;
	for (PickupEntity* pickup : { slot.bottom.ptr(), slot.top.ptr() })
	{
		// Tested here, after the block's event, since that may have destroyed the pickups.
		if (!isLive(pickup))
			continue;
		if (m_pixelateEnabled)
		{
			pickup->setAppearance(c_pixelateTime, value);
			pickup->eventPixelated(context);
		}
		++m_pixelatedPickupCount;
	}
}

// A call during a running effect restarts it. A duration of 0 or less gives no swing, only the
// easing towards the target.
void LevelEntity::setPixelFx(float duration, int32_t count)
{
	m_pixelFxDuration = duration;
	m_pixelFxTimeLeft = duration;
	m_pixelFxCount = count;
}

// Gives the first match in slot order, blocks only, or null. The caller gets a plain pointer and
// must hold its own reference to keep the block.
VoxaEntity* LevelEntity::getEntity(float x, float y, float z) const
{
	const Vector4 point(x, y, z, 1.0f);
	const Vector4 radius(c_getEntityRadius, c_getEntityRadius, c_getEntityRadius, c_getEntityRadius);
	for (const VoxaSlot& slot : m_slots)
	{
		if (isLive(slot.block) && slot.block->isWithinDistance(point, radius))
			return slot.block;
	}
	return nullptr;
}

bool LevelEntity::isPlayerOutsideBounds() const
{
	if (!m_player)
		return false;
	Transform transform;
	m_player->getTransform(transform);
	const Vector4 centre = (m_bounds.mn + m_bounds.mx) * SimdScalar(0.5f);
	const Vector4 half = (m_bounds.mx - m_bounds.mn) * SimdScalar(0.5f) + Vector4(c_outsideMargin, c_outsideMargin, c_outsideMargin, 0.0f);
	const Vector4 position = transform.getTranslation();
	for (int axis = 0; axis < 3; ++axis)
	{
		// Written as a negated inside test so that a position that is not a number counts as
		// outside. With bounds from 0 to 10 the inside reaches from -3.5 to 13.5, limits included.
		if (!(position[axis] >= centre[axis] - half[axis] && position[axis] <= centre[axis] + half[axis]))
			return true;
	}
	return false;
}

// Scripts call the methods by these strings, so changing one breaks the scripts that use it.
void registerLevelEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<LevelEntity>> levelClass = new script::AutoScriptClass<LevelEntity>();
	levelClass->addMethod(L"initPixelate", &LevelEntity::initPixelate);
	levelClass->addMethod(L"updatePixelate", &LevelEntity::updatePixelate);
	levelClass->addMethod(L"setPixelFx", &LevelEntity::setPixelFx);
	levelClass->addMethod(L"getEntity", &LevelEntity::getEntity);
	levelClass->addMethod(L"getVoxaCount", &LevelEntity::getVoxaCount);
	levelClass->addMethod(L"getPlayerEntity", &LevelEntity::getPlayerEntity);
	levelClass->addMethod(L"isPlayerOutsideBounds", &LevelEntity::isPlayerOutsideBounds);
	levelClass->addMethod(L"enablePixelate", &LevelEntity::enablePixelate);
	levelClass->addMethod(L"getPixelatedAll", &LevelEntity::getPixelatedAll);
	scriptManager->registerClass(levelClass);
}

}
