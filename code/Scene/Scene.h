#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{
class Entity;
class IEntityManager;
class PostProcessSettings;
class WorldRenderSettings;
class WorldRenderView;
class WorldRenderer;
}

namespace korvane::scene
{

class ISceneController;

/*! A level's live 3D content: the entity tree, the manager naming its entities, an optional
 * controller and the scene's own copy of its render settings. Call destroy when unloading so
 * that the tree lets go of bodies and other resources before the scene is released.
 */
class Scene : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Scene(
		world::IEntityManager* entityManager,
		ISceneController* controller,
		world::Entity* rootEntity,
		world::WorldRenderSettings* worldRenderSettings,
		world::PostProcessSettings* postProcessSettings
	);

	~Scene() override;

	//! The controller first, then the entity tree with the delta time.
	void update(float time, float deltaTime);

	//! Has the world renderer build slot frame of the view from the root entity, when there is one.
	void build(world::WorldRenderer* worldRenderer, world::WorldRenderView& worldRenderView, int32_t frame);

	void destroy();

	Ref<world::IEntityManager> getEntityManager() const;

	Ref<world::Entity> getRootEntity() const;

	Ref<ISceneController> getController() const;

	Ref<world::WorldRenderSettings> getWorldRenderSettings() const;

	//! May be null.
	Ref<world::PostProcessSettings> getPostProcessSettings() const;

private:
	Ref<world::IEntityManager> m_entityManager;
	Ref<world::Entity> m_rootEntity;
	Ref<ISceneController> m_controller;
	Ref<world::WorldRenderSettings> m_worldRenderSettings;
	Ref<world::PostProcessSettings> m_postProcessSettings;
};

}
