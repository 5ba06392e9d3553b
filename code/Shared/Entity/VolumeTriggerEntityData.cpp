/*
 * Reads a trigger's description, the base class's members first, and creates the trigger from it
 * once its resources and script are bound.
 */
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.VolumeTriggerEntityData", 1, VolumeTriggerEntityData, GameEntityData)

VolumeTriggerEntityData::VolumeTriggerEntityData() = default;

VolumeTriggerEntityData::~VolumeTriggerEntityData() = default;

bool VolumeTriggerEntityData::serialize(ISerializer& s)
{
	if (!GameEntityData::serialize(s))
		return false;
	// The script is read only if the extent was, so the order of the two operands is the order in
	// the stored data.
	return s >> Member<Vector4>(L"extent", m_extent) && s >> resource::Member<script::IScriptContext>(L"script", m_script);
}

Ref<world::Entity> VolumeTriggerEntityData::createEntity(world::IEntityBuilder*, resource::IResourceManager* resourceManager, physics::PhysicsManager*) const
{
	resource::ResourceRef<script::IScriptContext> script;
	// Nothing is constructed unless this succeeds, so a trigger made here has had its script
	// bound.
	if (!bindResourcesAndScript(resourceManager, m_script, script))
		return nullptr;
	return new VolumeTriggerEntity(script, m_resources, getTransform(), m_extent);
}

}
