/*
 * Checks the runtime type records of the decoration, sound and camera classes against a table,
 * then creates the data classes from their names alone. The names matter because stored data
 * refers to types by them, so renaming a class here would break reading.
 */
#include "Common/TypeRecords.h"
#include "Mesh/MeshEntity.h"
#include "Shared/Camera/Camera.h"
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/BoidsEntityData.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/ClothEntityData.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "Shared/GameTypes.h"
#include "Shared/Sound/SoundEntity.h"
#include "Shared/Sound/SoundEntityData.h"
#include "Shared/Sound/SoundGroup.h"
#include "PlayerTestSupport.h"

namespace game::test
{

TEST(DecorationTypesTest, TypeRecordsOfTheDecorationSoundAndCamera)
{
	registerGameTypes();
	const TypeInfo& object = Object::getClassTypeInfo();
	// Held as references because the table below takes their addresses as the expected base types.
	const TypeInfo& spatial = world::SpatialEntity::getClassTypeInfo();
	const TypeInfo& spatialData = world::SpatialEntityData::getClassTypeInfo();
	// The flag that ends a row is true for exactly the four data types, which are the ones created
	// by name below; the entities and cameras have false.
	korvane::test::expectTypeRecords({
		{ BoidsEntity::getClassTypeInfo(), L"game.BoidsEntity", &spatial, 0, false },
		{ BoidsEntityData::getClassTypeInfo(), L"game.BoidsEntityData", &spatialData, 0, true },
		{ Camera::getClassTypeInfo(), L"game.Camera", &object, 0, false },
		{ ClothEntity::getClassTypeInfo(), L"game.ClothEntity", &spatial, 0, false },
		{ ClothEntityData::getClassTypeInfo(), L"game.ClothEntityData", &spatialData, 1, true },
		{ PlayerCamera::getClassTypeInfo(), L"game.PlayerCamera", &Camera::getClassTypeInfo(), 0, false },
		{ SoundEntity::getClassTypeInfo(), L"game.SoundEntity", &spatial, 0, false },
		{ SoundEntityData::getClassTypeInfo(), L"game.SoundEntityData", &spatialData, 0, true },
		{ SoundGroup::getClassTypeInfo(), L"game.SoundGroup", &object, 0, false },
		{ SwfMeshEntity::getClassTypeInfo(), L"game.SwfMeshEntity", &mesh::MeshEntity::getClassTypeInfo(), 0, false },
		{ SwfMeshEntityData::getClassTypeInfo(), L"game.SwfMeshEntityData", &spatialData, 0, true },
	});
	// The stored descriptions are made by name from the type names that stored data carries.
	for (const wchar_t* name : { L"game.BoidsEntityData", L"game.ClothEntityData", L"game.SoundEntityData", L"game.SwfMeshEntityData" })
	{
		// Looked up separately from the creation, so a failure tells an unregistered name from a
		// type that cannot be made.
		EXPECT_TRUE(TypeInfo::find(name)) << name;
		// The cast also requires the created object to derive from the spatial entity data, not
		// merely to exist.
		EXPECT_TRUE(checkedCast<world::SpatialEntityData>(TypeInfo::createInstanceByName(name))) << name;
	}
}

}
