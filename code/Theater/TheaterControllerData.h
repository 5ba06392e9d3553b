#pragma once

#include "Core/RefArray.h"
#include "Scene/ISceneControllerData.h"
#include "Theater/TrackData.h"

namespace korvane::theater
{

//! The stored theater controller: how long its paths run, whether they loop, and its tracks.
class TheaterControllerData : public scene::ISceneControllerData
{
	KORVANE_RTTI_CLASS;

public:
	/*! The controller over the entities the builder built in its current build. A track whose
	 * entity was not built, or is not spatial, is left out with a warning; the scene goes on
	 * without it.
	 */
	Ref<scene::ISceneController> createController(world::IEntityBuilder* entityBuilder, world::IEntityManager* entityManager) const override;

	bool serialize(ISerializer& serializer) override;

	float getDuration() const { return m_duration; }

	bool getLoop() const { return m_loop; }

	const RefArray<TrackData>& getTrackData() const { return m_trackData; }

	void setDuration(float duration) { m_duration = duration; }

	void setLoop(bool loop) { m_loop = loop; }

	RefArray<TrackData>& getTrackData() { return m_trackData; }

private:
	float m_duration = 0.0f;
	bool m_loop = true;
	RefArray<TrackData> m_trackData;
};

}
