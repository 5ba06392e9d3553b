/*
 * Holds the settings from which createInstance makes a ragdoll controller for one skeleton, placed
 * by a world transform. The setters store what they are given, with no range check, and
 * createInstance is const, so making a controller leaves the settings unchanged. An object fresh
 * from its defaults is enabled, deactivates automatically and tracks nothing.
 */
#pragma once

#include <cstdint>
#include "Animation/IPoseControllerData.h"
#include "Core/Ref.h"

namespace korvane::animation
{

/*! Turns the skeleton into physics: a capsule per bone, joined to its parent. An optional tracked
 * controller pulls the limbs towards the pose it produces.
 */
class RagDollPoseControllerData : public IPoseControllerData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	Ref<IPoseController> createInstance(
		resource::IResourceManager* resourceManager,
		physics::PhysicsManager* physicsManager,
		const Skeleton* skeleton,
		const Transform& worldTransform
	) const override;

	uint32_t getCollisionGroup() const { return m_collisionGroup; }
	void setCollisionGroup(uint32_t collisionGroup) { m_collisionGroup = collisionGroup; }

	bool getAutoDeactivate() const { return m_autoDeactivate; }
	void setAutoDeactivate(bool autoDeactivate) { m_autoDeactivate = autoDeactivate; }

	bool getEnabled() const { return m_enabled; }
	void setEnabled(bool enabled) { m_enabled = enabled; }

	bool getFixateBones() const { return m_fixateBones; }
	void setFixateBones(bool fixateBones) { m_fixateBones = fixateBones; }

	float getLimbMass() const { return m_limbMass; }
	void setLimbMass(float limbMass) { m_limbMass = limbMass; }

	float getLinearDamping() const { return m_linearDamping; }
	void setLinearDamping(float linearDamping) { m_linearDamping = linearDamping; }

	float getAngularDamping() const { return m_angularDamping; }
	void setAngularDamping(float angularDamping) { m_angularDamping = angularDamping; }

	/* The pointer is borrowed from the Ref member; a caller that keeps it beyond the next
	   setTrackPoseController call needs a reference of its own. */
	IPoseControllerData* getTrackPoseController() const { return m_trackPoseController; }
	void setTrackPoseController(IPoseControllerData* trackPoseController) { m_trackPoseController = trackPoseController; }

	float getTrackLinearTension() const { return m_trackLinearTension; }
	void setTrackLinearTension(float trackLinearTension) { m_trackLinearTension = trackLinearTension; }

	float getTrackAngularTension() const { return m_trackAngularTension; }
	void setTrackAngularTension(float trackAngularTension) { m_trackAngularTension = trackAngularTension; }

private:
	/* All 32 bits are set by default. */
	uint32_t m_collisionGroup = 0xFFFFFFFFu;
	bool m_autoDeactivate = true;
	bool m_enabled = true;
	bool m_fixateBones = false;
	float m_limbMass = 1.0f;
	float m_linearDamping = 0.1f;
	float m_angularDamping = 0.1f;
	/* Null unless set, which is the state without a tracked controller. */
	Ref<IPoseControllerData> m_trackPoseController;
	/* Both tensions start at zero and setTrackPoseController does not touch them, so they have to
	   be set along with the controller. */
	float m_trackLinearTension = 0.0f;
	float m_trackAngularTension = 0.0f;
};

}
