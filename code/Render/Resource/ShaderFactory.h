#pragma once

#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{

class IRenderSystem;

/*! Makes shaders from the shader resources of the database: one program per combination
 * (a shader graph is compiled first), textures bound through the resource manager, and the
 * technique "Default" selected. Any failure gives null, without a message of its own.
 */
class ShaderFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	ShaderFactory(db::Database* database, IRenderSystem* renderSystem);

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<IRenderSystem> m_renderSystem;
};

}
