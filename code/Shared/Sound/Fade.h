#pragma once

namespace korvane::sound
{
class SoundChannel;
}

namespace game
{

class GameContext;

/*! A volume moving linearly from `current` to `target` over `duration` seconds, `timer` of them
 * left. While a fade runs, `current` holds where it started; the volume heard lies between.
 */
struct Fade
{
	float current = 0.0f;
	float target = 0.0f;
	float timer = 0.0f;
	float duration = 0.0f;

	//! Starts a fade to the value; a time below 0.000001 jumps there at once.
	void fadeTo(float time, float value);

	//! Fades to silence over 0.5 s.
	void fadeOut();

	void step(float deltaTime);

	//! The volume heard now.
	float value() const;

	//! The volume heard, scaled by the saved sound-effects volume and clamped, given to the channel.
	void applyTo(korvane::sound::SoundChannel* channel, GameContext* context) const;

	//! What a fade in aims for: the context's temporary volume while it runs, else 1.
	static float wantedVolume(GameContext* context);
};

}
