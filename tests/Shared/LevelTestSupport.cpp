/*
 * Makes the block set, level data and ball that the level tests share and puts them into a
 * PlayerRig ready to play. The free functions only fill in data; describe gives the rig callbacks
 * that register the script classes, store the data and create the entities while the rig is being
 * constructed. The LevelRig constructor then hands out the recorder and the names before it fires
 * the init events, because a script may already use the recorder in eventInit.
 */
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/GameContext.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

Ref<BoxMeshEntityData> box(float size, bool composite = false)
{
	Ref<BoxMeshEntityData> data = new BoxMeshEntityData();
	data->size = size;
	data->composite = composite;
	return data;
}

// The visuals have size 1, the same as the spacing of the placed blocks, so neighbours touch and
// form an unbroken path. Without ugly, the kind has no pixelated visual of its own.
Ref<VoxaEntityData> blockKind(const Guid& script, bool ugly, bool randomFlipable, float tiltFactor, int32_t voxaType)
{
	Ref<VoxaEntityData> kind = new VoxaEntityData();
	kind->m_visualEntityDataPretty = box(1.0f);
	if (ugly)
		kind->m_visualEntityDataUgly = box(1.0f);
	kind->m_script = script;
	kind->m_randomFlipable = randomFlipable;
	kind->m_tiltFactor = tiltFactor;
	kind->m_voxaType = voxaType;
	return kind;
}

// An empty text stores nothing, so a test leaves a script out by passing an empty string.
Guid storeIf(PlayerRig& rig, const std::wstring& text)
{
	return text.empty() ? Guid() : rig.storeScript(text);
}

}

Ref<VoxaSet> makeVoxaSet(const Guid& blockScript, const Guid& pickupScript, const Guid& playerScript)
{
	// Placed blocks and pickups refer to these entries by number, so the order of the push_back
	// calls has to agree with the Kind and Pickup constants.
	Ref<VoxaSet> voxaSet = new VoxaSet();
	voxaSet->m_voxaEntities.push_back(blockKind(blockScript, true, false, 1.0f, VoxaEntity::VeNormal));
	voxaSet->m_voxaEntities.push_back(blockKind(blockScript, true, true, 2.0f, VoxaEntity::VeIceBlock));
	// This kind has no script. Four of the dozen level's blocks use it, so only 8 of 12 report
	// eventPixelated.
	voxaSet->m_voxaEntities.push_back(blockKind(Guid(), false, false, 0.0f, VoxaEntity::VeTransporterBlock));

	Ref<PickupEntityData> flower = new PickupEntityData();
	flower->m_highresStaticEntityData = box(0.25f);
	flower->m_pixelatedStaticEntityData = box(0.25f);
	flower->m_script = pickupScript;
	flower->m_collisionBoxMin = Vector4(-0.2f, 0.0f, -0.2f, 1.0f);
	flower->m_collisionBoxMax = Vector4(0.2f, 0.5f, 0.2f, 1.0f);
	flower->m_pickupType = PickupEntity::PeSunflower;
	voxaSet->m_pickupEntities.push_back(flower);

	// Unlike the flower, the button sets neither a pixelated visual nor a collision box, which
	// leaves both at the data's defaults.
	Ref<PickupEntityData> button = new PickupEntityData();
	button->m_highresStaticEntityData = box(0.25f);
	button->m_script = pickupScript;
	button->m_pickupType = PickupEntity::PeButton;
	voxaSet->m_pickupEntities.push_back(button);

	Ref<PlayerEntityData> ball = new PlayerEntityData();
	ball->m_characterEntityData = box(0.5f, true);
	ball->m_script = playerScript;
	voxaSet->m_playerEntity = ball;
	return voxaSet;
}

LevelEntityData::PlacedVoxa placedAt(const Vector4& position, int32_t kind)
{
	LevelEntityData::PlacedVoxa placed;
	placed.m_transform = Transform(position.asDirection(), Quaternion::identity());
	placed.m_voxaInstanceId = kind;
	placed.m_voxaSwitchedOn = true;
	// Fixed numbers in place of random draws make every build of the level the same.
	placed.m_randomNumbers[0] = placed.m_randomNumbers[1] = placed.m_randomNumbers[2] = 0.5f;
	return placed;
}

// Kinds repeat every three blocks: 0, 3, 6 and 9 are normal, 1, 4, 7 and 10 ice, 2, 5, 8 and 11
// plain. The flower therefore sits on a normal block and the button under a plain one.
Ref<LevelEntityData> makeDozenLevel(const Guid& voxaSet, const Guid& levelScript)
{
	Ref<LevelEntityData> level = new LevelEntityData();
	level->m_voxaSet = voxaSet;
	level->m_script = levelScript;
	level->m_playerTransform = Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Quaternion::identity());
	const int32_t kinds[] = { KindNormal, KindIce, KindPlain };
	for (int32_t i = 0; i < 12; ++i)
	{
		LevelEntityData::PlacedVoxa placed = placedAt(Vector4(0.0f, 0.0f, float(i), 1.0f), kinds[i % 3]);
		placed.m_voxaRotation = i % 4;
		// The factors keep all three numbers within 0 and 1 for twelve blocks: block 11 gets 0.1,
		// 0.23 and 0.83.
		placed.m_randomNumbers[0] = 0.1f * float(i % 10);
		placed.m_randomNumbers[1] = 1.0f - 0.07f * float(i);
		placed.m_randomNumbers[2] = 0.5f + 0.03f * float(i);
		level->m_voxas.push_back(placed);
	}
	// Covers the flip combinations: block 4 has the plain flip, block 7 both flags on a kind that
	// allows random flips, block 9 the random flag on a kind that does not.
	level->m_voxas[4].m_voxaFlip = 1;
	level->m_voxas[7].m_voxaRandomFlip = 1;
	level->m_voxas[7].m_voxaFlip = 1;
	level->m_voxas[9].m_voxaRandomFlip = 1;
	level->m_voxas[3].m_pickupUpInstanceId = PickupFlower;
	level->m_voxas[3].m_instanceUpRotation = 1;
	level->m_voxas[8].m_pickupDownInstanceId = PickupButton;
	return level;
}

// The rig's constructor runs the buildLevel callback, which reads levelData and assigns trigger
// through the this pointer. Both members must therefore be declared before rig, or they would not
// yet be constructed at that point.
LevelRig::LevelRig(const TestScripts& scripts, Ref<LevelEntityData> levelData_, const Vector4& triggerAt)
:	levelData(levelData_)
,	rig(describe(this, scripts))
{
	// A constructor cannot use the fatal ASSERT macros, so it records the failure and returns;
	// tests check rig.level again before using it.
	EXPECT_TRUE(rig.level);
	if (!rig.level)
		return;
	rig.setGlobal(L"recorder", recorder);
	if (script::IScriptContext* levelScript = rig.level->getScriptContext())
		levelScript->setGlobal(L"recorder", script::Any(static_cast<Object*>(recorder.ptr())));
	recorder->name(rig.level, L"level");
	recorder->name(rig.context, L"context");
	recorder->name(rig.player, L"player");
	const auto& slots = rig.level->getSlots();
	// Names carry the slot number, not the position in rig.blocks, which leaves out slots without
	// a block.
	for (size_t i = 0; i < slots.size(); ++i)
	{
		recorder->name(slots[i].block, L"block" + std::to_wstring(i));
		recorder->name(slots[i].top, L"top" + std::to_wstring(i));
		recorder->name(slots[i].bottom, L"bottom" + std::to_wstring(i));
	}
	if (trigger)
	{
		recorder->name(trigger, L"trigger");
		trigger->setTransform(Transform(triggerAt.asDirection(), Quaternion::identity()));
	}

	// As the game state does when it enters: every entity's eventInit, then the level's.
	for (GameEntity* entity : RefArray<GameEntity>(rig.entities))
		entity->eventInit(rig.context);
	rig.level->fireInitEvent(rig.context);
}

LevelRig::~LevelRig() = default;

// Static because it runs before rig exists; it only stores the self pointer in the callback and
// does not touch members itself.
RigDesc LevelRig::describe(LevelRig* self, const TestScripts& scripts)
{
	RigDesc desc;
	desc.registerClasses = [](script::IScriptManager* scriptManager) {
		scriptManager->registerClass(new script::AutoScriptClass<GameContext>());
		registerVoxaEntityClass(scriptManager);
		registerPickupEntityClass(scriptManager);
		registerLevelEntityClass(scriptManager);
		EventRecorder::registerClass(scriptManager);
	};
	// The scripts are captured by value, so the callback does not depend on how long the caller's
	// argument lives.
	desc.buildLevel = [self, scripts](PlayerRig& rig) {
		// The factory has to be in place before the level is created below, since the level refers
		// to its block set by id and needs it loaded.
		rig.database.resourceManager->addFactory(new VoxaSetResourceFactory(rig.database.database));
		Ref<VoxaSet> voxaSet = makeVoxaSet(storeIf(rig, scripts.block), storeIf(rig, scripts.pickup), storeIf(rig, scripts.player));
		// Replaces whatever set and script ids the caller's data held, so the ids given to
		// makeDozenLevel do not matter here.
		self->levelData->m_voxaSet = rig.database.store(L"Sets/Blocks", voxaSet);
		self->levelData->m_script = storeIf(rig, scripts.level);

		Ref<VolumeTriggerEntityData> triggerData = new VolumeTriggerEntityData();
		triggerData->m_extent = Vector4(0.3f, 0.1f, 0.1f, 0.0f);
		triggerData->m_script = storeIf(rig, scripts.trigger);

		rig.builder->begin(nullptr);
		rig.level = checkedCast<LevelEntity>(rig.builder->create(self->levelData));
		self->trigger = checkedCast<VolumeTriggerEntity>(rig.builder->create(triggerData));
		rig.builder->end();
		if (!rig.level)
			return;

		for (const LevelEntity::VoxaSlot& slot : rig.level->getSlots())
		{
			if (slot.block)
				rig.blocks.push_back(slot.block);
		}
		// The order of this list is the order in which eventInit runs: the level's entities, then
		// the trigger, then the ball.
		rig.level->getGameEntities(rig.entities);
		if (self->trigger)
			rig.entities.push_back(self->trigger);
		rig.player = rig.level->getPlayerEntity();
		if (rig.player)
			rig.entities.push_back(rig.player);
	};
	return desc;
}

}
