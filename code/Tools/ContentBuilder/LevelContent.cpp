#include "Tools/ContentBuilder/LevelContent.h"

#include "Core/Math/Transform.h"
#include "Script/Script.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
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

/*! Every level starts with no score and not finished; the pickups' scripts add to "SCORE" and
 * the goal's sets "FINISHED".
 */
const wchar_t* const LevelScript = LR"(-- Level script: the score starts at nothing; the goal flower ends the level.
function eventInit(self, context)
	context:setParameter("SCORE", 0)
	context:setParameter("FINISHED", 0)
end

function eventTick(self, context, deltaTime)
end
)";

std::vector<LevelContent::Group> makeGroups()
{
	using L = LevelContent::Level;
	LevelContent::Group first{ L"Meadow", {} };
	first.levels = {
		L{ L"First Roll", L"Roll to the golden flower.", false, { L"S##G" } },
		L{ L"Corner", L"Turn at the corner.", false, { L"S##.", L"..#.", L"..#G" } },
		L{ L"Flowers", L"Take the flowers on the way.", false, { L"S#f#", L"...f", L"G#f#" } },
		L{ L"Slippery", L"Ice keeps you going.", false, { L"S#iii#G" } },
		L{ L"Brittle", L"Broken blocks fall after you.", false, { L"S#bb#", L"....b", L"G#bb#" } },
		L{ L"Glass Bridge", L"Press the button to light the glass.", false, { L"Ss#oooG" } },
		L{ L"Crossroads", L"Every arm holds a flower.", false, { L"..f..", L".f#f.", L"S###G", L"..#..", L"..f.." } },
		L{ L"Flat Land", L"Seen from the side.", true, { L"S#f#b#f#G" } },
		L{ L"Spiral", L"Keep to the path.", false, { L"S####", L"....#", L"G#f.#", L"#...#", L"####f" } },
		L{ L"Mixed", L"Ice, glass and broken blocks.", false, { L"Sii#s", L"....g", L"Gbb#g" } },
	};
	LevelContent::Group second{ L"Clouds", {} };
	second.levels = {
		L{ L"High Road", L"A long way up here.", false, { L"S#f#iii#f#G" } },
		L{ L"Last Step", L"The end is near.", false, { L"S#b#", L"...s", L"Goo#" } },
	};
	return { first, second };
}

bool isBlock(wchar_t c)
{
	return c != L'.' && c != L' ';
}

LevelEntityData::PlacedVoxa placeBlock(wchar_t c, float x, float z)
{
	LevelEntityData::PlacedVoxa voxa;
	voxa.m_transform = Transform(Vector4(x, 0.0f, z, 1.0f), Quaternion::identity());
	voxa.m_voxaInstanceId = LevelContent::BkNormal;
	switch (c)
	{
	case L'i':
		voxa.m_voxaInstanceId = LevelContent::BkIce;
		break;
	case L'g':
		voxa.m_voxaInstanceId = LevelContent::BkGhost;
		voxa.m_voxaSwitchedOn = true;
		break;
	case L'o':
		voxa.m_voxaInstanceId = LevelContent::BkGhost;
		break;
	case L'b':
		voxa.m_voxaInstanceId = LevelContent::BkBroken;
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
	default:
		break;
	}
	return voxa;
}

}

const std::vector<LevelContent::Group>& LevelContent::groups()
{
	static const std::vector<Group> made = makeGroups();
	return made;
}

Guid LevelContent::sceneGuid(int32_t globalLevel)
{
	return guids::make(guids::AreaLevel, uint16_t(globalLevel + 1));
}

Guid LevelContent::scriptGuid(int32_t globalLevel)
{
	return guids::make(guids::AreaScript, uint16_t(FirstLevelScript + globalLevel));
}

int32_t LevelContent::countFlowers(const Level& level)
{
	int32_t count = 0;
	for (const std::wstring& row : level.rows)
		for (wchar_t c : row)
			count += (c == L'f' || c == L'G') ? 1 : 0;
	return count;
}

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
			const std::wstring folder = L"Levels/" + group.name + L"/" + level.name;
			Ref<script::Script> script = new script::Script(LevelScript);
			if (!database.store(folder + L"/Script", scriptGuid(global), script))
				return false;

			Ref<LevelEntityData> entityData = new LevelEntityData();
			entityData->m_script = scriptGuid(global);
			entityData->m_voxaSet = resource::ResourceRef<VoxaSet>(guids::levelVoxaSet());
			// Rows run along +z, characters along +x. The ball starts resting on its block (its centre its
			// radius above the walkable surface, 0.125 above the block's centre); the game lifts it by "BallStartHeight".
			for (size_t row = 0; row < level.rows.size(); ++row)
			{
				const std::wstring& line = level.rows[row];
				for (size_t column = 0; column < line.size(); ++column)
				{
					const wchar_t c = line[column];
					if (!isBlock(c))
						continue;
					entityData->m_voxas.push_back(placeBlock(c, float(column), float(row)));
					if (c == L'S')
						entityData->m_playerTransform = Transform(Vector4(float(column), 0.125f + MeshContent::BallRadius, float(row), 1.0f), Quaternion::identity());
				}
			}

			Ref<LevelSceneData> sceneData = new LevelSceneData();
			sceneData->m_levelEntityData = entityData;
			if (!database.store(folder + L"/Scene", sceneGuid(global), sceneData))
				return false;
			++global;
		}
	}
	return true;
}

}
