#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::scene
{
class ISceneControllerData;
}

namespace korvane::world
{
class EntityData;
}

namespace game
{

class LevelEntityData;

//! A level as stored: the level's description, its camera entities and its scripted camera controller.
class LevelSceneData : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	LevelSceneData();

	~LevelSceneData() override;

	//! Data older than version 3 is reported through an assertion and read with the current members.
	bool serialize(korvane::ISerializer& s) override;

	korvane::Ref<LevelEntityData> m_levelEntityData;
	korvane::RefArray<korvane::world::EntityData> m_cameraEntityData;
	//! The scripted camera controller; null when the level has none.
	korvane::Ref<korvane::scene::ISceneControllerData> m_cameraControllerData;
};

}
