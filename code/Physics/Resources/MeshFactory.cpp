/*
 * Turns a database asset into a collision mesh: finds the instance, checks its type, then lets
 * Mesh read the "Data" stream. Every failure ends in null.
 */
#include "Core/Io/IStream.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Physics/Resources/Mesh.h"
#include "Physics/Resources/MeshFactory.h"
#include "Physics/Resources/MeshResource.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.MeshFactory", MeshFactory, resource::IResourceFactory)

MeshFactory::MeshFactory(db::Database* database)
	: m_database(database)
{
}

MeshFactory::~MeshFactory() = default;

MeshFactory::TypeSet MeshFactory::getResourceTypes() const
{
	return { &Mesh::getClassTypeInfo() };
}

bool MeshFactory::isCacheable() const
{
	return true;
}

Ref<Object> MeshFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	Ref<db::Instance> instance = m_database->getInstance(guid);
	if (!instance)
		return nullptr;
	// Only the type matters, as the resource object carries no data, so it is not kept.
	if (!checkedCast<MeshResource>(instance->getObject().ptr()))
		return nullptr;
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;
	Ref<Mesh> mesh = new Mesh();
	// Dropping the mesh does not skip the close below, which runs after success and failure alike.
	if (!mesh->read(stream))
		mesh = nullptr;
	stream->close();
	return mesh;
}

}
