#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
#include "Terrain/MaterialMask.h"
#include "World/Entity/EntityData.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::terrain
{

class UndergrowthEntity;

//! Describes undergrowth: the ground, where plants may grow, their shader, count and spread.
class UndergrowthEntityData : public world::EntityData
{
	KORVANE_RTTI_CLASS;

public:
	//! The most plants 16-bit indices can address (eight vertices each).
	static constexpr int32_t MaxDensity = 8192;

	bool serialize(ISerializer& serializer) override;

	/*! The entity, or null when a reference cannot be bound, a buffer cannot be made, or the
	 * density is not between 1 and MaxDensity.
	 */
	Ref<UndergrowthEntity> createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const;

	void setHeightfield(const Guid& heightfield) { m_heightfield = heightfield; }

	void setMaterialMask(const Guid& materialMask) { m_materialMask = materialMask; }

	void setShader(const Guid& shader) { m_shader = shader; }

	int32_t getDensity() const { return m_density; }

	void setDensity(int32_t density) { m_density = density; }

	float getSpreadDistance() const { return m_spreadDistance; }

	void setSpreadDistance(float spreadDistance) { m_spreadDistance = spreadDistance; }

	float getCellRadius() const { return m_cellRadius; }

	void setCellRadius(float cellRadius) { m_cellRadius = cellRadius; }

	float getPlantScale() const { return m_plantScale; }

	void setPlantScale(float plantScale) { m_plantScale = plantScale; }

private:
	resource::ResourceRef<Heightfield> m_heightfield;
	resource::ResourceRef<MaterialMask> m_materialMask;
	resource::ResourceRef<render::Shader> m_shader;
	int32_t m_density = 1000;
	float m_spreadDistance = 30.0f;
	float m_cellRadius = 20.0f;
	float m_plantScale = 1.0f;
};

}
