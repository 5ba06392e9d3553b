/*
 * Passes a terrain's description through the serializer, the base class's part first and then its
 * own members in a fixed order.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Resource/Member.h"
#include "Terrain/TerrainEntityData.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.terrain.TerrainEntityData", 0, TerrainEntityData, world::EntityData)

bool TerrainEntityData::serialize(ISerializer& serializer)
{
	// A failure ends the chain at once, so later members keep their earlier values, such as the
	// default level distances.
	return world::EntityData::serialize(serializer) &&
		serializer >> resource::Member<Heightfield>(L"heightfield", m_heightfield) &&
		serializer >> resource::Member<render::Shader>(L"shader", m_shader) &&
		serializer >> ObjectRefMember<TerrainSurface>(L"surface", m_surface) &&
		serializer >> Member<float>(L"patchLodDistance", m_patchLodDistance) &&
		serializer >> Member<float>(L"surfaceLodDistance", m_surfaceLodDistance);
}

}
