#pragma once

#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Sound/Sound.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::sound
{
class SoundChannel;
class SoundSystem;
class SurroundEnvironment;
class SurroundFilter;
}

namespace game
{

/*! Keeps one sound playing at a place: whenever its channel has finished (or was taken by
 * another sound), the next update plays the sound again on a channel of the sound system's
 * choosing, with a surround filter at the entity's position. The volume is the sound system's.
 */
class SoundEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	SoundEntity(korvane::sound::SoundSystem* soundSystem, korvane::sound::SurroundEnvironment* surroundEnvironment,
		const korvane::resource::ResourceRef<korvane::sound::Sound>& sound);

	~SoundEntity() override;

	//! Stops and lets go of the channel.
	void destroy() override;

	void update(const korvane::world::EntityUpdate* update) override;

	//! Only the translation is kept.
	void setTransform(const korvane::Transform& transform) override;

	//! The position with no rotation.
	bool getTransform(korvane::Transform& outTransform) const override;

	//! Two units across, around the position.
	korvane::Aabb getBoundingBox() const override;

	korvane::sound::SoundChannel* getChannel() const { return m_channel; }

	korvane::sound::SurroundFilter* getFilter() const { return m_filter; }

private:
	korvane::Ref<korvane::sound::SoundSystem> m_soundSystem;
	korvane::Ref<korvane::sound::SurroundEnvironment> m_surroundEnvironment;
	korvane::Ref<korvane::sound::SoundChannel> m_channel;
	korvane::Ref<korvane::sound::SurroundFilter> m_filter;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_sound;
	korvane::Vector4 m_position = korvane::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
};

}
