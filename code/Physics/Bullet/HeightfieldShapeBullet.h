#pragma once

#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include "Physics/Resources/Heightfield.h"
#include "Resource/ResourceRef.h"

namespace korvane::physics
{

/*! A concave shape that answers the library's bounds and triangle queries from a heightfield
 * resource instead of keeping triangles: every triangle query yields a fixed 4 × 4 grid of
 * cells (32 triangles) over the query box, sampled at the cell corners.
 *
 * It reports the library's fast concave-mesh type (23), not the terrain type (24): under the
 * terrain type the library's ray test takes the shape for its own heightfield class, and the
 * custom concave type is the signed-distance shape in this library version. Type 23 goes the
 * generic concave path for contacts, rays and sweeps alike.
 */
class HeightfieldShapeBullet : public btConcaveShape
{
public:
	explicit HeightfieldShapeBullet(const resource::ResourceRef<Heightfield>& heightfield);

	~HeightfieldShapeBullet() override;

	void getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const override;

	void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;

	//! Kept and answered; bounds and triangles do not change.
	void setLocalScaling(const btVector3& scaling) override;

	const btVector3& getLocalScaling() const override;

	void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;

	const char* getName() const override;

private:
	// Validated at every query so that a reloaded heightfield is picked up.
	mutable resource::ResourceRef<Heightfield> m_heightfield;
	btVector3 m_localScaling;
};

}
