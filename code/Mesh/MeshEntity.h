#pragma once

#include "Core/Math/Transform.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{
class WorldContext;
class WorldRenderView;
}

namespace korvane::mesh
{

class IMeshParameterCallback;

/*! Base of every mesh entity. Keeps the newest transform and the one of the start of the
 * simulation step, so that frames between steps draw an interpolated placement. Until the first
 * render the previous transform follows every setTransform, so an entity placed after its
 * creation does not seem to move from where it was constructed.
 */
class MeshEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	explicit MeshEntity(const Transform& transform);

	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! Queues the entity's render blocks; the renderer has culled it and gives the sort distance.
	virtual void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) = 0;

	//! Between the previous transform (interval 0) and the current one (interval 1).
	Transform getInterpolatedTransform(float interval) const;

	void setUserParameter(float userParameter) { m_userParameter = userParameter; }

	float getUserParameter() const { return m_userParameter; }

	void setParameterCallback(IMeshParameterCallback* parameterCallback) { m_parameterCallback = parameterCallback; }

	IMeshParameterCallback* getParameterCallback() const { return m_parameterCallback; }

	const Transform& getTransformPrevious() const { return m_transformPrevious; }

	bool isFirst() const { return m_first; }

protected:
	Transform m_transform;
	Transform m_transformPrevious;
	float m_userParameter = 0.0f;
	IMeshParameterCallback* m_parameterCallback = nullptr;
	bool m_first = true;
};

}
