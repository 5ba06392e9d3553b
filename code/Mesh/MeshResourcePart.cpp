/*
 * Stores the part lists of mesh assets and converts them for drawing: buildMeshParts swaps
 * technique names for handles, and meshPartsInRange then checks the part numbers against a render
 * mesh.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Mesh/MeshResourcePart.h"
#include "Render/ParameterHandle.h"

namespace korvane::mesh
{

bool MeshResourcePart::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, leaving the later ones untouched.
	return serializer >> Member<std::wstring>(L"shaderTechnique", shaderTechnique) && serializer >> Member<uint32_t>(L"meshPart", meshPart) &&
		serializer >> Member<bool>(L"opaque", opaque);
}

bool serializeMeshResourceParts(ISerializer& serializer, MeshResourceParts& parts)
{
	using PartListMember = VectorMember<MeshResourcePart, ValueObjectMember<MeshResourcePart>>;
	using PartsMember = MapMember<std::wstring, std::vector<MeshResourcePart>, Member<std::wstring>, PartListMember>;
	return serializer >> PartsMember(L"parts", parts);
}

MeshParts buildMeshParts(const MeshResourceParts& parts)
{
	MeshParts built;
	for (const auto& [technique, list] : parts)
	{
		// The entry is made even when the list is empty, so a technique without parts is still
		// present in the result.
		std::vector<MeshPart>& target = built[render::getParameterHandle(technique)];
		for (const MeshResourcePart& part : list)
			target.push_back({ render::getParameterHandle(part.shaderTechnique), part.meshPart, part.opaque });
	}
	return built;
}

bool meshPartsInRange(const MeshParts& parts, uint32_t partCount)
{
	for (const auto& [technique, list] : parts)
	{
		for (const MeshPart& part : list)
		{
			// Part numbers start at 0: a count of 3 allows 0 to 2. With no parts at all the answer
			// is true.
			if (part.meshPart >= partCount)
				return false;
		}
	}
	return true;
}

}
