#pragma once

#include "Core/Guid.h"
#include "Mesh/MeshResourcePart.h"

namespace korvane::mesh
{

/*! What the static, skinned, instance and blend resources store first: the shader's GUID
 * ("shader") and the parts per world technique ("parts").
 */
class MeshResourceShaderParts
{
public:
	void setShader(const Guid& shader) { m_shader = shader; }

	const Guid& getShader() const { return m_shader; }

	MeshResourceParts& getParts() { return m_parts; }

	const MeshResourceParts& getParts() const { return m_parts; }

protected:
	Guid m_shader;
	MeshResourceParts m_parts;

	bool serializeShaderParts(ISerializer& serializer);
};

}
