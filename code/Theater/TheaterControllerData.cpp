/*
 * Turns stored track descriptions into a running theater controller, and reads or writes that
 * stored form. For each track the entity builder is asked for the entity belonging to the track's
 * description, and only a spatial entity lets the track through. The tracks that remain go, with
 * the duration and the loop flag, into one new controller.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Theater/TheaterController.h"
#include "Theater/TheaterControllerData.h"
#include "Theater/Track.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::theater
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.theater.TheaterControllerData", 1, TheaterControllerData, scene::ISceneControllerData)

Ref<scene::ISceneController> TheaterControllerData::createController(world::IEntityBuilder* entityBuilder, world::IEntityManager*) const
{
	// A missing builder is the one case that gives null; when every track is skipped the scene
	// still gets a controller, with an empty track list.
	if (!entityBuilder)
		return nullptr;

	RefArray<Track> tracks;
	for (const TrackData* trackData : m_trackData)
	{
		if (!trackData)
			continue;
		const world::EntityData* entityData = trackData->getEntityData();
		Ref<world::Entity> built = entityData ? entityBuilder->get(entityData) : nullptr;
		Ref<world::SpatialEntity> entity = checkedCast<world::SpatialEntity>(built.ptr());
		if (!entity)
		{
			// One track without its entity must not take the whole scene down with it.
			log::warning << L"Theater track skipped; no spatial entity was built from \""
				<< (entityData ? entityData->getName() : std::wstring()) << L"\"" << Endl;
			continue;
		}

		// The look-at target is optional: if it comes out null the track is still made, without a
		// warning.
		const world::EntityData* lookAtData = trackData->getLookAtEntityData();
		Ref<world::Entity> lookAtBuilt = lookAtData ? entityBuilder->get(lookAtData) : nullptr;
		Ref<world::SpatialEntity> lookAt = checkedCast<world::SpatialEntity>(lookAtBuilt.ptr());

		tracks.push_back(new Track(entity, lookAt, trackData->getPath(), trackData->getLoopStart(), trackData->getLoopEnd(),
			trackData->getLoopEase()));
	}
	return new TheaterController(m_duration, m_loop, tracks);
}

bool TheaterControllerData::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<float>(L"duration", m_duration)))
		return false;
	// Data of version 0 has no loop member, so m_loop keeps the value it had, which is true in a
	// new object.
	if (serializer.getVersion() >= 1 && !(serializer >> Member<bool>(L"loop", m_loop)))
		return false;
	return serializer >> RefArrayMember<TrackData>(L"trackData", m_trackData);
}

}
