#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane
{
class ISerializer;
}

namespace korvane::mesh
{

/*! One stored draw of a mesh asset: which render-mesh part to draw with which shader technique,
 * and whether it is opaque. The static, skinned, instance and blend resources share it.
 */
struct MeshResourcePart
{
	std::wstring shaderTechnique;
	uint32_t meshPart = 0;
	bool opaque = true;

	bool serialize(ISerializer& serializer);
};

//! Parts per world technique name, in name order.
using MeshResourceParts = std::map<std::wstring, std::vector<MeshResourcePart>>;

//! A resource part with its names turned into parameter handles.
struct MeshPart
{
	int32_t shaderTechnique = 0;
	uint32_t meshPart = 0;
	bool opaque = true;
};

//! Parts per world technique handle.
using MeshParts = std::map<int32_t, std::vector<MeshPart>>;

//! The member "parts": technique name and part list pairs; a repeated name keeps its last list.
bool serializeMeshResourceParts(ISerializer& serializer, MeshResourceParts& parts);

//! Handles for every name, in map order, then list order.
MeshParts buildMeshParts(const MeshResourceParts& parts);

//! True when every part names a render-mesh part below partCount.
bool meshPartsInRange(const MeshParts& parts, uint32_t partCount);

}
