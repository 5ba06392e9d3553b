#pragma once

#include "Physics/Bullet/BodyBullet.h"
#include "Physics/StaticBody.h"

namespace korvane::physics
{

class StaticBodyBullet : public BodyBullet<StaticBody>
{
	KORVANE_RTTI_CLASS;

public:
	StaticBodyBullet(IWorldCallback* callback, btRigidBody* rigidBody, btCollisionShape* shape, uint32_t group);

	//! A kinematic body also hands the transform to its motion state, where its motion is read from.
	void setTransform(const Transform& transform) override;

	Transform getTransform() const override;

	void setActive(bool active) override;

	bool isActive() const override;
};

}
