#pragma once

#include "Core/Math/TransformPath.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "World/Entity/EntityData.h"

namespace korvane::theater
{

/*! One track as stored: the entity it moves and the one it looks at, named by the very
 * description objects the scene builds them from (object identity inside the scene resource),
 * the path, and the section of the path that loops with an eased seam.
 */
class TrackData : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Ref<world::EntityData>& getEntityData() const { return m_entityData; }

	const Ref<world::EntityData>& getLookAtEntityData() const { return m_lookAtEntityData; }

	const TransformPath& getPath() const { return m_path; }

	float getLoopStart() const { return m_loopStart; }

	float getLoopEnd() const { return m_loopEnd; }

	float getLoopEase() const { return m_loopEase; }

	void setEntityData(world::EntityData* entityData) { m_entityData = entityData; }

	void setLookAtEntityData(world::EntityData* lookAtEntityData) { m_lookAtEntityData = lookAtEntityData; }

	TransformPath& getPath() { return m_path; }

	void setLoop(float loopStart, float loopEnd, float loopEase)
	{
		m_loopStart = loopStart;
		m_loopEnd = loopEnd;
		m_loopEase = loopEase;
	}

private:
	Ref<world::EntityData> m_entityData;
	Ref<world::EntityData> m_lookAtEntityData;
	TransformPath m_path;
	float m_loopStart = 0.0f;
	float m_loopEnd = 0.0f;
	float m_loopEase = 0.0f;
};

}
