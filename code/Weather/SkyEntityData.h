#pragma once

#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/EntityData.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::weather
{

class SkyEntity;

//! A scene's sky: only the shader; the dome is the same for every sky.
class SkyEntityData : public world::EntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Null when the shader cannot be bound or a buffer cannot be made.
	Ref<SkyEntity> createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const;

	void setShader(const Guid& guid) { m_shader = guid; }

	const resource::ResourceRef<render::Shader>& getShader() const { return m_shader; }

private:
	resource::ResourceRef<render::Shader> m_shader;
};

}
