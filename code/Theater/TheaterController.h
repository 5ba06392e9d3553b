#pragma once

#include "Core/Math/Transform.h"
#include "Core/RefArray.h"
#include "Scene/ISceneController.h"
#include "Theater/Track.h"

namespace korvane::theater
{

/*! Places every track's entity on its path at the scene time, wrapping a track's loop section
 * with an eased seam, then turns entities toward their look-at targets. A time within 1e-6 of the
 * last applied one changes nothing.
 */
class TheaterController : public scene::ISceneController
{
	KORVANE_RTTI_CLASS;

public:
	TheaterController(float duration, bool loop, const RefArray<Track>& tracks);

	~TheaterController() override;

	//! The scene and the delta time are not used.
	void update(scene::Scene* scene, float time, float deltaTime) override;

	const RefArray<Track>& getTracks() const { return m_tracks; }

	//! The transform a track places its entity at for the time, before any look-at.
	Transform evaluate(const Track& track, float time) const;

	//! Spherical blend by w from a to b, taking the shorter way round; not normalised.
	static Quaternion blend(const Quaternion& a, const Quaternion& b, float w);

	/*! The placement at `transform`'s position that looks at the target with +Y kept up; false
	 * when the target lies on the eye, or straight above or below it, where no such turn exists.
	 */
	static bool lookAt(const Transform& transform, const Vector4& target, Transform& outTransform);

private:
	float m_duration;
	bool m_loop;
	RefArray<Track> m_tracks;
	float m_lastTime;
};

}
