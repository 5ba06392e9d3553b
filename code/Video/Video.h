#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class IRenderSystem;
class ISimpleTexture;
}

namespace korvane::video
{

class IVideoDecoder;

/*! A video asset ready to play: its decoder and two textures of the picture's size, so that one
 * can be shown while the other is written, and the playback state that starts with the first
 * picture not yet decoded.
 */
class Video : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Video();

	~Video() override;

	//! Takes the decoder and makes the two textures; false when the decoder is not created or a texture cannot be made.
	bool create(render::IRenderSystem* renderSystem, IVideoDecoder* decoder);

	IVideoDecoder* getDecoder() const { return m_decoder; }

	//! Texture 0 or 1; null before create.
	render::ISimpleTexture* getTexture(int32_t index) const;

	float getTime() const { return m_time; }

	float getRate() const { return m_rate; }

	int32_t getDecodedFrame() const { return m_decodedFrame; }

	int32_t getShownTexture() const { return m_shownTexture; }

	bool isPlaying() const { return m_playing; }

private:
	Ref<IVideoDecoder> m_decoder;
	Ref<render::ISimpleTexture> m_textures[2];
	float m_time = 0.0f;
	float m_rate = 0.0f;
	int32_t m_decodedFrame = 0;
	int32_t m_shownTexture = 0;
	bool m_playing = false;
};

}
