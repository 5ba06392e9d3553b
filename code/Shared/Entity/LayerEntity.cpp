/*
 * Puts a group's update and drawing behind one flag, which scripts flip through the registered
 * methods. A new layer starts with the flag off, so its children are neither updated nor drawn
 * until it is enabled.
 */
#include "Script/AutoScriptClass.h"
#include "Script/IScriptManager.h"
#include "Shared/Entity/LayerEntity.h"
#include "World/WorldContext.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.LayerEntity", LayerEntity, GroupEntity)

LayerEntity::LayerEntity(const std::wstring& name)
:	m_name(name)
{
}

void LayerEntity::update(const EntityUpdate* update)
{
	// Time that passes while disabled is not gathered here for a later update.
	if (m_enabled)
		GroupEntity::update(update);
}

void LayerEntity::render(WorldContext* worldContext, WorldRenderView* worldRenderView)
{
	if (!m_enabled)
		return;
	// A child's renderer may change the layer; the children are held for the pass.
	const RefArray<Entity> children = getEntities();
	for (Entity* child : children)
		worldContext->render(worldRenderView, child);
}

namespace
{

// The script methods take no argument, so two wrappers supply the flag.
void scriptEnable(LayerEntity* layer)
{
	layer->setEnabled(true);
}

void scriptDisable(LayerEntity* layer)
{
	layer->setEnabled(false);
}

}

void registerLayerEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<LayerEntity>> layerClass = new script::AutoScriptClass<LayerEntity>();
	layerClass->addMethod(L"enable", &scriptEnable);
	layerClass->addMethod(L"disable", &scriptDisable);
	scriptManager->registerClass(layerClass);
}

}
