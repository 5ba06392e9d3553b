#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::animation
{

//! Where a state's clip is playing: seconds into the clip and the clip's length.
class StateContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	float getTime() const { return m_time; }
	void setTime(float time) { m_time = time; }

	float getDuration() const { return m_duration; }
	void setDuration(float duration) { m_duration = duration; }

private:
	float m_time = 0.0f;
	float m_duration = 0.0f;
};

}
