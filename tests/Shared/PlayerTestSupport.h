#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Framework/IAudioServer.h"
#include "Framework/IInputServer.h"
#include "Framework/IPhysicsServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Input/IInputDevice.h"
#include "Input/IInputDriver.h"
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Mesh/MeshEntity.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityFactory.h"
#include "World/Entity/SpatialEntityData.h"

namespace palisar
{
class Environment;
}

namespace game
{
class GameContext;
class GameEntity;
class EntityFactory;
class GameEnvironment;
class InputState;
class LevelEntity;
class MoveController;
class PlayerEntity;
class StaticGameInfo;
class VoxaEntity;
}

// Stand-ins for what a level gives the ball: servers, devices whose controls a test sets per
// step, a mesh entity of a given size, and a rig that builds a row of blocks in Bullet with the
// ball on the first one and steps them as the game state does, at 1/60 s.
namespace game::test
{

using namespace korvane;

//! A device whose control values a test sets by control type; it knows the types its kind has.
class ScriptedDevice : public input::IInputDevice
{
public:
	ScriptedDevice(input::InputCategory category, bool rumble = false) : m_category(category), m_rumble(rumble) {}

	std::wstring getName() const override { return L"Scripted"; }
	input::InputCategory getCategory() const override { return m_category; }
	bool isConnected() const override { return connected; }
	int32_t getControlCount() override { return input::DefaultControlTypeCount; }
	std::wstring getControlName(int32_t) override { return std::wstring(); }
	bool isControlAnalogue(int32_t) const override { return false; }
	float getControlValue(int32_t control) override;
	bool getDefaultControl(input::DefaultControlType controlType, int32_t& control) const override;
	void resetState() override {}
	void readState() override {}
	bool supportRumble() const override { return m_rumble; }
	void setRumble(const input::RumbleValue&) override {}

	void set(input::DefaultControlType control, float value) { values[int32_t(control)] = value; }

	void clear() { values.clear(); }

	std::map<int32_t, float> values;
	bool connected = true;
	//! Controls read so far: a state that leaves the keys for later reads none.
	int32_t reads = 0;

private:
	input::InputCategory m_category;
	bool m_rumble;
};

class ScriptedDriver : public input::IInputDriver
{
public:
	int32_t getDeviceCount() override { return int32_t(devices.size()); }
	Ref<input::IInputDevice> getDevice(int32_t index) override { return static_cast<input::IInputDevice*>(devices[uint32_t(index)]); }
	int32_t updateDevices() override { return 0; }

	RefArray<ScriptedDevice> devices;
};

class TestPhysicsServer : public palisar::IPhysicsServer
{
public:
	explicit TestPhysicsServer(physics::PhysicsManager* manager) : m_manager(manager) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IPhysicsServer::getClassTypeInfo(); }
	physics::PhysicsManager* getPhysicsManager() override { return m_manager; }

private:
	Ref<physics::PhysicsManager> m_manager;
};

class TestInputServer : public palisar::IInputServer
{
public:
	TestInputServer(input::InputSystem* inputSystem, input::RumbleEffectPlayer* rumblePlayer) : m_inputSystem(inputSystem), m_rumblePlayer(rumblePlayer) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IInputServer::getClassTypeInfo(); }
	input::InputSystem* getInputSystem() override { return m_inputSystem; }
	input::RumbleEffectPlayer* getRumbleEffectPlayer() override { return m_rumblePlayer; }

private:
	Ref<input::InputSystem> m_inputSystem;
	Ref<input::RumbleEffectPlayer> m_rumblePlayer;
};

//! The audio server over a given sound system and surround environment; either may be null (sound off).
class TestAudioServer : public palisar::IAudioServer
{
public:
	TestAudioServer(sound::SoundSystem* soundSystem, sound::SurroundEnvironment* surround) : m_soundSystem(soundSystem), m_surround(surround) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IAudioServer::getClassTypeInfo(); }
	sound::SoundSystem* getSoundSystem() override { return m_soundSystem; }
	sound::SurroundEnvironment* getSurroundEnvironment() override { return m_surround; }

private:
	Ref<sound::SoundSystem> m_soundSystem;
	Ref<sound::SurroundEnvironment> m_surround;
};

//! The settings the tests make a sound system with: 44.1 kHz, 16 bits, stereo, three queued blocks of 256 samples.
inline sound::SoundSystemCreateDesc testSoundDesc(uint32_t channels)
{
	sound::SoundSystemCreateDesc desc;
	desc.channels = channels;
	desc.driverDesc.sampleRate = 44100;
	desc.driverDesc.bitsPerSample = 16;
	desc.driverDesc.hwChannels = 2;
	desc.driverDesc.blockSamples = 256;
	desc.driverDesc.queuedBlocks = 3;
	return desc;
}

class TestResourceServer : public palisar::IResourceServer
{
public:
	explicit TestResourceServer(resource::IResourceManager* resourceManager) : m_resourceManager(resourceManager) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IResourceServer::getClassTypeInfo(); }
	resource::IResourceManager* getResourceManager() override { return m_resourceManager; }

private:
	Ref<resource::IResourceManager> m_resourceManager;
};

//! The render server over a given render system and view, both of aspect ratio 1.
class ViewRenderServer : public palisar::IRenderServer
{
public:
	ViewRenderServer(render::IRenderSystem* renderSystem, render::IRenderView* renderView) : m_renderSystem(renderSystem), m_renderView(renderView) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IRenderServer::getClassTypeInfo(); }
	render::IRenderSystem* getRenderSystem() override { return m_renderSystem; }
	render::IRenderView* getRenderView() override { return m_renderView; }
	Ref<render::RenderTargetSet> createOffscreenTarget(render::TextureFormat, bool) override { return nullptr; }
	float getScreenAspectRatio() const override { return 1.0f; }
	float getViewAspectRatio() const override { return 1.0f; }
	float getAspectRatio() const override { return 1.0f; }

private:
	Ref<render::IRenderSystem> m_renderSystem;
	Ref<render::IRenderView> m_renderView;
};

//! A mesh entity of a fixed box that draws nothing; counts its updates.
class BoxMeshEntity : public mesh::MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	BoxMeshEntity(const Transform& transform, const Aabb& box) : mesh::MeshEntity(transform), m_box(box) {}

	Aabb getBoundingBox() const override { return m_box; }
	void render(world::WorldContext*, world::WorldRenderView*, float) override { ++renders; }
	void update(const world::EntityUpdate* update) override
	{
		++updates;
		mesh::MeshEntity::update(update);
	}

	int32_t updates = 0;
	int32_t renders = 0;

private:
	Aabb m_box;
};

//! Describes a box mesh entity of a size; with `composite` it is a composite with the box as its part "Body".
class BoxMeshEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	float size = 0.5f;
	bool composite = true;
};

//! Makes box meshes from their descriptions, and plain null-like spatial entities from anything else it is given.
class BoxMeshFactory : public world::IEntityFactory
{
public:
	TypeSet getEntityTypes() const override { return TypeSet{ &BoxMeshEntityData::getClassTypeInfo() }; }
	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;
};

//! What a rig builds; the scripts are Lua texts, empty for none.
struct RigDesc
{
	int32_t blocks = 5;
	//! Block i stands at (0, heights[i], i); missing heights are 0, and a block listed in `gaps` is left out.
	std::vector<float> heights;
	std::set<int32_t> gaps;
	std::wstring playerScript;
	std::wstring blockScript;
	float ballSize = 0.5f;
	//! Further blocks at these transforms, after the row (walls, tilted blocks).
	std::vector<Transform> extraBlocks;
	//! The ball's sound, effect and rumble tables; none when null.
	Ref<GameEntityResources> playerResources;
	//! Registers the test's own script classes before any script context is made.
	std::function<void(script::IScriptManager*)> registerClasses;
	/*! Builds the level in place of the row: sets the rig's level (when any), blocks, player and
	 * game entities. The builder has the game's entity factory.
	 */
	std::function<void(class PlayerRig&)> buildLevel;
};

/*! A level in miniature: a row of blocks along +Z in Bullet (or a level a test builds), the ball
 * on the first one, its environments and a game context, and a keyboard and a pad that the test
 * sets per step. step() runs one fixed step the way the game state does: physics, input, entity
 * updates and ticks, then the player step (controller step, block contacts, side hits, touches of
 * pickups and other entities, triggers, jump and land events, input, transport and move).
 */
class PlayerRig
{
public:
	static constexpr float DeltaTime = 1.0f / 60.0f;

	explicit PlayerRig(const RigDesc& desc = RigDesc());

	~PlayerRig();

	void step();

	//! The step after the physics update: input, entity updates and ticks, the player step.
	void stepAfterPhysics();

	void steps(int32_t count)
	{
		for (int32_t i = 0; i < count; ++i)
			step();
	}

	//! The ball's centre as the controller recorded it in the last step.
	Vector4 position() const;

	//! The logic's state: 0 idle, 1 rolling, 2 flying, 3 falling.
	int32_t logicState() const;

	MoveController* controller() const;

	//! Holds the key down (value 1) or lets it go.
	void key(input::DefaultControlType key, bool down);

	void releaseAll();

	Guid storeScript(const std::wstring& text);

	//! Sets the global in the script of every entity that has one.
	void setGlobal(const std::wstring& name, Object* object);

	korvane::test::TestDatabase database;
	Ref<script::ScriptManagerLua> scriptManager;
	Ref<physics::PhysicsManagerBullet> physicsManager;
	Ref<input::InputSystem> inputSystem;
	Ref<ScriptedDriver> driver;
	Ref<ScriptedDevice> keyboard;
	Ref<ScriptedDevice> pad;
	Ref<ScriptedDevice> mouse;
	Ref<StaticGameInfo> description;
	Ref<GameEnvironment> gameEnvironment;
	Ref<palisar::Environment> environment;
	Ref<world::GroupEntity> rootGroup;
	Ref<world::EntityBuilder> builder;
	Ref<EntityFactory> entityFactory;
	Ref<GameContext> context;
	//! The level a test built; it owns the blocks, the pickups and the ball.
	Ref<LevelEntity> level;
	RefArray<VoxaEntity> blocks;
	Ref<PlayerEntity> player;
	//! Every game entity of the level: the blocks (with the pickups and other entities of a built level), then the player.
	RefArray<GameEntity> entities;
	int32_t stepCount = 0;

private:
	int32_t m_scripts = 0;

	void playerStep(float deltaTime);

	//! Touches of pickups and of other entities that are not blocks, both ways.
	void touchStep(PlayerEntity* ball, float deltaTime);
};

//! The XML text without the first element of that name, as an older version of a record wrote it.
inline std::string withoutElement(std::string text, const std::string& element)
{
	const size_t from = text.find("<" + element);
	const size_t close = text.find("</" + element + ">", from);
	if (from != std::string::npos && close != std::string::npos)
		text.erase(from, close + element.size() + 3 - from);
	return text;
}

//! The text with every occurrence of `from` replaced by `to`.
inline std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

}
