/*
 * Turns stored undergrowth settings into a running entity. Creation checks the density, binds the
 * three resources, makes the vertex buffer and fills the index buffer once, since the way a
 * plant's vertices connect does not change when it moves. The vertex contents are left to the
 * entity, and a failure at any step returns null before an entity exists.
 */
#include <vector>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Terrain/UndergrowthEntity.h"
#include "Terrain/UndergrowthEntityData.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.terrain.UndergrowthEntityData", 0, UndergrowthEntityData, world::EntityData)

bool UndergrowthEntityData::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, leaving those after it untouched.
	return world::EntityData::serialize(serializer) &&
		serializer >> resource::Member<Heightfield>(L"heightfield", m_heightfield) &&
		serializer >> resource::Member<MaterialMask>(L"materialMask", m_materialMask) &&
		serializer >> resource::Member<render::Shader>(L"shader", m_shader) &&
		serializer >> Member<int32_t>(L"density", m_density) &&
		serializer >> Member<float>(L"spreadDistance", m_spreadDistance) &&
		serializer >> Member<float>(L"cellRadius", m_cellRadius) &&
		serializer >> Member<float>(L"plantScale", m_plantScale);
}

Ref<UndergrowthEntity> UndergrowthEntityData::createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	if (!resourceManager || !renderSystem)
		return nullptr;
	// Sizes below follow from the density; outside this range they overflow or address past 16 bits.
	if (m_density < 1 || m_density > MaxDensity)
		return nullptr;

	// Binding works on local copies, so this const method leaves the stored references as they
	// are.
	resource::ResourceRef<Heightfield> heightfield = m_heightfield;
	resource::ResourceRef<MaterialMask> materialMask = m_materialMask;
	resource::ResourceRef<render::Shader> shader = m_shader;
	if (!resourceManager->bind(heightfield) || !heightfield.validate())
		return nullptr;
	if (!resourceManager->bind(materialMask) || !materialMask.validate())
		return nullptr;
	if (!resourceManager->bind(shader) || !shader.validate())
		return nullptr;

	const uint32_t density = uint32_t(m_density);
	// The offsets must match what UndergrowthPlacement writes: position in bytes 0 to 11, two
	// normal components in 12 to 15 and texture coordinates in 20 to 23. Bytes 16 to 19 belong to
	// no element.
	const render::VertexElements elements = {
		render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuNormal, render::DtHalf2, 12, 0),
		render::VertexElement(render::DuCustom, render::DtHalf2, 20, 0)
	};
	// A plant takes 8 vertices of 24 bytes, 192 in all, so 1000 plants need 192000 bytes.
	Ref<render::VertexBuffer> vertexBuffer = renderSystem->createVertexBuffer(elements, density * 192, true);
	if (!vertexBuffer)
		return nullptr;

	// A plant takes 12 indices of 2 bytes, hence 24 bytes.
	Ref<render::IndexBuffer> indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, density * 24, false);
	if (!indexBuffer)
		return nullptr;
	auto* index = static_cast<uint16_t*>(indexBuffer->lock());
	if (!index)
		return nullptr;
	for (uint32_t plant = 0; plant < density; ++plant)
	{
		// Plant 3 starts at vertex 24 and gets the quads 24 to 27 and 28 to 31, two triangles
		// each. At MaxDensity the last plant starts at 65528 and ends at 65535, the largest 16-bit
		// index.
		const uint16_t a = uint16_t(plant * 8);
		const uint16_t triangles[12] = { a, uint16_t(a + 1), uint16_t(a + 2), a, uint16_t(a + 2), uint16_t(a + 3), uint16_t(a + 4),
			uint16_t(a + 5), uint16_t(a + 6), uint16_t(a + 4), uint16_t(a + 6), uint16_t(a + 7) };
		for (uint16_t i : triangles)
			*index++ = i;
	}
	indexBuffer->unlock();

	// Four triangles a plant and the highest vertex index: 1000 plants give 4000 triangles over
	// vertices 0 to 7999.
	const render::Primitives primitives{ render::PtTriangles, true, 0, int32_t(density * 4), 0, int32_t(density * 8 - 1) };
	const UndergrowthEntity::Settings settings{ m_density, m_spreadDistance, m_cellRadius, m_plantScale };
	return new UndergrowthEntity(resourceManager, heightfield, materialMask, settings, vertexBuffer, indexBuffer, primitives, shader);
}

}
