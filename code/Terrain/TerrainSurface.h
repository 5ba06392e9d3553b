#pragma once

#include <vector>
#include "Core/Serialization/ISerializable.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"

namespace korvane::terrain
{

//! The surface shaders that bake a terrain patch's colour; only the first layer is used.
class TerrainSurface : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	std::vector<resource::ResourceRef<render::Shader>>& getLayers() { return m_layers; }

	const std::vector<resource::ResourceRef<render::Shader>>& getLayers() const { return m_layers; }

private:
	std::vector<resource::ResourceRef<render::Shader>> m_layers;
};

}
