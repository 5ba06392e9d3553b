#pragma once

#include "Core/Ref.h"
#include "Framework/IResourceServer.h"

namespace palisar
{

/*! Owns the one resource manager and registers the factories of the asset modules that have no
 * server of their own. It has no destroy: the manager lives as long as the application.
 */
class ResourceServer : public IResourceServer
{
	KORVANE_RTTI_CLASS;

public:
	ResourceServer();

	//! Drops the factories, which hold builders and managers that hold the resource manager.
	~ResourceServer() override;

	//! Always succeeds.
	bool create();

	void createResourceFactories(IEnvironment* environment) override;

	korvane::resource::IResourceManager* getResourceManager() override { return m_resourceManager; }

private:
	korvane::Ref<korvane::resource::IResourceManager> m_resourceManager;
};

}
