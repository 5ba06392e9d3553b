#pragma once

#include <cstdint>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Shared/Camera/Camera.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

/*! The eye of a level: follows the ball from behind and above with a spring, tilts with the
 * look input, orbits the level's box on request, hands over to a pose set from outside (the
 * level preview), and blends for one second between these. It keeps the poses of the last two
 * simulation steps so that the view of a frame is interpolated between them, with a faint idle
 * sway about a point two units ahead.
 *
 * Poses are camera-to-world transforms; in camera space +Z looks ahead and +Y is up. A level
 * box never set (empty) is orbited as a point at the origin.
 */
class PlayerCamera : public Camera
{
	KORVANE_RTTI_CLASS;

public:
	enum CameraState : int32_t
	{
		Follow = 0,
		Orbit = 1,
		BlendToFollow = 2,
		BlendToFixed = 3,
		BlendToOrbit = 4,
		Fixed = 5
	};

	//! Tilts in radians; the camera starts at its follow pose behind the ball.
	PlayerCamera(const korvane::Transform& playerTransform, float viewTilt, float positionTilt, float distance, float springTension);

	//! One simulation step with the ball's position and heading (not its rolling rotation).
	virtual void update(palisar::IEnvironment* environment, float deltaTime, const korvane::Transform& playerTransform);

	//! World to view for a frame, the interval in [0, 1] between the last two steps.
	virtual void getView(korvane::Matrix44& outView, float interval) const;

	void setBounds(const korvane::Vector4& boundsMin, const korvane::Vector4& boundsMax);

	//! Blends into an orbit from the free viewpoint nearest to the camera.
	void enterOrbit(palisar::IEnvironment* environment, const korvane::Transform& playerTransform);

	//! Blends back to the pose held when the orbit or the fixed camera was entered, then follows.
	void leaveOrbit();

	//! The next update switches to the pose set from outside.
	void enterFixed();

	//! The pose, only while fixed.
	void setFixedTransform(const korvane::Transform& transform);

	//! A world-to-view transform that getView gives as it is until cleared.
	void setOverrideView(const korvane::Transform& view);

	void clearOverrideView();

	CameraState getState() const { return CameraState(m_state); }

	const korvane::Transform& getCurrent() const { return m_current; }

	const korvane::Transform& getPrevious() const { return m_previous; }

	float getHead() const { return m_head; }

	float getPitch() const { return m_pitch; }

	float getOrbitDistance() const { return m_orbitDistance; }

	//! Orbit heading input, written by the game state each step.
	void setHeadSpeed(float headSpeed) { m_headSpeed = headSpeed; }

	//! Orbit pitch input; while following, the look input in [-1, 1].
	void setPitchSpeed(float pitchSpeed) { m_pitchSpeed = pitchSpeed; }

	void setZoomSpeed(float zoomSpeed) { m_zoomSpeed = zoomSpeed; }

	/*! blend(w, A, B): A at w = 1, B at w = 0; translations mixed linearly, rotations along the
	 * shorter arc (linearly when nearly equal).
	 */
	static korvane::Transform blend(float w, const korvane::Transform& a, const korvane::Transform& b);

private:
	float m_positionTilt;
	float m_viewTilt;
	float m_distance;
	float m_springTension;
	bool m_firstUpdate = true;
	korvane::Transform m_returnPose;
	korvane::Transform m_modePose;
	float m_head = 0.0f;
	float m_pitch = 0.0f;
	float m_orbitDistance = 1.0f;
	float m_headSpeed = 0.0f;
	float m_pitchSpeed = 0.0f;
	float m_zoomSpeed = 0.0f;
	bool m_orbitRelative = false;
	korvane::Vector4 m_boundsMin;
	korvane::Vector4 m_boundsMax;
	float m_blendTimer = 0.0f;
	float m_elapsed = 0.0f;
	korvane::Transform m_previous;
	korvane::Transform m_current;
	int32_t m_state = Follow;
	bool m_overrideActive = false;
	korvane::Transform m_overrideView;

	void followStep(korvane::physics::PhysicsManager* physicsManager, float deltaTime, const korvane::Transform& playerTransform);

	//! The orbit pose around the box's centre; wraps the heading and clamps pitch and distance.
	korvane::Transform orbitPose(const korvane::Quaternion& playerRotation);

	//! Half the box's extent and its centre; an empty box is a point at the origin.
	void boundsHalfAndCentre(korvane::Vector4& outHalf, korvane::Vector4& outCentre) const;
};

}
