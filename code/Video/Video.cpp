/*
 * Prepares a video for playback from a decoder that is already created: two textures of the
 * picture's size, the stream's rate and the starting playback state.
 */
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "Video/IVideoDecoder.h"
#include "Video/Video.h"

namespace korvane::video
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.video.Video", Video, Object)

Video::Video() = default;

Video::~Video() = default;

bool Video::create(render::IRenderSystem* renderSystem, IVideoDecoder* decoder)
{
	VideoDecoderInfo info;
	if (!renderSystem || !decoder || !decoder->getInformation(info))
		return false;

	render::SimpleTextureCreateDesc desc;
	desc.width = int32_t(info.width);
	desc.height = int32_t(info.height);
	desc.mipCount = 1;
	desc.format = render::TfR8G8B8A8;
	desc.immutable = false;
	// Both textures are made in locals and reach the members only when neither failed, so a failed
	// call leaves an earlier video as it was.
	Ref<render::ISimpleTexture> textures[2];
	for (Ref<render::ISimpleTexture>& texture : textures)
	{
		texture = renderSystem->createSimpleTexture(desc);
		if (!texture)
			return false;
	}

	m_decoder = decoder;
	m_textures[0] = textures[0];
	m_textures[1] = textures[1];
	m_time = 0.0f;
	m_rate = info.rate;
	m_decodedFrame = -1;
	m_shownTexture = 0;
	m_playing = true;
	return true;
}

render::ISimpleTexture* Video::getTexture(int32_t index) const
{
	return index >= 0 && index < 2 ? m_textures[index].ptr() : nullptr;
}

}
