#pragma once

#include <map>
#include <utility>
#include "Core/Memory/AlignedArray.h"
#include "Core/Ref.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "World/IEntityRenderer.h"

namespace korvane::mesh
{

/*! Culls instance mesh entities and collects the visible ones per mesh during a view's pass;
 * the view's flush lets each mesh draw its collection, mesh by mesh in address order.
 */
class InstanceMeshEntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	InstanceMeshEntityRenderer();

	~InstanceMeshEntityRenderer() override;

	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;

private:
	std::map<InstanceMesh*, std::pair<Ref<InstanceMesh>, AlignedArray<InstanceMesh::Instance>>> m_instances;
};

}
