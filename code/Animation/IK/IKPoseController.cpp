#include <algorithm>
#include <cmath>
#include "Animation/IK/IKPoseController.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonUtils.h"
#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"
#include "Physics/QueryResult.h"

namespace korvane::animation
{
namespace
{

constexpr float Epsilon = 1e-6f;

const Vector4 AxisX(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 AxisY(0.0f, 1.0f, 0.0f, 0.0f);
const Vector4 AxisZ(0.0f, 0.0f, 1.0f, 0.0f);

//! Unit length, or zero for a vector too short to have a direction.
Vector4 unit(const Vector4& v)
{
	const float length = length3(v);
	return length > Epsilon ? Vector4(v.x / length, v.y / length, v.z / length, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

//! The rotation whose columns are X, Y and Z (rows, for row vectors), normalised.
Quaternion rotationFromAxes(const Vector4& x, const Vector4& y, const Vector4& z)
{
	const Matrix44 m(x.asDirection(), y.asDirection(), z.asDirection(), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
	return Quaternion::fromMatrix(m).normalized();
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.IKPoseController", IKPoseController, IPoseController)

IKPoseController::IKPoseController(physics::PhysicsManager* physicsManager, IPoseController* neutralPoseController, uint32_t solverIterations)
:	m_physicsManager(physicsManager)
,	m_neutralPoseController(neutralPoseController)
,	m_solverIterations(std::min(solverIterations, MaxSolverIterations))
{
}

IKPoseController::~IKPoseController() = default;

void IKPoseController::destroy()
{
	m_neutralPoseController = nullptr;
	m_physicsManager = nullptr;
}

void IKPoseController::setTransform(const Transform&)
{
}

void IKPoseController::evaluate(
	float deltaTime,
	const Transform& worldTransform,
	const Skeleton* skeleton,
	const AlignedArray<Transform>& boneTransforms,
	AlignedArray<Transform>& poseTransforms,
	bool& updateController
)
{
	if (!skeleton)
		return;
	const uint32_t n = skeleton->getBoneCount();
	const RefArray<Bone>& bones = skeleton->getBones();

	// The starting pose: the inner controller's, completed from the rest pose, or the rest pose.
	if (m_neutralPoseController)
	{
		m_neutralPoseController->evaluate(deltaTime, worldTransform, skeleton, boneTransforms, poseTransforms, updateController);
		for (uint32_t k = poseTransforms.size(); k < boneTransforms.size(); ++k)
			poseTransforms.push_back(boneTransforms[k]);
	}
	else
		poseTransforms = boneTransforms;
	if (poseTransforms.size() < n)
		poseTransforms.resize(n, Transform::identity());

	computeBoneLocalTransforms(skeleton, m_localTransforms);

	// Joint points: a root bone brings its start and its end, any other bone only its end and
	// starts where its parent ends. A parent that does not come before its child cannot lend its
	// end yet, so such a bone starts a chain of its own.
	m_points.resize(0);
	m_startPoints.assign(n, 0);
	m_endPoints.assign(n, 0);
	for (uint32_t i = 0; i < n; ++i)
	{
		const Transform& pose = poseTransforms[i];
		const Vector4 start = pose.getTranslation().asPoint();
		const Vector4 end = start + pose.rotate(AxisZ) * bones[i]->getLength();
		const int32_t parent = bones[i]->getParent();
		if (parent >= 0 && uint32_t(parent) < i)
			m_startPoints[i] = m_endPoints[uint32_t(parent)];
		else
		{
			m_startPoints[i] = m_points.size();
			m_points.push_back(start);
		}
		m_endPoints[i] = m_points.size();
		m_points.push_back(end);
	}

	const Transform inverseWorld = worldTransform.inverse();
	for (uint32_t iteration = 0; iteration < m_solverIterations; ++iteration)
	{
		for (uint32_t j = 0; j < n; ++j)
		{
			const Bone* bone = bones[j];
			Vector4 m = m_points[m_startPoints[j]];
			Vector4 e = m_points[m_endPoints[j]];
			const float length = bone->getLength().get();

			// Scenery: the stick ends at the first contact along it.
			if (m_physicsManager)
			{
				const Vector4 d = e - m;
				const float len = length4(d);
				if (len > Epsilon)
				{
					const Vector4 direction = d / SimdScalar(len);
					physics::QueryResult result;
					if (m_physicsManager->querySweep(worldTransform * m, worldTransform.rotate(direction), len, bone->getRadius().get(),
						0xFFFFFFFFu, m_ignoreBody, result))
						e = (inverseWorld * result.position.asPoint()).asPoint();
				}
			}

			// Length: both ends move half the error along the stick.
			{
				const Vector4 d = e - m;
				const float l = length4(d);
				if (std::fabs(length - l) > Epsilon && l > Epsilon)
				{
					const Vector4 s = d * SimdScalar((length - l) / l * 0.5f);
					e += s;
					m -= s;
				}
			}

			// Cone: back towards the direction the rest orientation gives the bone under its parent.
			const int32_t parent = bone->getParent();
			if (bone->getEnableLimits() && parent >= 0 && uint32_t(parent) < n)
			{
				const float limit = std::max(bone->getConeLimit().x, bone->getConeLimit().y);
				const float reach = length3(e - m);
				const Vector4 f = unit(e - m);
				const Vector4 g = unit(poseTransforms[uint32_t(parent)].rotate(m_localTransforms[j].rotate(AxisZ)));
				if (reach > Epsilon && length3(g) > 0.0f)
				{
					// Rounding can push the cosine of nearly equal directions just past 1.
					const float angle = std::fabs(std::acos(std::clamp(dot3(g, f), -1.0f, 1.0f)));
					if (angle >= limit)
					{
						const Vector4 p = unit(cross(g, cross(f, g)));
						e = m + unit(g + p * SimdScalar(std::sin(limit))) * SimdScalar(reach);
					}
				}
			}

			m_points[m_startPoints[j]] = m;
			m_points[m_endPoints[j]] = e;
		}
	}

	// Each bone: origin at its start, local +Z towards its end, X kept as close to the old X as it can.
	for (uint32_t i = 0; i < n; ++i)
	{
		const Vector4 origin = m_points[m_startPoints[i]];
		const Vector4 z = unit(m_points[m_endPoints[i]] - origin);
		const Quaternion& q = poseTransforms[i].getRotation();
		Quaternion rotation = q;
		if (length3(z) > 0.0f)
		{
			Vector4 y = unit(cross(z, q.rotate(AxisX)));
			Vector4 x;
			if (length3(y) > 0.0f)
				x = unit(cross(y, z));
			else
			{
				// The end lies along the old X: lean on the old Y instead.
				x = unit(cross(q.rotate(AxisY), z));
				y = unit(cross(z, x));
			}
			rotation = rotationFromAxes(x, y, z);
		}
		poseTransforms[i] = Transform(origin.asDirection(), rotation);
	}
}

void IKPoseController::estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities)
{
	if (m_neutralPoseController)
		m_neutralPoseController->estimateVelocities(skeleton, velocities);
}

}
