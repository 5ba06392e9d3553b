#pragma once

#include <string>
#include "World/Entity/GroupEntity.h"

namespace korvane::script
{
class IScriptManager;
}

namespace korvane::world
{

class WorldContext;
class WorldRenderView;

/*! A named group of entities that can be switched off: a disabled layer neither updates nor
 * draws its children, which stay where they are.
 */
class LayerEntity : public GroupEntity
{
	KORVANE_RTTI_CLASS;

public:
	explicit LayerEntity(const std::wstring& name);

	void update(const EntityUpdate* update) override;

	//! Each child through the renderer of its type, while enabled.
	virtual void render(WorldContext* worldContext, WorldRenderView* worldRenderView);

	const std::wstring& getName() const { return m_name; }

	void setEnabled(bool enabled) { m_enabled = enabled; }

	bool isEnabled() const { return m_enabled; }

private:
	std::wstring m_name;
	bool m_enabled = false;
};

//! Registers "korvane.world.LayerEntity" with "enable" and "disable".
void registerLayerEntityClass(script::IScriptManager* scriptManager);

}
