#pragma once

#include "Core/Math/Quaternion.h"
#include "Core/Math/TransformPath.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::theater
{

/*! A track at run time: the entity it places, the entity it turns it toward (may be null), its own
 * copy of the path and the loop section in seconds. It remembers the last orientation a look-at
 * gave, which it keeps while the target sits on the eye.
 */
class Track : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Track(world::SpatialEntity* entity, world::SpatialEntity* lookAtEntity, const TransformPath& path, float loopStart, float loopEnd,
		float loopEase);

	~Track() override;

	world::SpatialEntity* getEntity() const { return m_entity; }

	world::SpatialEntity* getLookAtEntity() const { return m_lookAtEntity; }

	const TransformPath& getPath() const { return m_path; }

	float getLoopStart() const { return m_loopStart; }

	float getLoopEnd() const { return m_loopEnd; }

	float getLoopEase() const { return m_loopEase; }

	//! False until a look-at turned the entity.
	bool getLookAtRotation(Quaternion& outRotation) const;

	void setLookAtRotation(const Quaternion& rotation);

private:
	Ref<world::SpatialEntity> m_entity;
	Ref<world::SpatialEntity> m_lookAtEntity;
	TransformPath m_path;
	float m_loopStart;
	float m_loopEnd;
	float m_loopEase;
	Quaternion m_lookAtRotation;
	bool m_haveLookAtRotation = false;
};

}
