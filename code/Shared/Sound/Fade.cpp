/*
 * Moves a volume in a straight line towards a target: a fade is started once, step runs its time
 * down, and value works out the volume in between.
 */
#include <algorithm>
#include "Shared/GameContext.h"
#include "Shared/Sound/Fade.h"
#include "Sound/SoundChannel.h"

namespace game
{

void Fade::fadeTo(float time, float value)
{
	if (time < 0.000001f)
	{
		current = target = value;
		return;
	}
	// Callers may ask for the same target every frame; the running fade then goes on instead of
	// starting over.
	if (value == target)
		return;
	if (timer >= 0.0f)
		current = target;
	timer = duration = time;
	target = value;
}

void Fade::fadeOut()
{
	if (target == 0.0f)
		return;
	if (timer >= 0.0f)
		current = target;
	timer = duration = 0.5f;
	target = 0.0f;
}

void Fade::step(float deltaTime)
{
	if (current == target)
		return;
	timer -= deltaTime;
	if (timer <= 0.0f)
	{
		timer = 0.0f;
		current = target;
	}
}

float Fade::value() const
{
	if (current == target || !(duration > 0.0f))
		return current == target ? current : target;
	// The share of time left weighs the start: from 1 to 0 over 0.5 s, with 0.2 s left, gives 0.4.
	return timer / duration * (current - target) + target;
}

void Fade::applyTo(korvane::sound::SoundChannel* channel, GameContext* context) const
{
	if (!channel)
		return;
	const float volume = value() * (context ? context->getSoundFxVolume() : 1.0f);
	channel->setVolume(std::min(std::max(volume, 0.0f), 1.0f));
}

float Fade::wantedVolume(GameContext* context)
{
	return context && context->getTemporaryVolumeTime() > 0.0f ? context->getTemporaryVolumeFactor() : 1.0f;
}

}
