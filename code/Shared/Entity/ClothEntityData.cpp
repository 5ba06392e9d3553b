/*
 * Reads and writes the description of a cloth sheet and turns it into a live entity. Members are
 * taken in a fixed order, with the stored version choosing how the grid's resolution is read. To
 * make the entity, the shader is bound first, then the grid is built, and only then are nodes
 * anchored and the transform set, since anchoring needs nodes that exist.
 */
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/ClothEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.ClothEntityData", 1, ClothEntityData, world::SpatialEntityData)

bool ClothEntityData::Anchor::serialize(ISerializer& s)
{
	if (!(s >> Member<uint32_t>(L"x", x)))
		return false;
	return s >> Member<uint32_t>(L"y", y);
}

bool ClothEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	if (!(s >> resource::Member<render::Shader>(L"shader", m_shader)))
		return false;
	if (s.getVersion() >= 1)
	{
		if (!(s >> Member<uint32_t>(L"resolutionX", m_resolutionX)))
			return false;
		if (!(s >> Member<uint32_t>(L"resolutionY", m_resolutionY)))
			return false;
	}
	else
	{
		// Version 0 holds one number for both axes: a stored 12 gives a grid of 12 by 12.
		uint32_t resolution = m_resolutionX;
		if (!(s >> Member<uint32_t>(L"resolution", resolution)))
			return false;
		m_resolutionX = m_resolutionY = resolution;
	}
	if (!(s >> Member<float>(L"scale", m_scale)))
		return false;
	if (!(s >> VectorMember<Anchor, ValueObjectMember<Anchor>>(L"anchors", m_anchors)))
		return false;
	if (!(s >> Member<uint32_t>(L"solverIterations", m_solverIterations)))
		return false;
	return s >> Member<float>(L"damping", m_damping);
}

Ref<ClothEntity> ClothEntityData::createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	resource::ResourceRef<render::Shader> shader = m_shader;
	if (!resourceManager || !resourceManager->bind(shader))
		return nullptr;

	Ref<ClothEntity> cloth = new ClothEntity(shader);
	if (!cloth->create(renderSystem, m_resolutionX, m_resolutionY, m_scale, m_damping, m_solverIterations))
		return nullptr;

	// An anchor past the last column addresses a node of a later row; one past the grid is ignored.
	const uint64_t nodeCount = uint64_t(m_resolutionX) * m_resolutionY;
	for (const Anchor& anchor : m_anchors)
	{
		// Computed in 64 bits so a large anchor cannot wrap round to a small index. In a 10 by 10
		// grid, x 12 and y 1 give 22, the third node of the third row.
		const uint64_t index = uint64_t(anchor.x) + uint64_t(anchor.y) * m_resolutionX;
		if (index < nodeCount)
			cloth->anchorNode(uint32_t(index));
	}
	cloth->setTransform(m_transform);
	return cloth;
}

}
