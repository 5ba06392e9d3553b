#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Physics/CollisionListener.h"
#include "Physics/CollisionPair.h"
#include "Physics/QueryResult.h"

namespace korvane::physics
{

class Body;
class BodyDesc;
class Joint;
class JointDesc;
struct CollisionInfo;

//! Query-type bits of querySpatial.
enum QueryType : uint32_t
{
	QtStatic = 1,
	QtDynamic = 2,
	QtAll = QtStatic | QtDynamic
};

/*! The simulated world. Collisions are delivered to listeners only from inside update, on the
 * thread that runs it; the listener lists are not locked.
 */
class PhysicsManager : public Object
{
	KORVANE_RTTI_CLASS;

public:
	~PhysicsManager() override;

	virtual bool create(float simulationDeltaTime) = 0;

	virtual void destroy() = 0;

	virtual void setGravity(const Vector4& gravity) = 0;

	virtual Vector4 getGravity() const = 0;

	//! A new body outside the simulation: place it, then enable it. Null on failure.
	virtual Ref<Body> createBody(const BodyDesc* desc) = 0;

	//! Anchor and axes of the description are given in the frame of transform; body2 may be null.
	virtual Ref<Joint> createJoint(const JointDesc* desc, const Transform& transform, Body* body1, Body* body2) = 0;

	virtual void update() = 0;

	virtual int32_t getCollidingPairs(std::vector<CollisionPair>& outPairs) const = 0;

	virtual bool queryRay(const Vector4& at, const Vector4& direction, float maxLength, const Body* ignoreBody, QueryResult& outResult) const = 0;

	virtual uint32_t querySpatial(const Vector4& at, float radius, uint32_t queryTypes, RefArray<Body>& outBodies) const = 0;

	virtual bool querySweep(const Vector4& at, const Vector4& direction, float maxLength, float radius, uint32_t groupMask, const Body* ignoreBody, QueryResult& outResult) const = 0;

	//! Adds to both counters without zeroing them first.
	virtual void getBodyCount(int32_t& outCount, int32_t& outActiveCount) const = 0;

	void addCollisionListener(CollisionListener* listener);

	//! Delivers to the manager being updated: its listeners, then body1's, then body2's.
	void notifyCollisionListeners(const CollisionInfo& collisionInfo);

	//! The manager inside update, or null.
	static PhysicsManager* getUpdatingManager();

protected:
	//! Puts manager in the updating slot and answers the one that was there.
	static PhysicsManager* exchangeUpdatingManager(PhysicsManager* manager);

private:
	RefArray<CollisionListener> m_listeners;
};

}
