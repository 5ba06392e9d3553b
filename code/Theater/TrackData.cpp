/*
 * Reads and writes one track member by member, the class version deciding which members the data
 * holds.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Theater/TrackData.h"

namespace korvane::theater
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.theater.TrackData", 2, TrackData, ISerializable)

bool TrackData::serialize(ISerializer& serializer)
{
	// Version 0 has the entity and the path, version 1 adds the three loop values, and version 2
	// adds the look-at entity ahead of the path. Members the data lacks keep their values.
	const int32_t version = serializer.getVersion();
	if (!(serializer >> ObjectRefMember<world::EntityData>(L"entityData", m_entityData)))
		return false;
	if (version >= 2 && !(serializer >> ObjectRefMember<world::EntityData>(L"lookAtEntityData", m_lookAtEntityData)))
		return false;
	if (!(serializer >> ValueObjectMember<TransformPath>(L"path", m_path)))
		return false;
	if (version >= 1)
	{
		return serializer >> Member<float>(L"loopStart", m_loopStart) &&
			serializer >> Member<float>(L"loopEnd", m_loopEnd) &&
			serializer >> Member<float>(L"loopEase", m_loopEase);
	}
	return true;
}

}
