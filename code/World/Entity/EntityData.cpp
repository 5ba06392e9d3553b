/*
 * Serializes the name, the one field each description has, and returns the serializer's result.
 */
#include "Core/Serialization/ISerializer.h"
#include "World/Entity/EntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.EntityData", EntityData, ISerializable)

bool EntityData::serialize(ISerializer& serializer)
{
	return serializer >> Member<std::wstring>(L"name", m_name);
}

}
