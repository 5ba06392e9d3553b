/*
 * Handles the part common to all sources: the serialized rate, and a bind that simply succeeds.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Source.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.Source", Source, ISerializable)

bool Source::serialize(ISerializer& serializer)
{
	return serializer >> Member<float>(L"rate", m_rate);
}

bool Source::bind(resource::IResourceManager*)
{
	return true;
}

}
