/*
 * Takes the type record of each game class in a fixed list and hands it to the core's link helper.
 * It keeps no state of its own and has to run before stored data is read.
 */
#include "Core/Rtti/TypeInfo.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/LayerEntityData.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/GameTypes.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaInstanceData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntityData.h"

namespace game
{

// A class that only stored data names needs its own entry in this list, and its header above. The
// entries do not depend on each other, so their order carries no meaning.
void registerGameTypes()
{
	// Named here so that their object files, and with them their type records, are linked.
	const korvane::TypeInfo* const types[] = {
		&AchivementInfo::getClassTypeInfo(),
		&GameEntityResources::getClassTypeInfo(),
		&GameInfo::getClassTypeInfo(),
		&LayerEntityData::getClassTypeInfo(),
		&LevelEntityData::getClassTypeInfo(),
		&LevelGroup::getClassTypeInfo(),
		&LevelInfo::getClassTypeInfo(),
		&LevelSceneData::getClassTypeInfo(),
		&PickupEntityData::getClassTypeInfo(),
		&PlayerEntityData::getClassTypeInfo(),
		&SaveGameData::getClassTypeInfo(),
		&StaticGameInfo::getClassTypeInfo(),
		&TrailEntityData::getClassTypeInfo(),
		&VolumeTriggerEntityData::getClassTypeInfo(),
		&VoxaEntityData::getClassTypeInfo(),
		&VoxaInstanceData::getClassTypeInfo(),
		&VoxaSet::getClassTypeInfo(),
	};
	// Passing each record on gives it a real use in the program, which an array that nobody reads
	// would not.
	for (const korvane::TypeInfo* type : types)
		korvane::forceLinkType(*type);
}

}
