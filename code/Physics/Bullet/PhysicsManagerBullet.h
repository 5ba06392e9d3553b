#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Thread/Semaphore.h"
#include "Physics/Bullet/IWorldCallback.h"
#include "Physics/PhysicsManager.h"

class btBroadphasePair;
class btCollisionDispatcher;
class btCollisionObject;
class btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
struct btDispatcherInfo;

namespace korvane::physics
{

class DynamicBodyBullet;
class ShapeDesc;
class StaticBodyBullet;

/*! The physics manager over Bullet. One library step per update, no sub-steps and no
 * interpolation. Pairs whose collision groups share no bit, and pairs joined by a joint, neither
 * collide nor are reported; every other overlapping pair is reported once per step.
 *
 * The world keeps the solver behaviour of the library version the game was tuned with: split
 * impulse off, penetration threshold −0.02, every solver iteration run, and no implicit
 * gyroscopic force on bodies.
 *
 * Bodies and joints destroyed, enabled or disabled from inside a step (by a collision listener)
 * change the world only when the step has ended.
 */
class PhysicsManagerBullet : public PhysicsManager, public IWorldCallback
{
	KORVANE_RTTI_CLASS;

public:
	PhysicsManagerBullet();

	~PhysicsManagerBullet() override;

	bool create(float simulationDeltaTime) override;

	void destroy() override;

	void setGravity(const Vector4& gravity) override;

	Vector4 getGravity() const override;

	Ref<Body> createBody(const BodyDesc* desc) override;

	Ref<Joint> createJoint(const JointDesc* desc, const Transform& transform, Body* body1, Body* body2) override;

	void update() override;

	int32_t getCollidingPairs(std::vector<CollisionPair>& outPairs) const override;

	bool queryRay(const Vector4& at, const Vector4& direction, float maxLength, const Body* ignoreBody, QueryResult& outResult) const override;

	uint32_t querySpatial(const Vector4& at, float radius, uint32_t queryTypes, RefArray<Body>& outBodies) const override;

	bool querySweep(const Vector4& at, const Vector4& direction, float maxLength, float radius, uint32_t groupMask, const Body* ignoreBody, QueryResult& outResult) const override;

	void getBodyCount(int32_t& outCount, int32_t& outActiveCount) const override;

	//! The library world, for tests and tools that look at its settings.
	btDiscreteDynamicsWorld* getDynamicsWorld() const { return m_dynamicsWorld.get(); }

	//! The group a library object was created with; all bits for objects that are not ours.
	static uint32_t getGroup(const btCollisionObject* object);

	//! The engine body a library object carries, or null.
	static Body* getBody(const btCollisionObject* object);

private:
	struct PendingChange;

	//! Two bodies, the lower address first, so that a pair is found in either order.
	using BodyPair = std::pair<const Body*, const Body*>;

	struct BodyPairHash
	{
		size_t operator()(const BodyPair& pair) const;
	};

	float m_simulationDeltaTime = 0.0f;
	// In the order they are built, each over the ones before it: they go in the reverse order.
	std::unique_ptr<btDefaultCollisionConfiguration> m_collisionConfiguration;
	std::unique_ptr<btCollisionDispatcher> m_dispatcher;
	std::unique_ptr<btDbvtBroadphase> m_broadphase;
	std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
	std::unique_ptr<btDiscreteDynamicsWorld> m_dynamicsWorld;
	// Guards the world, the body and joint lists, the joined pairs and the pending changes.
	Semaphore m_lock;
	// In creation order. A destroyed body leaves an empty slot, so that its removal neither
	// searches nor shifts the list; a list is closed up once half of it is empty.
	RefArray<StaticBodyBullet> m_staticBodies;
	RefArray<DynamicBodyBullet> m_dynamicBodies;
	uint32_t m_staticHoles = 0;
	uint32_t m_dynamicHoles = 0;
	RefArray<Joint> m_joints;
	// The two bodies of every listed joint that has two, once per joint: the near callback finds
	// a joined pair with one lookup.
	std::unordered_multiset<BodyPair, BodyPairHash> m_joinedPairs;
	std::unordered_map<const Joint*, BodyPair> m_jointPairs;
	bool m_stepping = false;
	std::vector<PendingChange> m_pending;

	void insertBody(btRigidBody* rigidBody) override;

	void removeBody(btRigidBody* rigidBody) override;

	void insertConstraint(btTypedConstraint* constraint) override;

	void removeConstraint(btTypedConstraint* constraint) override;

	void destroyBody(Body* body, btRigidBody* rigidBody, btCollisionShape* shape) override;

	void destroyConstraint(Joint* joint, btTypedConstraint* constraint) override;

	void change(const PendingChange& pending);

	void apply(const PendingChange& pending);

	void applyPendingChanges();

	void destroyBodyNow(Body* body, btRigidBody* rigidBody, btCollisionShape* shape);

	void destroyConstraintNow(Joint* joint, btTypedConstraint* constraint);

	btCollisionShape* createShape(const BodyDesc* desc, const ShapeDesc* shapeDesc);

	static BodyPair makePair(const Body* body1, const Body* body2);

	bool isJoined(const Body* body1, const Body* body2) const;

	static void nearCallback(btBroadphasePair& collisionPair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& dispatchInfo);
};

}
