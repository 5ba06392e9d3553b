/*
 * Checks body, shape and joint descriptions for values that cannot be simulated. One pair of
 * overloads tests that the numbers are finite; unusableDesc tests finite numbers for sign and
 * rotation length, and returns the reason as text. Each finds the concrete description type by
 * trying casts in turn.
 */
#include "Physics/Bullet/DescChecks.h"
#include "Physics/Bullet/Finite.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/CylinderShapeDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"

namespace korvane::physics
{

// The shape description must not be null, as its transform is read first. A shape of another type
// than the four below is judged by that transform alone.
bool isFiniteDesc(const BodyDesc* desc, const ShapeDesc* shapeDesc)
{
	bool finite = isFinite(shapeDesc->getLocalTransform());
	if (const BoxShapeDesc* box = checkedCast<BoxShapeDesc>(shapeDesc))
		finite = finite && isFinite(box->getExtent());
	else if (const CapsuleShapeDesc* capsule = checkedCast<CapsuleShapeDesc>(shapeDesc))
		finite = finite && isFinite(capsule->getRadius()) && isFinite(capsule->getLength());
	else if (const CylinderShapeDesc* cylinder = checkedCast<CylinderShapeDesc>(shapeDesc))
		finite = finite && isFinite(cylinder->getRadius()) && isFinite(cylinder->getLength());
	else if (const SphereShapeDesc* sphere = checkedCast<SphereShapeDesc>(shapeDesc))
		finite = finite && isFinite(sphere->getRadius());

	// Body values add to the shape's verdict: a finite box on a body with NaN friction still gives
	// false.
	if (const StaticBodyDesc* staticDesc = checkedCast<StaticBodyDesc>(desc))
		finite = finite && isFinite(staticDesc->getFriction());
	else if (const DynamicBodyDesc* dynamicDesc = checkedCast<DynamicBodyDesc>(desc))
	{
		finite = finite && isFinite(dynamicDesc->getMass()) && isFinite(dynamicDesc->getFriction())
			&& isFinite(dynamicDesc->getLinearDamping()) && isFinite(dynamicDesc->getAngularDamping());
	}
	return finite;
}

// Returns null when nothing is wrong, otherwise the first reason found, worded to continue a
// sentence about the body. NaN passes the sign tests, because NaN < 0 is false, so this does not
// replace isFiniteDesc.
const wchar_t* unusableDesc(const BodyDesc* desc, const ShapeDesc* shapeDesc)
{
	// A rotation of (0, 0, 0, 0) has finite components, yet it describes no orientation.
	if (!hasLength(shapeDesc->getLocalTransform().getRotation()))
		return L"its shape's rotation has no length";
	bool negative = false;
	// One negative side is enough: an extent of (1, -0.5, 2) is refused, while (1, 0, 2) passes,
	// since zero is not negative.
	if (const BoxShapeDesc* box = checkedCast<BoxShapeDesc>(shapeDesc))
		negative = box->getExtent().x < 0.0f || box->getExtent().y < 0.0f || box->getExtent().z < 0.0f;
	else if (const CapsuleShapeDesc* capsule = checkedCast<CapsuleShapeDesc>(shapeDesc))
		negative = capsule->getRadius() < 0.0f || capsule->getLength() < 0.0f;
	else if (const CylinderShapeDesc* cylinder = checkedCast<CylinderShapeDesc>(shapeDesc))
		negative = cylinder->getRadius() < 0.0f || cylinder->getLength() < 0.0f;
	else if (const SphereShapeDesc* sphere = checkedCast<SphereShapeDesc>(shapeDesc))
		negative = sphere->getRadius() < 0.0f;
	if (negative)
		return L"its shape has a negative size";
	// A mass of exactly 0 passes; other body types have no mass to test.
	if (const DynamicBodyDesc* dynamicDesc = checkedCast<DynamicBodyDesc>(desc); dynamicDesc && dynamicDesc->getMass() < 0.0f)
		return L"its mass is negative";
	return nullptr;
}

bool isFiniteDesc(const JointDesc* desc)
{
	if (const BallJointDesc* ball = checkedCast<BallJointDesc>(desc))
		return isFinite(ball->getAnchor());
	if (const HingeJointDesc* hinge = checkedCast<HingeJointDesc>(desc))
	{
		float minAngle = 0.0f, maxAngle = 0.0f;
		hinge->getAngles(minAngle, maxAngle);
		return isFinite(hinge->getAnchor()) && isFinite(hinge->getAxis()) && isFinite(minAngle) && isFinite(maxAngle);
	}
	if (const ConeTwistJointDesc* coneTwist = checkedCast<ConeTwistJointDesc>(desc))
	{
		// Both cone angles are tested, although the cone-twist solver reads only the first.
		return isFinite(coneTwist->getAnchor()) && isFinite(coneTwist->getConeAxis()) && isFinite(coneTwist->getTwistAxis())
			&& isFinite(coneTwist->getConeAngle1()) && isFinite(coneTwist->getConeAngle2()) && isFinite(coneTwist->getTwistAngle());
	}
	// A joint type not listed above counts as finite, so a new one with numbers of its own needs a
	// branch here.
	return true;
}

}
