/*
 * Produces the game's block sets: the Lua scripts of the ball, the blocks, the pickups and the
 * bonus trigger, and two themed sets of entity data. write() stores the scripts first and then a
 * newly built set for each theme. Entity data names its meshes, sounds, shader and scripts by GUID
 * rather than holding them. The script GUIDs come from the functions near the end, which serve
 * both the storing of a script and the references to it, so the two sides agree as long as both go
 * through them.
 */
#include "Tools/ContentBuilder/BlockSetContent.h"

#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/MeshEntityData.h"
#include "Script/Script.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/MeshContent.h"
#include "Tools/ContentBuilder/ShaderContent.h"
#include "Tools/ContentBuilder/SoundContent.h"

using namespace korvane;

namespace game::content
{
namespace
{

// All script numbers share one GUID area, so their ranges must not meet: the ball has 1, pickups
// count up from 2, blocks from 10, and the trigger has 20. A pickup kind of 8 or a block kind of
// 10 would run into the next range.
const uint16_t PlayerScriptNumber = 1;
const uint16_t FirstBlockScriptNumber = 10;
const uint16_t TriggerScriptNumber = 20;

// The sound name has to match a key in the resources that makePlayer() gives the player.
const wchar_t* const PlayerScript = LR"(-- The ball's script: a sound for each jump; the level script keeps the score.
function eventJump(player, context)
	player:playSound(context, "Jump", 1, false)
end
)";

/*! The pickup kinds' scripts, called as methods of the pickup. A flower counts itself into
 * "STARS" when it is set up, so that the game state reads the level's flowers as "MAXSTARS";
 * the level script then starts the run with none taken.
 */
const wchar_t* const FlowerScript = LR"(-- Flower: taken once, worth ten points and one star.
function eventInit(self, context)
	context:addParameter("STARS", 1)
end

function eventPick(self, context, player)
	self:setPicked(true)
	self:playSound(context, "Pick", 1, true)
	context:addParameter("SCORE", 10)
	context:addParameter("STARS", 1)
end
)";

// The goal counts itself into "STARS" at set-up as a flower does, so a level with five flowers and
// one goal counts six. When it is taken, "FINISHED" is set last, so that the points and the star
// are already in when the level is marked complete. Taking all six is worth 5 × 10 + 100 = 150
// points.
const wchar_t* const GoalScript = LR"(-- Goal flower: worth a hundred points and a star, and the level is complete.
function eventInit(self, context)
	context:addParameter("STARS", 1)
end

function eventPick(self, context, player)
	self:setPicked(true)
	self:playSound(context, "Goal", 1, false)
	context:addParameter("SCORE", 100)
	context:addParameter("STARS", 1)
	context:setParameter("FINISHED", 1)
end
)";

// Touches are told once each only to a script with the collide events: without them a button
// under the ball would be pressed again every step.
const wchar_t* const ButtonScript = LR"(-- Button: every switchable block and pickup changes state, each time the ball rolls onto it.
function eventCollideEnter(self, context, other)
end

function eventCollideLeave(self, context, other)
end

function eventPick(self, context, player)
	self:playSound(context, "Switch", 1, true)
	context:switchAllOnOff()
end
)";

/*! The block kinds' scripts, called as methods of the block. Collision partners are recorded
 * only for a script that has eventCollideEnter, so the breakable block defines it to be told
 * when the ball leaves.
 */
const wchar_t* const BreakableScript = LR"(-- Breakable block: it holds while the ball is on it and falls away once the ball has left.
function eventCollideEnter(self, context, other)
end

function eventCollideLeave(self, context, other)
	self:playSound(context, "Break", 1, true)
	self:disablePhysicsBody()
	self:setAllowedToRender(false)
	context:increaseStatBlocksBroken()
end
)";

// Auto jump is turned on at contact and off again when contact ends, so both handlers are needed:
// without the second, the ball would keep the setting after leaving the block. The partner may be
// nil, hence the test in each.
const wchar_t* const JumpScript = LR"(-- Jump block: the ball leaps three blocks ahead from it.
function eventCollideEnter(self, context, other)
	if other then
		self:playSound(context, "Jump", 1, true)
		other:getMovementState():setAutoJump(true)
	end
end

function eventCollideLeave(self, context, other)
	if other then
		other:getMovementState():setAutoJump(false)
	end
end
)";

// There is no leave handler, so a contact switches once, when it begins, and a second contact
// switches everything again.
const wchar_t* const SwitchScript = LR"(-- Switch block: every switchable block and pickup changes state when the ball rolls onto it.
function eventCollideEnter(self, context, other)
	self:playSound(context, "Switch", 1, true)
	context:switchAllOnOff()
end
)";

// One sound for all glass blocks, heard from the one nearest the ball.
const wchar_t* const GlassScript = LR"(-- Glass block: hums, with every other glass block of the level, in one sound group.
function eventInit(self, context)
	context:addToSoundGroup("Hum", 0, self)
end
)";

// A trigger has no script class of its own, so it receives itself as nil.
const wchar_t* const TriggerScript = LR"(-- Bonus gate: five points the first time the ball passes through it.
local passed = false

function eventCollideEnter(self, context, other)
	if not passed then
		passed = true
		context:addParameter("SCORE", 5)
	end
end
)";

// The keys are the names that scripts pass to playSound and addToSoundGroup, so a key renamed here
// has to be renamed in the script text as well. A name given twice keeps the later sound.
Ref<GameEntityResources> soundsOf(std::initializer_list<std::pair<const wchar_t*, SoundContent::Id>> sounds)
{
	Ref<GameEntityResources> resources = new GameEntityResources();
	for (const auto& [name, id] : sounds)
		resources->m_sounds[name] = resource::ResourceRef<sound::Sound>(SoundContent::guid(id));
	return resources;
}

Ref<mesh::MeshEntityData> meshData(const wchar_t* name, MeshContent::Id mesh)
{
	Ref<mesh::MeshEntityData> data = new mesh::MeshEntityData();
	data->setName(name);
	data->setMesh(MeshContent::guid(mesh));
	return data;
}

// Each part becomes a mesh entity of its own under the given name. Part names are not free labels:
// "GhostBlock", "OnButton" and "OffButton" are what certain behaviour depends on.
Ref<mesh::CompositeMeshEntityData> compositeData(const wchar_t* name, std::initializer_list<std::pair<const wchar_t*, MeshContent::Id>> parts)
{
	Ref<mesh::CompositeMeshEntityData> data = new mesh::CompositeMeshEntityData();
	data->setName(name);
	for (const auto& [part, mesh] : parts)
		data->getEntityData().push_back(meshData(part, mesh));
	return data;
}

// Fills in what all block kinds have in common. The resources stay null for kinds that play no
// sound of their own, as with the normal and ice blocks.
Ref<VoxaEntityData> block(const wchar_t* name, world::SpatialEntityData* visual, int32_t type, float friction, const Guid& script,
	GameEntityResources* resources = nullptr)
{
	Ref<VoxaEntityData> data = new VoxaEntityData();
	data->setResources(resources);
	data->setName(name);
	data->m_visualEntityDataPretty = visual;
	data->m_script = resource::ResourceRef<script::IScriptContext>(script);
	data->m_friction = friction;
	data->m_voxaType = type;
	// Blocks stand square; the grid is easier to read without the random tilt.
	data->m_tiltFactor = 0.0f;
	return data;
}

// The pickup counterpart of block(). The resources have no default here, since each pickup script
// plays a sound and needs its key.
Ref<PickupEntityData> pickup(const wchar_t* name, world::SpatialEntityData* visual, int32_t type, const Guid& script,
	GameEntityResources* resources)
{
	Ref<PickupEntityData> data = new PickupEntityData();
	data->setResources(resources);
	data->setName(name);
	data->m_highresStaticEntityData = visual;
	data->m_script = resource::ResourceRef<script::IScriptContext>(script);
	data->m_pickupType = type;
	// Over the whole top face, up to the ball's centre and beyond, so that a ball rolling across
	// the block always touches it.
	data->m_collisionBoxMin = Vector4(-0.4f, 0.0f, -0.4f, 1.0f);
	// The box measures 0.8 × 0.6 × 0.8 and begins at height 0, so it does not reach below the
	// pickup's origin.
	data->m_collisionBoxMax = Vector4(0.4f, 0.6f, 0.4f, 1.0f);
	return data;
}

// Joins the ball's visuals, its trail, its script and its sounds. The normal and ice surfaces each
// have a pair of rolling sounds, while glass has a loop alone; "Jump" is the key that the ball's
// script plays.
Ref<PlayerEntityData> makePlayer()
{
	Ref<mesh::CompositeMeshEntityData> character = compositeData(L"Ball", { { L"Body", MeshContent::BallBody } });

	Ref<TrailEntityData> trail = new TrailEntityData();
	trail->setName(L"Trail");
	trail->m_shader = resource::ResourceRef<render::Shader>(ShaderContent::guid(ShaderContent::Trail));
	trail->m_width = 0.08f;

	Ref<PlayerEntityData> player = new PlayerEntityData();
	player->setName(L"Player");
	player->m_characterEntityData = character;
	player->m_deathEntityData = meshData(L"Death", MeshContent::BallDeath);
	player->m_moveTrailEntityData = trail;
	player->m_script = resource::ResourceRef<script::IScriptContext>(BlockSetContent::playerScriptGuid());
	// The rolling sounds by the names the ball looks them up under, surface by surface.
	player->setResources(soundsOf({ { L"Ball_Roll", SoundContent::RollNormal }, { L"Ball_Roll_OnlyLoop", SoundContent::RollNormalLoop },
		{ L"Ball_Roll_Ice", SoundContent::RollIce }, { L"Ball_Roll_Ice_OnlyLoop", SoundContent::RollIceLoop },
		{ L"Ball_Roll_Glass_Loop", SoundContent::RollGlass }, { L"Jump", SoundContent::Jump } }));
	return player;
}

// Each call makes new entity data throughout, so the sets of two themes share no objects and one
// can be changed without touching the other.
Ref<VoxaSet> makeSet()
{
	Ref<VoxaSet> set = new VoxaSet();
	RefArray<world::SpatialEntityData>& blocks = set->m_voxaEntities;
	// The kind constants are the array positions, so the order of the assignments does not matter.
	// A kind added to LevelContent needs an entry here, or its slot stays empty.
	blocks.resize(LevelContent::BlockKindCount);
	blocks[LevelContent::BkNormal] = block(L"Normal", meshData(L"Block", MeshContent::BlockNormal), VoxaEntity::VeNormal, 0.95f, Guid());
	// Ice has a friction of 0.05 where the other blocks have 0.95, and like the normal block it
	// gets no script of its own.
	blocks[LevelContent::BkIce] = block(L"Ice", meshData(L"Block", MeshContent::BlockIce), VoxaEntity::VeIceBlock, 0.05f, Guid());
	// The block's native ghost behaviour comes from the composite's "GhostBlock" part.
	blocks[LevelContent::BkGlass] = block(L"Glass",
		compositeData(L"Glass", { { L"GhostBlock", MeshContent::GhostBlock }, { L"GhostFrame", MeshContent::GhostFrame } }),
		VoxaEntity::VeGhostBlock, 0.95f, BlockSetContent::blockScriptGuid(LevelContent::BkGlass), soundsOf({ { L"Hum", SoundContent::GlassHum } }));
	blocks[LevelContent::BkBreakable] = block(L"Breakable", meshData(L"Block", MeshContent::BlockBroken), VoxaEntity::VeBrokenBlock, 0.95f,
		BlockSetContent::blockScriptGuid(LevelContent::BkBreakable), soundsOf({ { L"Break", SoundContent::BlockBreak } }));
	blocks[LevelContent::BkJump] = block(L"Jump", meshData(L"Block", MeshContent::BlockJump), VoxaEntity::VeJumpBlock, 0.95f,
		BlockSetContent::blockScriptGuid(LevelContent::BkJump), soundsOf({ { L"Jump", SoundContent::Jump } }));
	// The switch block has the same type, block mesh and friction as the normal one; its script
	// and the added lever set it apart.
	blocks[LevelContent::BkSwitch] = block(L"Switch",
		compositeData(L"Switch", { { L"Block", MeshContent::BlockNormal }, { L"Lever", MeshContent::SwitchLever } }),
		VoxaEntity::VeNormal, 0.95f, BlockSetContent::blockScriptGuid(LevelContent::BkSwitch), soundsOf({ { L"Switch", SoundContent::SwitchClick } }));

	RefArray<world::SpatialEntityData>& pickups = set->m_pickupEntities;
	// Pickup slots follow the same rule as block slots, and the same kind number also yields the
	// script's GUID in pickupScriptGuid().
	pickups.resize(LevelContent::PickupKindCount);
	pickups[LevelContent::PkFlower] = pickup(L"Flower", meshData(L"Flower", MeshContent::Flower), PickupEntity::PeSunflower,
		BlockSetContent::pickupScriptGuid(LevelContent::PkFlower), soundsOf({ { L"Pick", SoundContent::FlowerPick } }));
	// The pickup shows "OnButton" while switched on and "OffButton" otherwise.
	pickups[LevelContent::PkButton] = pickup(L"Button",
		compositeData(L"Button", { { L"OnButton", MeshContent::OnButton }, { L"OffButton", MeshContent::OffButton } }),
		PickupEntity::PeButton, BlockSetContent::pickupScriptGuid(LevelContent::PkButton), soundsOf({ { L"Switch", SoundContent::SwitchClick } }));
	pickups[LevelContent::PkGoal] = pickup(L"Goal", meshData(L"Goal", MeshContent::Goal), PickupEntity::PeMoneyflower,
		BlockSetContent::pickupScriptGuid(LevelContent::PkGoal), soundsOf({ { L"Goal", SoundContent::GoalPick } }));

	set->m_playerEntity = makePlayer();
	return set;
}

}

Guid BlockSetContent::playerScriptGuid()
{
	return guids::make(guids::AreaScript, PlayerScriptNumber);
}

// Kind 0 gives number 2, right after the ball's, and kind 2 gives 4. The kind is not checked, so
// callers must pass a valid one.
Guid BlockSetContent::pickupScriptGuid(int32_t pickupKind)
{
	return guids::make(guids::AreaScript, uint16_t(PlayerScriptNumber + 1 + pickupKind));
}

// A kind with a script gets FirstBlockScriptNumber plus its own number, so kind 3 would give 13.
// Other kinds get a default GUID, the same value makeSet() passes for them directly. A new
// scripted kind needs a case here, a row in write() and a reference in makeSet().
Guid BlockSetContent::blockScriptGuid(int32_t blockKind)
{
	switch (blockKind)
	{
	case LevelContent::BkGlass:
	case LevelContent::BkBreakable:
	case LevelContent::BkJump:
	case LevelContent::BkSwitch:
		return guids::make(guids::AreaScript, uint16_t(FirstBlockScriptNumber + blockKind));
	default:
		return Guid();
	}
}

// The block sets do not refer to this script; whoever places a bonus trigger needs this GUID to
// attach it.
Guid BlockSetContent::triggerScriptGuid()
{
	return guids::make(guids::AreaScript, TriggerScriptNumber);
}

// The first store that fails ends the run with false, and nothing here takes back the stores made
// before it.
bool BlockSetContent::write(ContentDatabase& database)
{
	// Each row ties a path and a GUID to a script text. Entities find their script by GUID alone,
	// so a text in the wrong row would give one kind the behaviour of another. The pointers refer
	// to string literals, so the table owns no text.
	const struct
	{
		const wchar_t* path;
		Guid guid;
		const wchar_t* text;
	} scripts[] = {
		{ L"BlockSets/Scripts/Player", playerScriptGuid(), PlayerScript },
		{ L"BlockSets/Scripts/Flower", pickupScriptGuid(LevelContent::PkFlower), FlowerScript },
		{ L"BlockSets/Scripts/Button", pickupScriptGuid(LevelContent::PkButton), ButtonScript },
		{ L"BlockSets/Scripts/Goal", pickupScriptGuid(LevelContent::PkGoal), GoalScript },
		{ L"BlockSets/Scripts/Glass", blockScriptGuid(LevelContent::BkGlass), GlassScript },
		{ L"BlockSets/Scripts/Breakable", blockScriptGuid(LevelContent::BkBreakable), BreakableScript },
		{ L"BlockSets/Scripts/Jump", blockScriptGuid(LevelContent::BkJump), JumpScript },
		{ L"BlockSets/Scripts/Switch", blockScriptGuid(LevelContent::BkSwitch), SwitchScript },
		{ L"BlockSets/Scripts/BonusTrigger", triggerScriptGuid(), TriggerScript },
	};
	for (const auto& script : scripts)
	{
		Ref<script::Script> object = new script::Script(script.text);
		if (!database.store(script.path, script.guid, object))
			return false;
	}
	// Themes count from zero, but their paths count from one: theme 0 is stored as "Theme1" and
	// theme 1 as "Theme2". makeSet() takes no theme, so the two sets are equal in content and
	// differ only in path and GUID.
	for (int32_t theme = 0; theme < 2; ++theme)
	{
		if (!database.store(L"BlockSets/Theme" + std::to_wstring(theme + 1), GameContent::themeVoxaSet(theme), makeSet()))
			return false;
	}
	return true;
}

}
