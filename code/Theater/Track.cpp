/*
 * Keeps what one track needs while it plays, and pairs the last look-at rotation with a flag that
 * tells a stored rotation from none.
 */
#include "Theater/Track.h"

namespace korvane::theater
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.theater.Track", Track, Object)

Track::Track(world::SpatialEntity* entity, world::SpatialEntity* lookAtEntity, const TransformPath& path, float loopStart, float loopEnd,
	float loopEase)
:	m_entity(entity)
,	m_lookAtEntity(lookAtEntity)
,	m_path(path)
,	m_loopStart(loopStart)
,	m_loopEnd(loopEnd)
,	m_loopEase(loopEase)
{
}

Track::~Track() = default;

bool Track::getLookAtRotation(Quaternion& outRotation) const
{
	// On false outRotation is left untouched, so the caller must not read it.
	if (!m_haveLookAtRotation)
		return false;
	outRotation = m_lookAtRotation;
	return true;
}

void Track::setLookAtRotation(const Quaternion& rotation)
{
	m_lookAtRotation = rotation;
	m_haveLookAtRotation = true;
}

}
