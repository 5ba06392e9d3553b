/*
 * Answers the library's bounds and triangle queries from a heightfield resource, sampling heights
 * on demand. Each query validates the resource first; without it the bounds shrink to a point and
 * no triangles are produced.
 */
#include <cmath>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include "Physics/Bullet/HeightfieldShapeBullet.h"

namespace korvane::physics
{

HeightfieldShapeBullet::HeightfieldShapeBullet(const resource::ResourceRef<Heightfield>& heightfield)
	: m_heightfield(heightfield)
	, m_localScaling(1.0f, 1.0f, 1.0f)
{
	m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
}

HeightfieldShapeBullet::~HeightfieldShapeBullet() = default;

void HeightfieldShapeBullet::getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const
{
	// The library passes its bounds uninitialized: without a heightfield (flushed while running)
	// they become a point at the shape's origin rather than whatever the stack held.
	if (!m_heightfield.validate())
	{
		aabbMin = transform.getOrigin();
		aabbMax = transform.getOrigin();
		return;
	}
	const Vector4& extent = m_heightfield.get()->getWorldExtent();
	const btVector3 half(extent.x * 0.5f, extent.y * 0.5f, extent.z * 0.5f);
	// The absolute basis turns the half extents into those of the box around the rotated shape:
	// (10, 5, 20) turned by 90 degrees about y becomes (20, 5, 10), before the margin is added.
	const btMatrix3x3 absolute = transform.getBasis().absolute();
	const btVector3 e = btVector3(absolute[0].dot(half), absolute[1].dot(half), absolute[2].dot(half)) + btVector3(getMargin(), getMargin(), getMargin());
	aabbMin = transform.getOrigin() - e;
	aabbMax = transform.getOrigin() + e;
}

void HeightfieldShapeBullet::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const
{
	if (!m_heightfield.validate())
		return;
	const Heightfield* heightfield = m_heightfield.get();

	// Widened by at least one unit and rounded outwards: 2.3 to 4.6 becomes 1 to 6, so each of the
	// four cells is 1.25 wide. The box's height range is not used.
	const float x0 = std::floor(aabbMin.x() - 1.0f);
	const float x1 = std::ceil(aabbMax.x() + 1.0f);
	const float z0 = std::floor(aabbMin.z() - 1.0f);
	const float z1 = std::ceil(aabbMax.z() + 1.0f);

	for (int i = 0; i < 4; ++i)
	{
		const float xa = x0 + float(i) * (x1 - x0) * 0.25f;
		const float xb = x0 + float(i + 1) * (x1 - x0) * 0.25f;
		for (int j = 0; j < 4; ++j)
		{
			const float za = z0 + float(j) * (z1 - z0) * 0.25f;
			const float zb = z0 + float(j + 1) * (z1 - z0) * 0.25f;

			const float haa = heightfield->getWorldHeight(xa, za);
			const float hba = heightfield->getWorldHeight(xb, za);
			const float hbb = heightfield->getWorldHeight(xb, zb);
			const float hab = heightfield->getWorldHeight(xa, zb);

			// Both halves are wound so that their normals point up (+y). Neighbouring cells
			// compute a shared edge by the same expression, so no gap opens between them.
			btVector3 first[3] = { btVector3(xa, haa, za), btVector3(xa, hab, zb), btVector3(xb, hbb, zb) };
			callback->processTriangle(first, 0, 0);
			btVector3 second[3] = { btVector3(xb, hbb, zb), btVector3(xb, hba, za), btVector3(xa, haa, za) };
			callback->processTriangle(second, 0, 1);
		}
	}
}

void HeightfieldShapeBullet::setLocalScaling(const btVector3& scaling)
{
	m_localScaling = scaling;
}

const btVector3& HeightfieldShapeBullet::getLocalScaling() const
{
	return m_localScaling;
}

void HeightfieldShapeBullet::calculateLocalInertia(btScalar mass, btVector3& inertia) const
{
	// With zero inertia the library gives a body zero inverse inertia, so torques cannot turn it.
	inertia.setValue(0.0f, 0.0f, 0.0f);
}

const char* HeightfieldShapeBullet::getName() const
{
	return "HEIGHTFIELD";
}

}
