#pragma once

#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Spray/Effect.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::spray
{

class EffectEntity;

//! A placed effect: the spatial description and the effect asset.
class EffectEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Null when the effect cannot be bound.
	Ref<EffectEntity> createEntity(resource::IResourceManager* resourceManager) const;

	void setEffect(const Guid& effect) { m_effect = effect; }

	const resource::ResourceRef<Effect>& getEffect() const { return m_effect; }

private:
	resource::ResourceRef<Effect> m_effect;
};

}
