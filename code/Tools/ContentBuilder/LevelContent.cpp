/*
 * Turns small text maps into playable levels. The table made by makeGroups is the single source:
 * write places a block for each filled cell and stores a script and a scene per level, while the
 * counting methods read the same rows for the game description. A level is identified by its
 * position in the table, counted across groups, and its GUIDs are computed from that position, so
 * inserting or moving a level changes the GUIDs of those after it.
 */
#include "Tools/ContentBuilder/LevelContent.h"

#include "Core/Math/Transform.h"
#include "Script/Script.h"
#include "Shared/Entity/LayerEntityData.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Tools/ContentBuilder/BlockSetContent.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/MeshContent.h"

using namespace korvane;

namespace game::content
{
namespace
{

// The script number of a level is above the block set's and the ball's scripts.
const uint16_t FirstLevelScript = 100;

/*! Every level starts with no score and not finished. The flowers count themselves into "STARS"
 * when they are set up (the game state reads that as the level's "MAXSTARS"), so the first tick
 * starts the run with none taken. A ball that falls out of the level fails it.
 */
std::wstring levelScript(bool twoDmode)
{
	std::wstring text = LR"(-- Level script: score and flowers start at nothing; the goal ends the level, a fall fails it.
local started = false
local fallen = false

function eventInit(level, context)
	context:setParameter("SCORE", 0)
	context:setParameter("FINISHED", 0)
	level:initPixelate(context)
)";
	// The text so far leaves eventInit open, so this line lands inside the function; the "end"
	// that begins the next piece closes it.
	if (twoDmode)
		text += L"\tcontext:setLockedMode2D()\n";
	// The fallen flag makes the freeze happen once, although the ball stays outside the bounds on
	// the following ticks. The started flag does the same for resetting the flower count.
	text += LR"(end

function eventTick(level, context, deltaTime)
	if not started then
		started = true
		context:setParameter("STARS", 0)
	end
	level:updatePixelate(context, deltaTime)
	if not fallen and level:isPlayerOutsideBounds() then
		fallen = true
		context:freeze(0.5, "DeathRestart")
	end
end
)";
	return text;
}

// Each string is one row of the map, the farthest row first, and each character one cell. A dot or
// a space is a gap, S the start, G the goal, f a flower, s a button and t a bonus trigger; the
// remaining letters choose the block kind, and # is a plain block.
std::vector<LevelContent::Group> makeGroups()
{
	using L = LevelContent::Level;
	LevelContent::Group first{ L"Meadow", {} };
	first.levels = {
		// Held forward from the start, the ball reaches the goal: see the class comment.
		L{ L"First Roll", L"Hold forward to roll to the golden flower.", false, { L"G", L"f", L"#", L"f", L"#", L"S" } },
		L{ L"Corner", L"Turn at the corner.", false, { L"#f#G", L"#...", L"f...", L"S..." } },
		L{ L"Flowers", L"Take the flowers on the way.", false, { L"#f#", L"f.f", L"#.G", L"S.." } },
		L{ L"Slippery", L"Ice keeps you going.", false, { L"G", L"#", L"i", L"i", L"i", L"#", L"S" } },
		L{ L"Brittle", L"Broken blocks fall after you.", false, { L"G#f", L"..b", L"..b", L"S#b" } },
		L{ L"Glass Bridge", L"The button lights the glass.", false, { L"G", L"o", L"o", L"o", L"s", L"S" } },
		L{ L"Crossroads", L"Every arm holds a flower.", false, { L"..G..", L"..#..", L"f#t#f", L"..#..", L"..S.." } },
		L{ L"Flat Land", L"Seen from the side: roll right.", true, { L"S#f#b#f#G" } },
		L{ L"Leap", L"The orange block throws you ahead.", false, { L"G", L"#", L".", L".", L"j", L"#", L"S" } },
		L{ L"Mixed", L"Ice, a breaking block and a switch.", false, { L"G", L"o", L"o", L"w", L"b", L"i", L"S" } },
	};
	LevelContent::Group second{ L"Clouds", {} };
	second.levels = {
		L{ L"High Road", L"A long way up here.", false, { L"G", L"f", L"#", L".", L".", L"j", L"i", L"i", L"t", L"f", L"#", L"S" } },
		L{ L"Last Step", L"The end is near.", false, { L"G#o#", L"...s", L"...b", L"S#b#" } },
	};
	return { first, second };
}

// Everything but a gap counts as a block, so the start, the goal and pickups have ground under
// them, and a mistyped character becomes a plain block instead of a hole.
bool isBlock(wchar_t c)
{
	return c != L'.' && c != L' ';
}

LevelEntityData::PlacedVoxa placeBlock(wchar_t c, float x, float z)
{
	LevelEntityData::PlacedVoxa voxa;
	voxa.m_transform = Transform(Vector4(x, 0.0f, z, 1.0f), Quaternion::identity());
	// These defaults hold unless a case below changes them. The pickup cases leave the block kind
	// alone, so a flower, button or goal sits on a normal block.
	voxa.m_voxaInstanceId = LevelContent::BkNormal;
	voxa.m_voxaSwitchedOn = true;
	switch (c)
	{
	case L'i':
		voxa.m_voxaInstanceId = LevelContent::BkIce;
		break;
	case L'g':
		voxa.m_voxaInstanceId = LevelContent::BkGlass;
		break;
	// The same glass block as 'g', except that it starts switched off.
	case L'o':
		voxa.m_voxaInstanceId = LevelContent::BkGlass;
		voxa.m_voxaSwitchedOn = false;
		break;
	case L'b':
		voxa.m_voxaInstanceId = LevelContent::BkBreakable;
		break;
	case L'j':
		voxa.m_voxaInstanceId = LevelContent::BkJump;
		break;
	case L'w':
		voxa.m_voxaInstanceId = LevelContent::BkSwitch;
		break;
	case L's':
		voxa.m_pickupUpInstanceId = LevelContent::PkButton;
		break;
	case L'f':
		voxa.m_pickupUpInstanceId = LevelContent::PkFlower;
		break;
	case L'G':
		voxa.m_pickupUpInstanceId = LevelContent::PkGoal;
		break;
	// '#', 'S' and 't' end up here as plain blocks; what S and t add is done by write, which sees
	// the same character.
	default:
		break;
	}
	return voxa;
}

//! A bonus gate at the ball's centre height above the block.
Ref<VolumeTriggerEntityData> bonusTrigger(float x, float z)
{
	Ref<VolumeTriggerEntityData> trigger = new VolumeTriggerEntityData();
	trigger->setName(L"Bonus");
	// The same height as the ball's start position in write, so that a ball rolling over the block
	// passes through the gate's centre.
	trigger->setTransform(Transform(Vector4(x, 0.125f + MeshContent::BallRadius, z, 1.0f), Quaternion::identity()));
	trigger->m_extent = Vector4(0.3f, 0.3f, 0.3f, 0.0f);
	trigger->m_script = resource::ResourceRef<script::IScriptContext>(BlockSetContent::triggerScriptGuid());
	return trigger;
}

}

// The table is built on the first call and kept until the program ends, so callers may hold
// references into it.
const std::vector<LevelContent::Group>& LevelContent::groups()
{
	static const std::vector<Group> made = makeGroups();
	return made;
}

Guid LevelContent::sceneGuid(int32_t globalLevel)
{
	// Numbers start at 1: level 0 gets 1, and level 10, the first of the second group, gets 11.
	return guids::make(guids::AreaLevel, uint16_t(globalLevel + 1));
}

Guid LevelContent::scriptGuid(int32_t globalLevel)
{
	// Level scripts share their area with the block set's scripts, and the offset keeps the two
	// ranges apart: level 10 gets 110. Block set scripts must stay below 100.
	return guids::make(guids::AreaScript, uint16_t(FirstLevelScript + globalLevel));
}

// The goal counts as a flower, so "Slippery", which has no f, still gives 1. The second group
// gives 3 for "High Road" and 1 for "Last Step"; the 4 required for the second theme in
// GameContent::write is that sum entered by hand, and has to follow any change to those maps.
int32_t LevelContent::countFlowers(const Level& level)
{
	int32_t count = 0;
	for (const std::wstring& row : level.rows)
		for (wchar_t c : row)
			count += (c == L'f' || c == L'G') ? 1 : 0;
	return count;
}

// Uses the same test as write, so the result equals the number of blocks placed: "Corner" has 4 in
// its first row and 1 in each of the other three, 7 in all.
int32_t LevelContent::countBlocks(const Level& level)
{
	int32_t count = 0;
	for (const std::wstring& row : level.rows)
		for (wchar_t c : row)
			count += isBlock(c) ? 1 : 0;
	return count;
}

bool LevelContent::write(ContentDatabase& database)
{
	int32_t global = 0;
	for (const Group& group : groups())
	{
		for (const Level& level : group.levels)
		{
			// Group and level names become part of the path, so two levels of one group must not
			// share a name. Renaming a level moves its assets but leaves their GUIDs as they were.
			const std::wstring folder = L"Levels/" + group.name + L"/" + level.name;
			Ref<script::Script> script = new script::Script(levelScript(level.twoDmode));
			if (!database.store(folder + L"/Script", scriptGuid(global), script))
				return false;

			Ref<LevelEntityData> entityData = new LevelEntityData();
			entityData->m_script = scriptGuid(global);
			// Every level refers to the first theme's block set, the one GameContent::themeVoxaSet
			// returns for theme 0.
			entityData->m_voxaSet = resource::ResourceRef<VoxaSet>(guids::levelVoxaSet());
			Ref<LayerEntityData> triggers = new LayerEntityData();
			triggers->setName(L"Triggers");
			triggers->m_enabled = true;
			// The ball starts resting on its block (its centre its radius above the walkable surface,
			// 0.125 above the block's centre); the game lifts it by "BallStartHeight".
			for (size_t row = 0; row < level.rows.size(); ++row)
			{
				const std::wstring& line = level.rows[row];
				// Rows are listed from far to near, so the index is turned round to put the last
				// row at z = 0. In "Corner", with four rows, the goal in row 0, column 3 lands at
				// x = 3, z = 3, and the start in row 3 at x = 0, z = 0.
				const float z = float(level.rows.size() - 1 - row);
				// Each row is walked to its own length, so rows may differ in length and a short
				// one simply ends in gaps.
				for (size_t column = 0; column < line.size(); ++column)
				{
					const wchar_t c = line[column];
					if (!isBlock(c))
						continue;
					const float x = float(column);
					entityData->m_voxas.push_back(placeBlock(c, x, z));
					// With more than one S, the last in reading order would win; without any, the
					// player transform keeps its default.
					if (c == L'S')
						entityData->m_playerTransform = Transform(Vector4(x, 0.125f + MeshContent::BallRadius, z, 1.0f), Quaternion::identity());
					else if (c == L't')
						triggers->getEntityData().push_back(bonusTrigger(x, z));
				}
			}

			Ref<LevelSceneData> sceneData = new LevelSceneData();
			sceneData->m_levelEntityData = entityData;
			// The trigger layer is added only when the map has a t, so most scenes carry no empty
			// layer.
			if (!triggers->getEntityData().empty())
				sceneData->m_cameraEntityData.push_back(triggers);
			if (!database.store(folder + L"/Scene", sceneGuid(global), sceneData))
				return false;
			// Advanced only after both stores, so that a level's script and scene are numbered
			// from the same index.
			++global;
		}
	}
	return true;
}

}
