#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::script
{
class IScriptContext;
class IScriptManager;
}

namespace korvane::world
{
class WorldContext;
class WorldRenderView;
}

namespace game
{

class GameContext;
class GameEntity;
class PickupEntity;
class PlayerEntity;
class VoxaEntity;

/*! The running level: owns every block with the pickups on it and the ball, updates and draws
 * them, runs the level script's eventInit and eventTick, and drives the pixelation, which
 * switches each block and its pickups between their normal and pixelated looks as the ball
 * comes near and reports when every block has switched.
 */
class LevelEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! One placed block, in level order; any of the three may be null.
	struct VoxaSlot
	{
		korvane::Ref<VoxaEntity> block;
		korvane::Ref<PickupEntity> top;
		korvane::Ref<PickupEntity> bottom;
	};

	LevelEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, const korvane::Aabb& bounds,
		const std::vector<VoxaSlot>& slots, bool levelPreviewActive, PlayerEntity* player);

	~LevelEntity() override;

	//! Destroys and lets go of every block, pickup and the ball.
	void destroy() override;

	//! The pixel effect, then each slot's block, top and bottom pickup, then the ball.
	void update(const korvane::world::EntityUpdate* update) override;

	korvane::Aabb getBoundingBox() const override;

	//! Gives the view the level's bounds grown by 1, then draws the slots and the ball.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView);

	//! Appends each slot's block, top and bottom pickup that exist.
	void getGameEntities(korvane::RefArray<GameEntity>& outEntities) const;

	//! eventInit(level, context) of the level script.
	void fireInitEvent(GameContext* context);

	/*! eventTick(level, context, delta time) of the level script, with the time of the ticks before
	 * that the frame's script time refused (FrameBudget): a refused tick keeps its time.
	 */
	void fireTickEvent(GameContext* context, float deltaTime);

	//! Every block and pickup takes the starting look at once; nothing counts as switched.
	void initPixelate(GameContext* context);

	//! Switches the blocks the ball came near; true once every block has switched.
	bool updatePixelate(GameContext* context, float deltaTime);

	void setPixelFx(float duration, int32_t count);

	//! The first block, in level order, within 0.1 of the point; null for none.
	VoxaEntity* getEntity(float x, float y, float z) const;

	//! Placed blocks, those that could not be created included.
	int32_t getVoxaCount() const { return int32_t(m_slots.size()); }

	PlayerEntity* getPlayerEntity() const { return m_player; }

	//! Whether the ball is more than 3.5 beyond the bounds on some axis; false without a ball.
	bool isPlayerOutsideBounds() const;

	void enablePixelate(bool enable) { m_pixelateEnabled = enable; }

	bool getPixelatedAll() const { return m_pixelatedAll; }

	int32_t getPixelatedVoxaCount() const { return m_pixelatedVoxaCount; }

	int32_t getPixelatedPickupCount() const { return m_pixelatedPickupCount; }

	bool getLevelPreviewActive() const { return m_levelPreviewActive; }

	const std::vector<VoxaSlot>& getSlots() const { return m_slots; }

	//! The level script's context; null when the script is not valid.
	korvane::script::IScriptContext* getScriptContext();

	//! The pixel effect's value, 0 to 1.
	float getPixelFxValue() const { return m_pixelFxValue; }

private:
	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
	korvane::Aabb m_bounds;
	std::vector<VoxaSlot> m_slots;
	korvane::Ref<PlayerEntity> m_player;
	int32_t m_pixelatedVoxaCount = 0;
	int32_t m_pixelatedPickupCount = 0;
	bool m_levelPreviewActive;
	bool m_pixelateEnabled = true;
	bool m_pixelatedAll = false;
	bool m_pixelateSky = false;
	float m_pixelFxTarget = 0.0f;
	float m_pixelFxValue = 0.0f;
	float m_pixelFxDuration = 0.0f;
	float m_pixelFxTimeLeft = 0.0f;
	int32_t m_pixelFxCount = 0;
	//! Time of refused ticks, which the next tick is handed.
	float m_tickTime = 0.0f;

	void switchSlot(GameContext* context, const VoxaSlot& slot, float value);

	void callScript(korvane::script::IScriptContext* scriptContext, const wchar_t* name, GameContext* context, const float* deltaTime);
};

//! Registers "game.LevelEntity".
void registerLevelEntityClass(korvane::script::IScriptManager* scriptManager);

}
