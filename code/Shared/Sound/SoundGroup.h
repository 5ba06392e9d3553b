#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Shared/Sound/Fade.h"

namespace korvane::sound
{
class Sound;
class SoundChannel;
class SurroundFilter;
}

namespace korvane::world
{
class SpatialEntity;
}

namespace game
{

class GameContext;

/*! One sound shared by many emitters (the placements of the entities scripts add). The group
 * plays on one reserved channel, taken at its first update, and each step places the sound at
 * the emitter nearest to the listener, fading in while the listener is within reach and out
 * beyond it. A directional emitter is heard only from its upper side.
 */
class SoundGroup : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	SoundGroup(korvane::sound::Sound* sound, int32_t channelIndex, float maxDistance);

	~SoundGroup() override;

	void addEmitter(const korvane::Transform& transform, bool directional);

	//! The first emitter at the position goes; with the last one the channel stops and is let go.
	void removeEmitter(const korvane::Vector4& position);

	/*! Places and fades the sound for the listener. A channel index outside the sound system's
	 * channels leaves the group silent.
	 */
	void update(float deltaTime, GameContext* context, korvane::world::SpatialEntity* listener, bool mute);

	//! Stops and lets go of the channel and the sound (named apart from the reference count's release).
	void releaseSound();

	korvane::sound::Sound* getSound() const { return m_sound; }

	korvane::sound::SoundChannel* getChannel() const { return m_channel; }

	int32_t getChannelIndex() const { return m_channelIndex; }

	uint32_t getEmitterCount() const { return m_emitters.size(); }

	const korvane::Transform& getEmitter(uint32_t index) const { return m_emitters[index]; }

	bool isDirectional(uint32_t index) const { return m_directional[index]; }

	const Fade& getVolume() const { return m_volume; }

	//! The emitter the last update placed the sound at.
	uint32_t getNearestEmitter() const { return m_nearest; }

private:
	korvane::Ref<korvane::sound::Sound> m_sound;
	korvane::AlignedArray<korvane::Transform> m_emitters;
	std::vector<bool> m_directional;
	korvane::Ref<korvane::sound::SoundChannel> m_channel;
	Fade m_volume;
	int32_t m_channelIndex;
	float m_maxDistance;
	uint32_t m_nearest = 0;
};

//! The surround filter on the channel, made on the environment and set when the channel has none.
korvane::sound::SurroundFilter* surroundFilterOf(korvane::sound::SoundChannel* channel, GameContext* context);

}
