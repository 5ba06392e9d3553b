#pragma once

class btCollisionShape;
class btRigidBody;
class btTypedConstraint;

namespace korvane::physics
{

class Body;
class Joint;

/*! How bodies and joints reach the world: every change of the world goes through the manager,
 * under its lock.
 */
class IWorldCallback
{
public:
	virtual void insertBody(btRigidBody* rigidBody) = 0;

	virtual void removeBody(btRigidBody* rigidBody) = 0;

	virtual void insertConstraint(btTypedConstraint* constraint) = 0;

	virtual void removeConstraint(btTypedConstraint* constraint) = 0;

	//! Removes the body from the world and its list, and destroys the library body and shape.
	virtual void destroyBody(Body* body, btRigidBody* rigidBody, btCollisionShape* shape) = 0;

	virtual void destroyConstraint(Joint* joint, btTypedConstraint* constraint) = 0;

protected:
	~IWorldCallback() = default;
};

}
