#pragma once

namespace game
{

/*! A value that moves from its last target to a new one over a given time; blocks and pickups
 * keep their look (normal or pixelated) and their alternative blend in it.
 */
class AppearanceValue
{
public:
	/*! A time below 1e-6 jumps to the value at once; otherwise a new target starts from the last
	 * target (not from the value shown now). Setting the current target again changes nothing.
	 */
	void set(float value, float time)
	{
		if (time < 1e-6f)
		{
			m_from = m_to = value;
			return;
		}
		if (value == m_to)
			return;
		m_from = m_to;
		m_timeLeft = m_duration = time;
		m_to = value;
	}

	void update(float deltaTime)
	{
		if (m_from == m_to)
			return;
		m_timeLeft -= deltaTime;
		if (m_timeLeft <= 0.0f)
		{
			m_timeLeft = 0.0f;
			m_from = m_to;
		}
	}

	float get() const
	{
		if (m_from == m_to || m_duration <= 0.0f)
			return m_to;
		return (m_timeLeft / m_duration) * (m_from - m_to) + m_to;
	}

	float getTarget() const { return m_to; }

private:
	float m_from = 0.0f;
	float m_to = 0.0f;
	float m_timeLeft = 0.0f;
	float m_duration = 0.0f;
};

}
