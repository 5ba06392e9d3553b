#pragma once

#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Shared/Level/LevelEntityData.h"
#include "EventRecorder.h"
#include "PlayerTestSupport.h"

namespace game
{
class LevelEntity;
class VolumeTriggerEntity;
class VoxaSet;
}

// A block set of three block kinds, two pickup kinds and the ball, and levels built from it
// through the entity builder and the game's entity factory, played in a player rig.
namespace game::test
{

//! Indices of the tests' block set.
enum TestKinds : int32_t
{
	KindNormal = 0,		//!< two visuals, tilt 1, never flipped at random, the block script
	KindIce = 1,		//!< two visuals, tilt 2, may be flipped at random, the block script
	KindPlain = 2,		//!< one visual, no tilt, no script
	PickupFlower = 0,	//!< a touch box from (-0.2, 0, -0.2) to (0.2, 0.5, 0.2), the pickup script
	PickupButton = 1	//!< no touch box: its visual's box stands for it; the pickup script
};

//! Scripts of the tests' kinds; empty texts leave a kind without script.
struct TestScripts
{
	std::wstring block;
	std::wstring pickup;
	std::wstring player;
	std::wstring level;
	std::wstring trigger;
};

//! The block set: scripts are GUIDs of stored scripts (invalid for none).
Ref<VoxaSet> makeVoxaSet(const Guid& blockScript, const Guid& pickupScript, const Guid& playerScript);

//! One placed block of a kind at a position.
LevelEntityData::PlacedVoxa placedAt(const Vector4& position, int32_t kind);

/*! Twelve blocks in a row along +Z at y = 0 with kinds Normal, Ice, Plain in turn, quarter turns
 * i % 4, random numbers that differ from block to block, block 4 flipped by design, block 7 given
 * random flip 1 and designed flip 1 (so not flipped), block 9 given a random flip its kind
 * ignores; a flower on top of block 3 turned a quarter, a button under block 8; the ball at (0, 0, 0).
 */
Ref<LevelEntityData> makeDozenLevel(const Guid& voxaSet, const Guid& levelScript);

/*! A player rig that plays a level: stores the scripts and the block set, builds the level and a
 * volume trigger (at `triggerAt`, extent (0.3, 0.1, 0.1)) through the builder, and names every
 * entity for the recorder ("block<i>", "top<i>", "bottom<i>", "trigger", "player", "level",
 * "context"). Every script gets the recorder as the global "recorder".
 */
class LevelRig
{
public:
	LevelRig(const TestScripts& scripts, Ref<LevelEntityData> levelData, const Vector4& triggerAt = Vector4(0.0f, 0.375f, 10.0f, 1.0f));

	~LevelRig();

	Ref<EventRecorder> recorder = new EventRecorder();
	Ref<LevelEntityData> levelData;
	Ref<VolumeTriggerEntity> trigger;
	PlayerRig rig;

private:
	static RigDesc describe(LevelRig* self, const TestScripts& scripts);
};

}
