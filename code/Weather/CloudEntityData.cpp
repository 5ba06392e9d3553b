/*
 * Reads and writes a placed cloud's settings and turns them into a live entity. Serialization
 * fills the members first; creation then binds copies of the resource references, hands them to a
 * new entity together with the slice and refresh settings, and places it last. A failure at a
 * required step yields null rather than a half-made cloud.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.weather.CloudEntityData", 1, CloudEntityData, world::SpatialEntityData)

bool CloudEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;
	if (!(serializer >> resource::Member<render::Shader>(L"particleShader", m_particleShader)))
		return false;
	if (!(serializer >> resource::Member<render::ITexture>(L"particleTexture", m_particleTexture)))
		return false;
	if (!(serializer >> resource::Member<render::Shader>(L"impostorShader", m_impostorShader)))
		return false;
	// The mask is asked for from version 1 on, so data stored as version 0 still loads and leaves
	// the mask reference as it was.
	if (serializer.getVersion() >= 1 && !(serializer >> resource::Member<CloudMask>(L"mask", m_mask)))
		return false;
	// The chain stops at the first member that fails. Slice count and resolution get no limits
	// here; CloudEntity::create refuses values that are too large.
	return serializer >> Member<uint32_t>(L"impostorTargetResolution", m_impostorTargetResolution) &&
		serializer >> Member<uint32_t>(L"impostorSliceCount", m_impostorSliceCount) &&
		serializer >> Member<uint32_t>(L"updateFrequency", m_updateFrequency) &&
		serializer >> Member<float>(L"updatePositionThreshold", m_updatePositionThreshold, 0.0f, Member<float>::MaxLimit) &&
		serializer >> Member<float>(L"updateDirectionThreshold", m_updateDirectionThreshold, 0.0f, 180.0f) &&
		serializer >> ValueObjectMember<CloudParticleData>(L"particleData", m_particleData);
}

Ref<CloudEntity> CloudEntityData::createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	if (!resourceManager || !renderSystem)
		return nullptr;

	// The entity binds references of its own; the stored ones stay as read.
	resource::ResourceRef<render::Shader> particleShader = m_particleShader;
	resource::ResourceRef<render::ITexture> particleTexture = m_particleTexture;
	resource::ResourceRef<render::Shader> impostorShader = m_impostorShader;
	resource::ResourceRef<CloudMask> mask = m_mask;
	if (!resourceManager->bind(particleShader) || !particleShader.validate())
		return nullptr;
	if (!resourceManager->bind(particleTexture) || !particleTexture.validate())
		return nullptr;
	if (!resourceManager->bind(impostorShader) || !impostorShader.validate())
		return nullptr;
	// Neither result decides anything: the cloud is created with whatever state the mask reference
	// ends in.
	if (resourceManager->bind(mask))
		mask.validate();

	Ref<CloudEntity> entity = new CloudEntity();
	if (!entity->create(renderSystem, particleShader, particleTexture, impostorShader, mask, m_impostorTargetResolution, m_impostorSliceCount,
			m_updateFrequency, m_updatePositionThreshold, m_updateDirectionThreshold, m_particleData))
		return nullptr;
	// Reached only once create has succeeded; the transform is inherited from the base data.
	entity->setTransform(m_transform);
	return entity;
}

}
