/*
 * Passes a stored level scene through a serializer: the level's description, then its camera
 * entities, then the camera controller, ending with false at the first that fails.
 */
#include "Core/Assert.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Scene/ISceneControllerData.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "World/Entity/EntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LevelSceneData", 3, LevelSceneData, ISerializable)

LevelSceneData::LevelSceneData() = default;

LevelSceneData::~LevelSceneData() = default;

bool LevelSceneData::serialize(ISerializer& s)
{
	// The assertion does not choose a layout: the same three members are read whatever the
	// version.
	KORVANE_ASSERT(s.getVersion() >= 3);
	if (!(s >> ObjectRefMember<LevelEntityData>(L"levelEntityData", m_levelEntityData)))
		return false;
	if (!(s >> RefArrayMember<world::EntityData>(L"cameraEntityData", m_cameraEntityData)))
		return false;
	return s >> ObjectRefMember<scene::ISceneControllerData>(L"cameraControllerData", m_cameraControllerData);
}

}
