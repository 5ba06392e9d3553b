/*
 * Runs the physics world: makes bodies and joints from descriptions, steps them and answers ray,
 * sweep and proximity queries. create builds the library world, without which insertions have no
 * effect. createBody and createJoint put their objects in lists that hold references; the objects
 * enter the world later, through insertBody and insertConstraint. Such changes pass through
 * change, which applies them at once or, during a step, queues them until the step is over. The
 * static nearCallback finds its manager through the updating manager that update sets, and decides
 * by group bits and joined pairs which bodies may collide.
 */
#include <functional>
#include <memory>
#include <btBulletDynamicsCommon.h>
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Physics/Bullet/BallJointBullet.h"
#include "Physics/Bullet/ClosestConvexExcludeResultCallback.h"
#include "Physics/Bullet/ClosestRayExcludeResultCallback.h"
#include "Physics/Bullet/ConeTwistJointBullet.h"
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/DescChecks.h"
#include "Physics/Bullet/DynamicBodyBullet.h"
#include "Physics/Bullet/Finite.h"
#include "Physics/Bullet/HeightfieldShapeBullet.h"
#include "Physics/Bullet/HingeJointBullet.h"
#include "Physics/Bullet/JointSolverConstraint.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Bullet/StaticBodyBullet.h"
#include "Physics/CollisionInfo.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/CylinderShapeDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "Physics/Desc/MeshShapeDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/Resources/Mesh.h"

namespace korvane::physics
{
namespace
{

// Declared ahead because the two need each other: a holder releases its child through
// ShapeDeleter, and deleteShape deletes holders.
void deleteShape(btCollisionShape* shape);

struct ShapeDeleter
{
	void operator()(btCollisionShape* shape) const { deleteShape(shape); }
};

/* Kept beside a library shape (in its user pointer) for what the shape uses but does not own.
 * It goes after its shape, and its members in reverse order: a compound's child, then the mesh
 * interface, then the mesh whose arrays the interface reads.
 */
struct ShapeHolder
{
	Ref<Mesh> mesh;
	std::unique_ptr<btStridingMeshInterface> meshInterface;
	std::unique_ptr<btCollisionShape, ShapeDeleter> child;
};

void deleteShape(btCollisionShape* shape)
{
	if (!shape)
		return;
	// Read before the shape goes, as the pointer is stored in the shape. A user pointer set on a
	// library shape must therefore be a ShapeHolder or null. For a mesh with a local offset this
	// runs twice: the compound and its holder go first, and the holder's child pointer then calls
	// deleteShape for the mesh shape, which frees its own holder.
	ShapeHolder* holder = static_cast<ShapeHolder*>(shape->getUserPointer());
	delete shape;
	delete holder;
}

void deleteRigidBody(btRigidBody* rigidBody, btCollisionShape* shape)
{
	if (rigidBody)
	{
		// The library body does not own its motion state, so that is fetched and deleted while the
		// body can still be asked for it. The shape goes last because the body refers to it.
		delete rigidBody->getMotionState();
		delete rigidBody;
	}
	deleteShape(shape);
}

bool isIdentity(const Transform& transform)
{
	// An exact comparison: the rotation (0, 0, 0, -1) turns nothing either, but counts as
	// different and so gets a compound shape.
	return transform.getTranslation() == Vector4(0.0f, 0.0f, 0.0f, 0.0f) && transform.getRotation() == Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

//! The library body of one of our bodies, or null for anything else.
btRigidBody* rigidBodyOf(const Body* body)
{
	if (const DynamicBodyBullet* dynamicBody = checkedCast<DynamicBodyBullet>(body))
		return dynamicBody->getBtRigidBody();
	if (const StaticBodyBullet* staticBody = checkedCast<StaticBodyBullet>(body))
		return staticBody->getBtRigidBody();
	return nullptr;
}

//! The library body of a body that owner made and has not destroyed, or null.
btRigidBody* ownedRigidBodyOf(const Body* body, const IWorldCallback* owner)
{
	if (const DynamicBodyBullet* dynamicBody = checkedCast<DynamicBodyBullet>(body))
		return dynamicBody->getWorldCallback() == owner ? dynamicBody->getBtRigidBody() : nullptr;
	if (const StaticBodyBullet* staticBody = checkedCast<StaticBodyBullet>(body))
		return staticBody->getWorldCallback() == owner ? staticBody->getBtRigidBody() : nullptr;
	return nullptr;
}

template <typename BodyType>
void listBody(RefArray<BodyType>& list, BodyType* body)
{
	// Taken before the push, so it names the slot the body is about to fill; unlistBody uses it to
	// find the body without a search.
	body->setListIndex(list.size());
	list.push_back(body);
}

//! Empties the body's slot, and closes the list up, in order, once half of it is empty.
template <typename BodyType>
void unlistBody(RefArray<BodyType>& list, uint32_t& holes, BodyType* body)
{
	const uint32_t index = body->getListIndex();
	// Not listed any more, as while the manager's destroy walks the list it took out.
	if (index >= list.size() || list[index] != body)
		return;
	list[index] = nullptr;
	// An emptied slot stays, so that the other bodies keep their indices, and code that walks the
	// list must skip nulls. With five entries, the first two removals give 2 and 4, both below 5,
	// and leave holes; the third gives 6 and closes the list up to the two bodies left, renumbered
	// 0 and 1. kept never passes i, so no entry is overwritten before it is read.
	if (++holes * 2 < list.size())
		return;
	uint32_t kept = 0;
	for (uint32_t i = 0; i < list.size(); ++i)
	{
		if (BodyType* listed = list[i])
		{
			listed->setListIndex(kept);
			list[kept++] = listed;
		}
	}
	list.resize(kept);
	holes = 0;
}

void fillResult(const btCollisionObject* object, const btVector3& point, const btVector3& normal, const Vector4& at, const Vector4& direction, QueryResult& outResult)
{
	outResult.body = PhysicsManagerBullet::getBody(object);
	outResult.position = fromBt(point, 1.0f);
	outResult.normal = fromBt(normal.normalized(), 0.0f);
	// The hit's offset from the start, measured along direction: a hit at (3, 1, 0) from the
	// origin along (1, 0, 0) gives 3. It is a length in world units only when direction has unit
	// length.
	outResult.distance = dot3(direction, outResult.position - at);
}

// Collision groups of our bodies are kept in the library object's user index.
void setGroup(btCollisionObject* object, uint32_t group)
{
	// The cast to int and the cast back in getGroup keep all 32 bits: 0xFFFFFFFF is stored as -1
	// and read as 0xFFFFFFFF again.
	object->setUserIndex(int(group));
}

}

// One change to the world, held until it can be applied. Callers fill it by position with brace
// initialisers, so the order of the members matters.
struct PhysicsManagerBullet::PendingChange
{
	enum Kind
	{
		InsertBody,
		RemoveBody,
		InsertConstraint,
		RemoveConstraint,
		DestroyBody,
		DestroyConstraint
	};

	Kind kind;
	// Set for the two destroy kinds, so that the object outlives the wait in the queue; the other
	// kinds carry library pointers alone.
	Ref<Object> owner;
	btRigidBody* rigidBody = nullptr;
	btCollisionShape* shape = nullptr;
	btTypedConstraint* constraint = nullptr;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.PhysicsManagerBullet", 0, PhysicsManagerBullet, PhysicsManager)

PhysicsManagerBullet::PhysicsManagerBullet() = default;

PhysicsManagerBullet::~PhysicsManagerBullet()
{
	// Bodies and joints still listed would otherwise call back into a manager that is gone.
	destroy();
}

bool PhysicsManagerBullet::create(float simulationDeltaTime)
{
	if (!acceptFinite(isFinite(simulationDeltaTime), L"Creating physics manager", L"simulation step"))
		return false;
	// A negative step runs the world backwards: gravity lifts and contacts pull bodies through.
	if (!accept(simulationDeltaTime >= 0.0f, L"Creating physics manager", L"simulation step is negative"))
		return false;

	// A world made before is torn down in order, with what lives in it, rather than replaced under it.
	if (m_dynamicsWorld)
		destroy();

	m_simulationDeltaTime = simulationDeltaTime;

	btDefaultCollisionConstructionInfo constructionInfo;
	constructionInfo.m_defaultMaxPersistentManifoldPoolSize = 4096;
	constructionInfo.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
	constructionInfo.m_customCollisionAlgorithmMaxElementSize = 0;
	// The dispatcher keeps a pointer to the configuration, and the world keeps pointers to all
	// four parts. They are therefore made before the world, and destroy resets them after it.
	m_collisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>(constructionInfo);
	m_dispatcher = std::make_unique<btCollisionDispatcher>(m_collisionConfiguration.get());
	m_broadphase = std::make_unique<btDbvtBroadphase>();
	m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
	m_dynamicsWorld = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_collisionConfiguration.get());
	m_dispatcher->setNearCallback(&PhysicsManagerBullet::nearCallback);

	// The game's feel was tuned on a library that had no split impulse, resolved penetration
	// below −0.02 and always ran every iteration; this version stops once the residual reaches
	// the threshold, which a joint that solves itself never reports, so a negative threshold
	// keeps every iteration.
	btContactSolverInfo& solverInfo = m_dynamicsWorld->getSolverInfo();
	solverInfo.m_splitImpulse = 0;
	solverInfo.m_splitImpulsePenetrationThreshold = -0.02f;
	solverInfo.m_leastSquaresResidualThreshold = -1.0f;
	return true;
}

void PhysicsManagerBullet::destroy()
{
	// change takes this lock again on the way through each object's destroy, so it has to be one
	// that a thread can hold more than once. Joints go before bodies because a constraint refers
	// to its library bodies, and the world goes after both because they are still removed from it.
	ScopedLock lock(m_lock);

	// First to last, each list taken out whole before its objects are destroyed: dropping them one
	// by one from the front would shift the rest of the list every time. The lists keep each object
	// alive while its destroy runs.
	{
		RefArray<Joint> joints;
		joints.swap(m_joints);
		for (Joint* joint : joints)
			joint->destroy();
	}
	{
		RefArray<DynamicBodyBullet> bodies;
		bodies.swap(m_dynamicBodies);
		m_dynamicHoles = 0;
		for (DynamicBodyBullet* body : bodies)
		{
			if (body)
				body->destroy();
		}
	}
	{
		RefArray<StaticBodyBullet> bodies;
		bodies.swap(m_staticBodies);
		m_staticHoles = 0;
		for (StaticBodyBullet* body : bodies)
		{
			if (body)
				body->destroy();
		}
	}
	m_joinedPairs.clear();
	m_jointPairs.clear();

	m_dynamicsWorld.reset();
	m_solver.reset();
	m_broadphase.reset();
	m_dispatcher.reset();
	m_collisionConfiguration.reset();
}

void PhysicsManagerBullet::setGravity(const Vector4& gravity)
{
	if (!acceptFinite(isFinite(gravity), L"Setting gravity", L"gravity"))
		return;
	// Without a world the value is dropped, not remembered: gravity set before create does not
	// reach the world made later.
	if (m_dynamicsWorld)
		m_dynamicsWorld->setGravity(toBt(gravity));
}

Vector4 PhysicsManagerBullet::getGravity() const
{
	return m_dynamicsWorld ? fromBt(m_dynamicsWorld->getGravity(), 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Makes the library shape for a description, or logs the reason and returns null. The caller owns
// the result and must free it with deleteShape, since a plain delete would leave a mesh's holder
// behind. The body description matters for meshes alone: a dynamic body gets a convex hull, any
// other the triangles themselves.
btCollisionShape* PhysicsManagerBullet::createShape(const BodyDesc* desc, const ShapeDesc* shapeDesc)
{
	if (const BoxShapeDesc* box = checkedCast<BoxShapeDesc>(shapeDesc))
		return new btBoxShape(toBt(box->getExtent()));

	if (const CapsuleShapeDesc* capsule = checkedCast<CapsuleShapeDesc>(shapeDesc))
	{
		// A length shorter than its two caps would give the library a negative cylinder.
		const float height = std::max(capsule->getLength() - 2.0f * capsule->getRadius(), 0.0f);
		// The library's height is the distance between the cap centres, so both radii come off the
		// full length: length 3 and radius 0.5 give 2. Length 1.5 and radius 1 would give -0.5 and
		// are held at 0, which leaves a sphere.
		return new btCapsuleShapeZ(capsule->getRadius(), height);
	}

	if (const CylinderShapeDesc* cylinder = checkedCast<CylinderShapeDesc>(shapeDesc))
		return new btCylinderShapeZ(btVector3(cylinder->getRadius(), cylinder->getRadius(), cylinder->getLength()));

	if (const MeshShapeDesc* meshShape = checkedCast<MeshShapeDesc>(shapeDesc))
	{
		resource::ResourceRef<Mesh> reference = meshShape->getMesh();
		Ref<Mesh> mesh = reference.validate() ? reference.get() : nullptr;
		if (!mesh)
		{
			log::error << L"Unable to load mesh resource" << Endl;
			return nullptr;
		}

		// The library's tree builder crashes on a mesh without triangles, and a hull needs points.
		const bool dynamic = checkedCast<DynamicBodyDesc>(desc) != nullptr;
		if ((dynamic ? mesh->getHullTriangles() : mesh->getShapeTriangles()).empty())
		{
			log::error << L"Unable to create body, mesh has no " << (dynamic ? L"hull" : L"shape") << L" triangles" << Endl;
			return nullptr;
		}

		ShapeHolder* holder = new ShapeHolder();
		holder->mesh = mesh;
		btCollisionShape* shape = nullptr;
		if (dynamic)
		{
			const AlignedArray<Vector4>& vertices = mesh->getVertices();
			// Marks the vertices that the hull triangles use, so that each is added once however
			// many triangles share it: two triangles with a common edge have six indices but give
			// four points. Indices must be below the vertex count. The points are added without
			// updating the bounds, which recalcLocalAabb then does once for all of them.
			std::vector<bool> used(vertices.size(), false);
			for (const Mesh::Triangle& triangle : mesh->getHullTriangles())
			{
				for (uint32_t index : triangle.indices)
					used[index] = true;
			}
			btConvexHullShape* hull = new btConvexHullShape();
			for (uint32_t i = 0; i < vertices.size(); ++i)
			{
				if (used[i])
					hull->addPoint(toBt(vertices[i]), false);
			}
			hull->recalcLocalAabb();
			shape = hull;
		}
		else
		{
			const std::vector<Mesh::Triangle>& triangles = mesh->getShapeTriangles();
			const AlignedArray<Vector4>& vertices = mesh->getVertices();
			// The mesh's arrays are used in place; the holder keeps the mesh alive for the shape.
			holder->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
				int(triangles.size()), const_cast<int*>(reinterpret_cast<const int*>(triangles.data())), int(sizeof(Mesh::Triangle)),
				int(vertices.size()), const_cast<btScalar*>(reinterpret_cast<const btScalar*>(vertices.begin())), int(sizeof(Vector4)));
			// The flags turn quantised bounds off and have the tree built right away. The tree and
			// the interface describe the mesh as it is now, so its arrays must not change or move
			// while the shape exists.
			shape = new btBvhTriangleMeshShape(holder->meshInterface.get(), false, true);
		}
		shape->setUserPointer(holder);
		return shape;
	}

	if (const SphereShapeDesc* sphere = checkedCast<SphereShapeDesc>(shapeDesc))
		return new btSphereShape(sphere->getRadius());

	if (const HeightfieldShapeDesc* heightfieldShape = checkedCast<HeightfieldShapeDesc>(shapeDesc))
	{
		resource::ResourceRef<Heightfield> reference = heightfieldShape->getHeightfield();
		if (!reference.validate())
		{
			log::error << L"Unable to load heightfield resource" << Endl;
			return nullptr;
		}
		return new HeightfieldShapeBullet(reference);
	}

	log::error << L"Unsupported shape type \"" << shapeDesc->getTypeInfo().getName() << L"\"" << Endl;
	return nullptr;
}

// Makes a body and lists it, but does not put it into the world; that takes a later insertBody.
// The body starts at the origin without rotation, because its default motion state is the
// identity. The list holds a reference, so the body lives on until it is destroyed, even if the
// caller drops the result.
Ref<Body> PhysicsManagerBullet::createBody(const BodyDesc* desc)
{
	ScopedLock lock(m_lock);
	if (!desc)
		return nullptr;

	Ref<ShapeDesc> shapeDesc = desc->getShape();
	if (!shapeDesc)
	{
		log::error << L"Unable to create body, no shape defined" << Endl;
		return nullptr;
	}

	const bool isStatic = checkedCast<StaticBodyDesc>(desc) != nullptr;
	const bool isDynamic = checkedCast<DynamicBodyDesc>(desc) != nullptr;
	if (!isStatic && !isDynamic)
	{
		// Checked before the shape is made, so that nothing is left to clean up.
		if (btCollisionShape* shape = createShape(desc, shapeDesc))
		{
			deleteShape(shape);
			log::error << L"Unsupported body type \"" << desc->getTypeInfo().getName() << L"\"" << Endl;
		}
		return nullptr;
	}

	if (!acceptFinite(isFiniteDesc(desc, shapeDesc), L"Creating body", L"a value of its description"))
		return nullptr;
	// Comes after the finite check, because unusableDesc judges only finite descriptions.
	if (const wchar_t* reason = unusableDesc(desc, shapeDesc))
	{
		accept(false, L"Creating body", reason);
		return nullptr;
	}

	btCollisionShape* shape = createShape(desc, shapeDesc);
	if (!shape)
		return nullptr;

	// A library body has no offset for its shape, so one that is moved or turned within the body
	// becomes the child of a compound. The compound does not own its children; the holder does,
	// and from here on shape means the compound.
	if (!isIdentity(shapeDesc->getLocalTransform()))
	{
		btCompoundShape* compound = new btCompoundShape();
		compound->addChildShape(toBt(shapeDesc->getLocalTransform()), shape);
		ShapeHolder* holder = new ShapeHolder();
		holder->child.reset(shape);
		compound->setUserPointer(holder);
		shape = compound;
	}

	Ref<Body> body;
	btRigidBody* rigidBody = nullptr;
	if (const StaticBodyDesc* staticDesc = checkedCast<StaticBodyDesc>(desc))
	{
		btDefaultMotionState* motionState = new btDefaultMotionState();
		btRigidBody::btRigidBodyConstructionInfo info(0.0f, motionState, shape, btVector3(0.0f, 0.0f, 0.0f));
		info.m_friction = staticDesc->getFriction();
		rigidBody = new btRigidBody(info);
		rigidBody->setCollisionFlags(rigidBody->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
		if (staticDesc->isKinematic())
		{
			rigidBody->setCollisionFlags(rigidBody->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
			const int state = rigidBody->getActivationState();
			// The static flag is set as well, and the library puts such bodies to sleep when they
			// are added. That request does not override DISABLE_DEACTIVATION, so a kinematic body
			// stays awake and its movement keeps being noticed.
			if (state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION)
				rigidBody->forceActivationState(DISABLE_DEACTIVATION);
		}
		Ref<StaticBodyBullet> staticBody = new StaticBodyBullet(this, rigidBody, shape, shapeDesc->getGroup());
		listBody(m_staticBodies, staticBody.ptr());
		body = staticBody;
	}
	else
	{
		const DynamicBodyDesc* dynamicDesc = checkedCast<DynamicBodyDesc>(desc);
		btVector3 inertia(0.0f, 0.0f, 0.0f);
		// Asked of the finished shape, compound included, since this is the shape the body
		// collides with.
		shape->calculateLocalInertia(dynamicDesc->getMass(), inertia);
		btDefaultMotionState* motionState = new btDefaultMotionState();
		btRigidBody::btRigidBodyConstructionInfo info(dynamicDesc->getMass(), motionState, shape, inertia);
		info.m_linearDamping = dynamicDesc->getLinearDamping();
		info.m_angularDamping = dynamicDesc->getAngularDamping();
		info.m_friction = dynamicDesc->getFriction();
		rigidBody = new btRigidBody(info);
		// Three cases: an inactive body starts asleep, an active one may fall asleep when it comes
		// to rest, and one without automatic deactivation stays awake. setActive later leaves that
		// last state alone.
		if (!dynamicDesc->getActive())
			rigidBody->forceActivationState(ISLAND_SLEEPING);
		else
			rigidBody->forceActivationState(dynamicDesc->getAutoDeactivate() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
		Ref<DynamicBodyBullet> dynamicBody = new DynamicBodyBullet(this, rigidBody, shape, shapeDesc->getGroup());
		listBody(m_dynamicBodies, dynamicBody.ptr());
		body = dynamicBody;
	}

	// This library adds an implicit gyroscopic force to every new body; the game's never had one.
	rigidBody->setFlags(rigidBody->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
	// Stored as a Body pointer, the type getBody casts back to; a pointer to the derived class
	// might hold another address. It is not a counted reference, so the listed body must outlive
	// its library body. getGroup also relies on it to know that the user index holds a group.
	rigidBody->setUserPointer(body.ptr());
	setGroup(rigidBody, shapeDesc->getGroup());
	return body;
}

Ref<Joint> PhysicsManagerBullet::createJoint(const JointDesc* desc, const Transform& transform, Body* body1, Body* body2)
{
	ScopedLock lock(m_lock);
	if (!desc)
		return nullptr;

	// A body of another world would link the two worlds' islands, which the library cannot step.
	btRigidBody* rigidBody1 = ownedRigidBodyOf(body1, this);
	btRigidBody* rigidBody2 = body2 ? ownedRigidBodyOf(body2, this) : nullptr;
	if (!rigidBody1 || (body2 && !rigidBody2))
	{
		log::error << L"Unable to create joint; bodies are not bodies of this manager" << Endl;
		return nullptr;
	}

	if (!acceptFinite(isFinite(transform) && isFiniteDesc(desc), L"Creating joint", L"its transform or a value of its description"))
		return nullptr;
	if (!accept(hasLength(transform.getRotation()), L"Creating joint", L"its rotation has no length"))
		return nullptr;

	// The anchor and axis are brought to world space with transform and then into each body's own
	// space, as the library expects: a world anchor at (3, 0, 0) is (2, 0, 0) for an unrotated
	// body at (1, 0, 0). The bodies' present placement is what counts, so they have to be in
	// position before the joint is made.
	const Transform invert1 = body1->getTransform().inverse();
	const Transform invert2 = body2 ? body2->getTransform().inverse() : Transform();

	Ref<Joint> joint;
	if (const BallJointDesc* ballDesc = checkedCast<BallJointDesc>(desc))
	{
		const Vector4 anchor = transform * ballDesc->getAnchor().asPoint();
		btPoint2PointConstraint* constraint = rigidBody2
			? new btPoint2PointConstraint(*rigidBody1, *rigidBody2, toBt(invert1 * anchor), toBt(invert2 * anchor))
			: new btPoint2PointConstraint(*rigidBody1, toBt(invert1 * anchor));
		joint = new BallJointBullet(this, constraint, body1, body2);
	}
	else if (const ConeTwistJointDesc* coneTwistDesc = checkedCast<ConeTwistJointDesc>(desc))
	{
		JointSolverConstraint* constraint = rigidBody2
			? new JointSolverConstraint(*rigidBody1, *rigidBody2)
			: new JointSolverConstraint(*rigidBody1);
		Ref<ConeTwistJointBullet> coneTwistJoint = new ConeTwistJointBullet(this, constraint, transform, body1, body2, coneTwistDesc);
		// The constraint holds a bare pointer to the joint, which the list keeps alive;
		// destroyConstraintNow holds the joint until the constraint is deleted.
		constraint->setSolver(coneTwistJoint.ptr());
		joint = coneTwistJoint;
	}
	else if (const HingeJointDesc* hingeDesc = checkedCast<HingeJointDesc>(desc))
	{
		const Vector4 anchor = transform * hingeDesc->getAnchor().asPoint();
		const Vector4 axis = transform * hingeDesc->getAxis().asDirection();
		btHingeConstraint* constraint = rigidBody2
			? new btHingeConstraint(*rigidBody1, *rigidBody2, toBt(invert1 * anchor), toBt(invert2 * anchor), toBt(invert1 * axis), toBt(invert2 * axis))
			: new btHingeConstraint(*rigidBody1, toBt(invert1 * anchor), toBt(invert1 * axis));
		float minAngle = 0.0f, maxAngle = 0.0f;
		hingeDesc->getAngles(minAngle, maxAngle);
		// Equal angles mean no limit rather than a locked hinge: 0 and 0 leave it free to turn,
		// while -0.5 and 0.5 hold it to that range in radians.
		if (std::fabs(maxAngle - minAngle) > 0.000001f)
			constraint->setLimit(minAngle, maxAngle);
		joint = new HingeJointBullet(this, constraint, body1, body2);
	}
	else
	{
		log::error << L"Unable to create joint, unknown joint type \"" << desc->getTypeInfo().getName() << L"\"" << Endl;
		return nullptr;
	}

	m_joints.push_back(joint);
	if (body2)
	{
		// Recorded when the joint is made, not when it is enabled, so the two bodies stop
		// colliding from now until the joint is destroyed. A joint with one body has no pair to
		// record.
		const BodyPair pair = makePair(body1, body2);
		m_joinedPairs.insert(pair);
		m_jointPairs.emplace(joint.ptr(), pair);
	}
	return joint;
}

void PhysicsManagerBullet::update()
{
	ScopedLock lock(m_lock);
	if (!m_dynamicsWorld)
		return;
	// nearCallback looks its manager up here during the step. The previous value is put back at
	// the end, so an update that runs inside another manager's update leaves that one in place.
	PhysicsManager* previous = exchangeUpdatingManager(this);

	// Bodies out of the world are not stepped, and a loader thread may still be placing them.
	for (DynamicBodyBullet* body : m_dynamicBodies)
	{
		if (body && body->isEnable())
			body->setPreviousState(body->getState());
	}

	m_stepping = true;
	// With no substeps allowed, the library takes the whole time as a single step and does not use
	// the 1/60. A time of 0 moves nothing.
	m_dynamicsWorld->stepSimulation(m_simulationDeltaTime, 0, 1.0f / 60.0f);
	// Cleared before the queue is applied, so that a change raised while applying takes effect at
	// once.
	m_stepping = false;
	applyPendingChanges();

	exchangeUpdatingManager(previous);
}

int32_t PhysicsManagerBullet::getCollidingPairs(std::vector<CollisionPair>& outPairs) const
{
	const int count = m_dispatcher ? m_dispatcher->getNumManifolds() : 0;
	outPairs.resize(size_t(count));
	for (int i = 0; i < count; ++i)
	{
		// One entry per manifold: the library can keep one for bodies whose bounds overlap without
		// touching, and more than one for the same two bodies.
		const btPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(i);
		outPairs[i].body1 = getBody(manifold->getBody0());
		outPairs[i].body2 = getBody(manifold->getBody1());
	}
	return count;
}

bool PhysicsManagerBullet::queryRay(const Vector4& at, const Vector4& direction, float maxLength, const Body* ignoreBody, QueryResult& outResult) const
{
	if (!m_dynamicsWorld)
		return false;
	// Checking the end point also covers direction and maxLength, including a product that
	// overflows.
	const Vector4 target = at + direction * SimdScalar(maxLength);
	if (!acceptFinite(isFinite(at) && isFinite(target), L"Ray query", L"its start or end"))
		return false;
	const btVector3 from = toBt(at);
	const btVector3 to = toBt(target);

	const btCollisionObject* exclude = rigidBodyOf(ignoreBody);

	ClosestRayExcludeResultCallback callback(from, to, exclude);
	m_dynamicsWorld->rayTest(from, to, callback);
	if (!callback.hasHit())
		return false;

	fillResult(callback.m_collisionObject, callback.m_hitPointWorld, callback.m_hitNormalWorld, at, direction, outResult);
	return true;
}

uint32_t PhysicsManagerBullet::querySpatial(const Vector4& at, float radius, uint32_t queryTypes, RefArray<Body>& outBodies) const
{
	outBodies.clear();
	if (!acceptFinite(isFinite(at) && isFinite(radius), L"Spatial query", L"its position or radius"))
		return 0;
	auto consider = [&](Body* body, const btRigidBody* rigidBody, const btCollisionShape* shape) {
		btVector3 mn, mx;
		shape->getAabb(rigidBody->getWorldTransform(), mn, mx);
		const Vector4 c = fromBt((mn + mx) * 0.5f, 1.0f);
		const float d = (mx - mn).length();
		const Vector4 delta = c - at;
		// Compares spheres: the body counts as the one around its bounding box, with half the
		// diagonal d as radius. A 2 × 2 × 2 box whose centre is 5 away has a half diagonal of
		// about 1.73, so a radius of 3.5 finds it (5 - 3.5 - 1.73 is below 0) although its nearest
		// face may be 4 away. dot4 counts w and c has w = 1, so at must have w = 1 too.
		if (std::sqrt(dot4(delta, delta)) - radius - d * 0.5f <= 0.0f)
			outBodies.push_back(body);
	};
	if (queryTypes & QtStatic)
	{
		// Walks the manager's list rather than the world, so bodies that have not been inserted
		// are considered too.
		for (StaticBodyBullet* body : m_staticBodies)
		{
			if (body)
				consider(body, body->getBtRigidBody(), body->getBtCollisionShape());
		}
	}
	if (queryTypes & QtDynamic)
	{
		for (DynamicBodyBullet* body : m_dynamicBodies)
		{
			if (body)
				consider(body, body->getBtRigidBody(), body->getBtCollisionShape());
		}
	}
	return outBodies.size();
}

bool PhysicsManagerBullet::querySweep(const Vector4& at, const Vector4& direction, float maxLength, float radius, uint32_t groupMask, const Body* ignoreBody, QueryResult& outResult) const
{
	if (!m_dynamicsWorld)
		return false;
	const Vector4 target = at + direction * SimdScalar(maxLength);
	if (!acceptFinite(isFinite(at) && isFinite(target) && isFinite(radius), L"Sweep query", L"its start, end or radius"))
		return false;
	const btVector3 from = toBt(at);
	const btVector3 to = toBt(target);

	const btCollisionObject* exclude = rigidBodyOf(ignoreBody);

	btSphereShape sphere(radius);
	ClosestConvexExcludeResultCallback callback(from, to, exclude, groupMask);
	btTransform start, end;
	start.setIdentity();
	start.setOrigin(from);
	end.setIdentity();
	end.setOrigin(to);
	m_dynamicsWorld->convexSweepTest(&sphere, start, end, callback);
	// Written as a negated comparison so that a fraction that is not a number counts as no hit.
	if (!(callback.m_closestHitFraction < 1.0f) || !callback.m_hitCollisionObject)
		return false;

	fillResult(callback.m_hitCollisionObject, callback.m_hitPointWorld, callback.m_hitNormalWorld, at, direction, outResult);
	return true;
}

void PhysicsManagerBullet::getBodyCount(int32_t& outCount, int32_t& outActiveCount) const
{
	if (!m_dynamicsWorld)
		return;
	const btCollisionObjectArray& objects = m_dynamicsWorld->getCollisionObjectArray();
	for (int i = 0; i < objects.size(); ++i)
	{
		// Adds to the caller's values, which therefore have to be set to zero before the call.
		// Static bodies in the world are counted as well.
		++outCount;
		const int state = objects[i]->getActivationState();
		if (state != ISLAND_SLEEPING && state != DISABLE_SIMULATION)
			++outActiveCount;
	}
}

uint32_t PhysicsManagerBullet::getGroup(const btCollisionObject* object)
{
	// An object that is not one of our bodies belongs to every group, since its user index means
	// nothing here.
	return object->getUserPointer() ? uint32_t(object->getUserIndex()) : 0xFFFFFFFFu;
}

Body* PhysicsManagerBullet::getBody(const btCollisionObject* object)
{
	return object ? static_cast<Body*>(object->getUserPointer()) : nullptr;
}

void PhysicsManagerBullet::insertBody(btRigidBody* rigidBody)
{
	change({ PendingChange::InsertBody, nullptr, rigidBody });
}

void PhysicsManagerBullet::removeBody(btRigidBody* rigidBody)
{
	change({ PendingChange::RemoveBody, nullptr, rigidBody });
}

void PhysicsManagerBullet::insertConstraint(btTypedConstraint* constraint)
{
	change({ PendingChange::InsertConstraint, nullptr, nullptr, nullptr, constraint });
}

void PhysicsManagerBullet::removeConstraint(btTypedConstraint* constraint)
{
	change({ PendingChange::RemoveConstraint, nullptr, nullptr, nullptr, constraint });
}

void PhysicsManagerBullet::destroyBody(Body* body, btRigidBody* rigidBody, btCollisionShape* shape)
{
	change({ PendingChange::DestroyBody, body, rigidBody, shape });
}

void PhysicsManagerBullet::destroyConstraint(Joint* joint, btTypedConstraint* constraint)
{
	change({ PendingChange::DestroyConstraint, joint, nullptr, nullptr, constraint });
}

void PhysicsManagerBullet::change(const PendingChange& pending)
{
	// update holds this lock for the whole step, so another thread waits here until the step is
	// over. A caller that finds m_stepping set is thus on the stepping thread itself, inside a
	// library callback.
	ScopedLock lock(m_lock);
	// The library is walking its objects during a step: what a listener changes waits for its end,
	// and a destroyed object stays listed, and alive, until then.
	if (m_stepping)
		m_pending.push_back(pending);
	else
		apply(pending);
}

void PhysicsManagerBullet::apply(const PendingChange& pending)
{
	switch (pending.kind)
	{
	case PendingChange::InsertBody:
		if (m_dynamicsWorld)
			m_dynamicsWorld->addRigidBody(pending.rigidBody);
		break;
	case PendingChange::RemoveBody:
		if (m_dynamicsWorld)
			m_dynamicsWorld->removeRigidBody(pending.rigidBody);
		break;
	case PendingChange::InsertConstraint:
		// False leaves collisions between the joined bodies to nearCallback, which refuses them by
		// the recorded pairs.
		if (m_dynamicsWorld)
			m_dynamicsWorld->addConstraint(pending.constraint, false);
		break;
	case PendingChange::RemoveConstraint:
		if (m_dynamicsWorld)
			m_dynamicsWorld->removeConstraint(pending.constraint);
		break;
	case PendingChange::DestroyBody:
		// Not tied to the world's existence like the cases above: the library body and shape have
		// to be freed even when there is no world.
		destroyBodyNow(static_cast<Body*>(pending.owner.ptr()), pending.rigidBody, pending.shape);
		break;
	case PendingChange::DestroyConstraint:
		destroyConstraintNow(static_cast<Joint*>(pending.owner.ptr()), pending.constraint);
		break;
	}
}

void PhysicsManagerBullet::destroyBodyNow(Body* body, btRigidBody* rigidBody, btCollisionShape* shape)
{
	// Held for the duration: dropping it from its list must not end its life while it runs.
	Ref<Body> keep = body;
	// Out of the world first, then out of the list, and freed last, so that neither is left with a
	// pointer to a deleted body.
	if (m_dynamicsWorld && rigidBody)
		m_dynamicsWorld->removeRigidBody(rigidBody);
	if (StaticBodyBullet* staticBody = checkedCast<StaticBodyBullet>(body))
		unlistBody(m_staticBodies, m_staticHoles, staticBody);
	else if (DynamicBodyBullet* dynamicBody = checkedCast<DynamicBodyBullet>(body))
		unlistBody(m_dynamicBodies, m_dynamicHoles, dynamicBody);
	deleteRigidBody(rigidBody, shape);
}

void PhysicsManagerBullet::destroyConstraintNow(Joint* joint, btTypedConstraint* constraint)
{
	Ref<Joint> keep = joint;
	if (m_dynamicsWorld && constraint)
		m_dynamicsWorld->removeConstraint(constraint);
	m_joints.remove(joint);
	auto it = m_jointPairs.find(joint);
	if (it != m_jointPairs.end())
	{
		// Erasing through the iterator takes out a single entry; erasing by value would take out
		// every equal pair, also one that another joint between the same bodies put in.
		m_joinedPairs.erase(m_joinedPairs.find(it->second));
		m_jointPairs.erase(it);
	}
	delete constraint;
}

void PhysicsManagerBullet::applyPendingChanges()
{
	// By index: changes made while applying (an owner letting go of more) join the queue.
	for (size_t i = 0; i < m_pending.size(); ++i)
	{
		// A copy, so that the owner's reference is held while the change is applied, whatever
		// happens to the queue.
		const PendingChange pending = m_pending[i];
		apply(pending);
	}
	m_pending.clear();
}

size_t PhysicsManagerBullet::BodyPairHash::operator()(const BodyPair& pair) const
{
	// The result depends on the order of the two pointers, so pairs must come from makePair to be
	// found again.
	const size_t first = std::hash<const Body*>()(pair.first);
	return first ^ (std::hash<const Body*>()(pair.second) + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
}

PhysicsManagerBullet::BodyPair PhysicsManagerBullet::makePair(const Body* body1, const Body* body2)
{
	// Puts the lower pointer first, so that (a, b) and (b, a) become the same key. std::less gives
	// a consistent order even for unrelated pointers, which a bare comparison does not promise.
	return std::less<const Body*>()(body1, body2) ? BodyPair(body1, body2) : BodyPair(body2, body1);
}

bool PhysicsManagerBullet::isJoined(const Body* body1, const Body* body2) const
{
	return m_joinedPairs.find(makePair(body1, body2)) != m_joinedPairs.end();
}

void PhysicsManagerBullet::nearCallback(btBroadphasePair& collisionPair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& dispatchInfo)
{
	const btCollisionObject* object1 = static_cast<const btCollisionObject*>(collisionPair.m_pProxy0->m_clientObject);
	const btCollisionObject* object2 = static_cast<const btCollisionObject*>(collisionPair.m_pProxy1->m_clientObject);
	Body* body1 = getBody(object1);
	Body* body2 = getBody(object2);

	if (body1 && body2)
	{
		PhysicsManagerBullet* manager = static_cast<PhysicsManagerBullet*>(getUpdatingManager());
		// Bodies collide when they share a group bit: 3 and 6 share bit 2, while 1 and 6 share
		// none. A body of group 0 meets no other body of ours. Without an updating manager the
		// groups alone decide.
		if ((getGroup(object1) & getGroup(object2)) == 0 || (manager && manager->isJoined(body1, body2)))
		{
			// A pair that collided before its joint existed would keep solving its old contacts.
			if (collisionPair.m_algorithm)
			{
				// The algorithm sits in memory that the dispatcher hands out, so its destructor is
				// called by hand and the block given back. The pointer is cleared so that the
				// library makes a new algorithm if the pair may collide again.
				collisionPair.m_algorithm->~btCollisionAlgorithm();
				dispatcher.freeCollisionAlgorithm(collisionPair.m_algorithm);
				collisionPair.m_algorithm = nullptr;
			}
			return;
		}

		CollisionInfo info;
		info.body1 = body1;
		info.body2 = body2;
		// Listeners hear of the pair before its contacts are computed, so overlapping bounds are
		// enough. This runs inside the step, and what a listener inserts, removes or destroys in
		// this world is queued by change.
		if (manager)
			manager->notifyCollisionListeners(info);
	}

	btCollisionDispatcher::defaultNearCallback(collisionPair, dispatcher, dispatchInfo);
}

}
