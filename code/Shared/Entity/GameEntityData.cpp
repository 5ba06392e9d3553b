/*
 * Serializes a scripted entity's placement and resource tables, and binds those tables and a copy
 * of the script reference before an entity is made from them.
 */
#include "Core/Serialization/ObjectRefMember.h"
#include "Resource/IResourceManager.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/GameEntityData.h"
#include "Shared/Entity/GameEntityResources.h"
#include "World/Entity/Entity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameEntityData", GameEntityData, world::SpatialEntityData)

GameEntityData::GameEntityData() = default;

GameEntityData::~GameEntityData() = default;

bool GameEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	// At version 0 the data ends with the base members, and m_resources keeps its value, null in a
	// new object.
	if (s.getVersion() >= 1)
		return s >> ObjectRefMember<GameEntityResources>(L"resources", m_resources);
	return true;
}

bool GameEntityData::bindResources(resource::IResourceManager* resourceManager) const
{
	return m_resources ? m_resources->bind(resourceManager) : true;
}

bool GameEntityData::bindResourcesAndScript(resource::IResourceManager* resourceManager, const resource::ResourceRef<script::IScriptContext>& script,
	resource::ResourceRef<script::IScriptContext>& outScript) const
{
	// Null is ruled out first because the tables call through the manager without a check.
	if (!resourceManager || !bindResources(resourceManager))
		return false;
	// An earlier false leaves the caller's outScript untouched.
	outScript = script;
	return resourceManager->bind(outScript);
}

void GameEntityData::setResources(GameEntityResources* resources)
{
	m_resources = resources;
}

}
