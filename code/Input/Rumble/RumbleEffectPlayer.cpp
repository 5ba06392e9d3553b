#include "Input/IInputDevice.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectPlayer.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.RumbleEffectPlayer", RumbleEffectPlayer, Object)

void RumbleEffectPlayer::play(RumbleEffect* effect, IInputDevice* device)
{
	if (!effect || !device)
		return;
	m_playingEffects.push_back({ effect, device, m_currentTime });
}

void RumbleEffectPlayer::stop(RumbleEffect* effect, IInputDevice* device)
{
	for (auto it = m_playingEffects.begin(); it != m_playingEffects.end(); ++it)
	{
		if (it->effect != effect || it->device != device)
			continue;
		Ref<IInputDevice> stopped = it->device;
		m_playingEffects.erase(it);
		stopped->setRumble(RumbleValue());
		return;
	}
}

void RumbleEffectPlayer::stopAll()
{
	for (const PlayingEffect& entry : m_playingEffects)
		entry.device->setRumble(RumbleValue());
	m_playingEffects.clear();
}

void RumbleEffectPlayer::update(float deltaTime)
{
	for (auto it = m_playingEffects.begin(); it != m_playingEffects.end();)
	{
		const double elapsed = m_currentTime - it->startTime;
		// An effect without keys ends at its first update instead of being evaluated.
		const bool running = !it->effect->getKeys().empty() && elapsed <= double(it->effect->getDuration());
		if (running && it->device->isConnected())
		{
			RumbleValue value;
			it->effect->getRumble(float(elapsed), value);
			it->device->setRumble(value);
			++it;
		}
		else
		{
			it->device->setRumble(RumbleValue());
			it = m_playingEffects.erase(it);
		}
	}
	m_currentTime += double(deltaTime);
}

}
