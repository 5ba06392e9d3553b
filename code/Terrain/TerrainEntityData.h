/*
 * Holds the settings from which TerrainEntity::create() builds a terrain. The entity takes over
 * the level distances at that point, so a later change here does not reach it, while the surface
 * object is shared between the two.
 */
#pragma once

#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
#include "Terrain/TerrainSurface.h"
#include "World/Entity/EntityData.h"

namespace korvane::terrain
{

//! Describes a terrain: its heightfield, patch shader, surface layers and level-of-detail distances.
class TerrainEntityData : public world::EntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const resource::ResourceRef<Heightfield>& getHeightfield() const { return m_heightfield; }

	void setHeightfield(const Guid& heightfield) { m_heightfield = heightfield; }

	const resource::ResourceRef<render::Shader>& getShader() const { return m_shader; }

	void setShader(const Guid& shader) { m_shader = shader; }

	TerrainSurface* getSurface() const { return m_surface; }

	void setSurface(TerrainSurface* surface) { m_surface = surface; }

	float getPatchLodDistance() const { return m_patchLodDistance; }

	void setPatchLodDistance(float patchLodDistance) { m_patchLodDistance = patchLodDistance; }

	float getSurfaceLodDistance() const { return m_surfaceLodDistance; }

	void setSurfaceLodDistance(float surfaceLodDistance) { m_surfaceLodDistance = surfaceLodDistance; }

private:
	resource::ResourceRef<Heightfield> m_heightfield;
	resource::ResourceRef<render::Shader> m_shader;
	Ref<TerrainSurface> m_surface;
	// Depth per geometry level: at 1500, level 1 starts at 1500, level 2 at 3000 and level 3 at
	// 4500.
	float m_patchLodDistance = 1500.0f;
	// Depth per surface level: at 100, a patch uses the 1024-texel surface below 100 and the
	// 128-texel one from 300 on.
	float m_surfaceLodDistance = 100.0f;
};

}
