#pragma once

#include <string>
#include "Animation/Graph/State.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

/*! A way from one state to another: taken at once or within `duration` of the clip's end, when
 * its named condition holds (a leading "!" negates it), and cross-faded over `duration` seconds.
 */
class Transition : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	enum Moment
	{
		TmImmediatly = 0,
		TmEnd = 1
	};

	bool serialize(ISerializer& serializer) override;

	State* getFrom() const { return m_from; }
	void setFrom(State* from) { m_from = from; }

	State* getTo() const { return m_to; }
	void setTo(State* to) { m_to = to; }

	Moment getMoment() const { return m_moment; }
	void setMoment(Moment moment) { m_moment = moment; }

	float getDuration() const { return m_duration; }
	void setDuration(float duration) { m_duration = duration; }

	const std::wstring& getCondition() const { return m_condition; }
	void setCondition(const std::wstring& condition) { m_condition = condition; }

private:
	Ref<State> m_from;
	Ref<State> m_to;
	Moment m_moment = TmImmediatly;
	float m_duration = 0.0f;
	std::wstring m_condition;
};

}
