/*
 * Serializes the shader's id and then the parts, which are not attempted if the shader fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Mesh/MeshResourceShaderParts.h"

namespace korvane::mesh
{

bool MeshResourceShaderParts::serializeShaderParts(ISerializer& serializer)
{
	return serializer >> Member<Guid>(L"shader", m_shader) && serializeMeshResourceParts(serializer, m_parts);
}

}
