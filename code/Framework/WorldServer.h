#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Ref.h"
#include "Framework/IWorldServer.h"

namespace korvane::scene
{
class SceneFactory;
}

namespace korvane::world
{
class EntityBuilder;
}

namespace palisar
{

class IRenderServer;
class IResourceServer;

/*! Owns the entity builder every server adds its entity factories to, registers the post-process
 * and scene factories, and makes world renderers with the standard entity renderers plus a
 * state's own. Shadow quality and multisample count apply to scenes and world renderers made
 * after a reconfiguration; those made before keep theirs.
 */
class WorldServer : public IWorldServer
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t FrameCount = 3;

	WorldServer();

	~WorldServer() override;

	//! Always succeeds.
	bool create(const korvane::Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer);

	void createResourceFactories(IEnvironment* environment) override;

	void createEntityFactories(IEnvironment* environment) override;

	bool reconfigure(const korvane::Settings* settings) override;

	/*! The builder lets go of its factories and of the last build's entities, which hold objects of
	 * the servers destroyed after this one; the scene factory, which holds the emptied builder,
	 * stays with the resource manager until the server goes.
	 */
	void destroy() override;

	korvane::world::IEntityBuilder* getEntityBuilder() override;

	korvane::Ref<korvane::world::WorldRenderer> createWorldRenderer(const korvane::world::WorldRenderSettings* settings, korvane::world::WorldEntityRenderers* extraRenderers) override;

	int32_t getFrameCount() const override { return FrameCount; }

	int32_t getMultiSample() const { return m_multiSample.load(std::memory_order_relaxed); }

private:
	korvane::Ref<korvane::world::EntityBuilder> m_entityBuilder;
	korvane::Ref<IRenderServer> m_renderServer;
	korvane::Ref<IResourceServer> m_resourceServer;
	korvane::Ref<korvane::scene::SceneFactory> m_sceneFactory;
	// Set by reconfiguration on the main thread; world renderers may be made by a loader thread.
	std::atomic<int32_t> m_multiSample{ 0 };
};

}
