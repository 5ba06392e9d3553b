/*
 * Loads the description of a mesh with a movie on it and builds the entity. Creation goes from the
 * size check to the movie, then the mesh, and last the entity with its render target and player;
 * the first failure returns null.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Mesh/MeshEntity.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.SwfMeshEntityData", 0, SwfMeshEntityData, world::SpatialEntityData)

bool SwfMeshEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"meshEntityData", m_meshEntityData)))
		return false;
	if (!(s >> resource::Member<flash::FlashMovie>(L"movie", m_movie)))
		return false;
	if (!(s >> Member<uint32_t>(L"textureWidth", m_textureWidth)))
		return false;
	return s >> Member<uint32_t>(L"textureHeight", m_textureHeight);
}

Ref<SwfMeshEntity> SwfMeshEntityData::createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager,
	render::IRenderSystem* renderSystem, SwfMeshDisplayRenderer* displayRenderer) const
{
	// Each side must be 1 to 4096: 4096 x 1 passes, 4097 x 1 does not.
	if (m_textureWidth == 0 || m_textureHeight == 0 || m_textureWidth > MaxTextureSize || m_textureHeight > MaxTextureSize)
	{
		log::error << L"SWF mesh entity failed; texture of " << m_textureWidth << L" x " << m_textureHeight << L" out of range" << Endl;
		return nullptr;
	}

	// Binds a copy, since this const method leaves m_movie as loaded.
	resource::ResourceRef<flash::FlashMovie> movie = m_movie;
	if (!resourceManager || !resourceManager->bind(movie))
		return nullptr;

	Ref<world::Entity> entity = builder ? builder->create(m_meshEntityData) : nullptr;
	Ref<mesh::MeshEntity> meshEntity = checkedCast<mesh::MeshEntity>(entity.ptr());
	if (!meshEntity)
		return nullptr;

	Ref<SwfMeshEntity> swfMesh = new SwfMeshEntity();
	if (!swfMesh->create(meshEntity, resourceManager, renderSystem, movie, displayRenderer, m_textureWidth, m_textureHeight))
		return nullptr;
	// Must follow create: the entity hands the transform to its inner mesh and ignores it while
	// there is none.
	swfMesh->setTransform(m_transform);
	return swfMesh;
}

}
