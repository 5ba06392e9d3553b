#pragma once

#include <vector>
#include "Core/Ref.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::input
{

class IInputDevice;
class RumbleEffect;

/*! Plays rumble effects on devices: every update evaluates each playing effect at its elapsed
 * time and sends the strengths to its device; an effect that ran out, or whose device is not
 * connected, stops its motors and ends. Later entries win over earlier ones on one device.
 * Times are kept in double precision so that effects keep their shape in long sessions.
 */
class RumbleEffectPlayer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void play(RumbleEffect* effect, IInputDevice* device);

	virtual void stop(RumbleEffect* effect, IInputDevice* device);

	virtual void stopAll();

	virtual void update(float deltaTime);

private:
	struct PlayingEffect
	{
		Ref<RumbleEffect> effect;
		Ref<IInputDevice> device;
		double startTime;
	};

	double m_currentTime = 0.0;
	std::vector<PlayingEffect> m_playingEffects;
};

}
