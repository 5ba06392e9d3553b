/*
 * Reads a trail's settings in a fixed order and builds the trail from them once its shader is
 * bound.
 */
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.TrailEntityData", 0, TrailEntityData, world::EntityData)

bool TrailEntityData::serialize(ISerializer& s)
{
	// The first member that fails ends the reading, and the ones after it keep their earlier
	// values.
	if (!(s >> resource::Member<render::Shader>(L"shader", m_shader)))
		return false;
	if (!(s >> Member<float>(L"minDistance", m_minDistance, 0.0f)))
		return false;
	if (!(s >> Member<float>(L"breakDistance", m_breakDistance, 0.0f)))
		return false;
	return s >> Member<float>(L"width", m_width, 0.0f);
}

Ref<TrailEntity> TrailEntityData::createEntity(resource::IResourceManager* resourceManager) const
{
	// Binding works on a copy, since this method is const and the description keeps its reference
	// as it was read.
	resource::ResourceRef<render::Shader> shader = m_shader;
	if (!resourceManager || !resourceManager->bind(shader))
		return nullptr;
	return new TrailEntity(shader, m_minDistance, m_width);
}

}
