#pragma once

#include <map>
#include <string>
#include "Mesh/IMeshResource.h"
#include "Mesh/MeshResourceShaderParts.h"

namespace korvane::mesh
{

//! A skinned mesh asset: as a static mesh asset, plus the bone map from bone names to indices.
class SkinnedMeshResource : public IMeshResource, public MeshResourceShaderParts
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshResourcePart;

	bool serialize(ISerializer& serializer) override;

	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;

	std::map<std::wstring, int32_t>& getBoneMap() { return m_boneMap; }

	const std::map<std::wstring, int32_t>& getBoneMap() const { return m_boneMap; }

private:
	std::map<std::wstring, int32_t> m_boneMap;
};

}
