/*
 * Serializes the list of surface shaders as resource references, each element going through the
 * same resource member type as a single shader reference would.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/VectorMember.h"
#include "Resource/Member.h"
#include "Terrain/TerrainSurface.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.terrain.TerrainSurface", 0, TerrainSurface, ISerializable)

bool TerrainSurface::serialize(ISerializer& serializer)
{
	using ShaderRef = resource::ResourceRef<render::Shader>;
	return serializer >> VectorMember<ShaderRef, resource::Member<render::Shader>>(L"layers", m_layers);
}

}
