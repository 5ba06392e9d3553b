#include <cmath>
#include <cstring>
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Video/PictureConversion.h"
#include "Video/TheoraDecoderState.h"
#include "Video/VideoDecoderTheora.h"

namespace korvane::video
{
namespace
{

// The largest coded frame side taken: the decoder context's buffers grow with the frame, and
// textures of the picture's size cannot be larger on the hardware the engine targets.
constexpr uint32_t MaxFrameSide = 4096;

// The highest post-processing level of the library's decoder.
constexpr int PostProcessingLevel = 7;

bool failCreate(const wchar_t* reason)
{
	log::error << L"Theora decoder create failed; " << reason << Endl;
	return false;
}

// True for a packet that calls itself a Theora identification header.
bool isTheoraInfoPacket(const ogg_packet& packet)
{
	static const unsigned char tag[7] = { 0x80, 't', 'h', 'e', 'o', 'r', 'a' };
	return packet.bytes >= 7 && std::memcmp(packet.packet, tag, sizeof(tag)) == 0;
}

/*! The Ogg pages up to the first one that does not begin a logical stream; the first Theora
 * stream among the beginning pages is kept, the others are dropped. outRefused tells of a
 * Theora identification header that the codec refused.
 */
void readBeginningPages(TheoraDecoderState& state, bool& outPageSeen, bool& outRefused)
{
	while (!state.dataPageReached)
	{
		if (state.readData() < 1)
			return;
		while (state.nextPage())
		{
			outPageSeen = true;
			if (!ogg_page_bos(&state.page))
			{
				if (state.streamReady)
					ogg_stream_pagein(&state.stream, &state.page);
				state.dataPageReached = true;
				break;
			}

			ogg_stream_state trial;
			ogg_stream_init(&trial, ogg_page_serialno(&state.page));
			ogg_stream_pagein(&trial, &state.page);
			ogg_packet packet;
			if (!state.streamReady && ogg_stream_packetout(&trial, &packet) > 0)
			{
				if (th_decode_headerin(&state.info, &state.comment, &state.setup, &packet) >= 0)
				{
					state.adoptStream(trial);
					state.headerCount = 1;
					continue;
				}
				outRefused |= isTheoraInfoPacket(packet);
			}
			ogg_stream_clear(&trial);
		}
	}
}

// The second and third header packets. Data pages after them are left for decoding: a stream
// whose headers end the file opens and plays no picture.
bool readRemainingHeaders(TheoraDecoderState& state)
{
	while (state.headerCount == 1 || state.headerCount == 2)
	{
		while (state.headerCount < 3)
		{
			const int result = ogg_stream_packetout(&state.stream, &state.packet);
			if (result == 0)
				break;
			if (result < 0)
				continue;
			// 0 is the first picture packet, below 0 a header the library refused.
			if (th_decode_headerin(&state.info, &state.comment, &state.setup, &state.packet) <= 0)
			{
				log::error << L"Error parsing Theora stream headers; corrupt stream?" << Endl;
				return false;
			}
			++state.headerCount;
		}
		if (state.headerCount >= 3)
			break;
		if (state.nextPage())
			ogg_stream_pagein(&state.stream, &state.page);
		else if (state.readData() < 1)
		{
			log::error << L"End of file while searching for codec headers." << Endl;
			return false;
		}
	}
	return true;
}

// What the decoder context and the picture copy rely on, checked before the context is made.
const wchar_t* checkInformation(const th_info& info)
{
	if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > MaxFrameSide || info.frame_height > MaxFrameSide)
		return L"frame size out of range";
	if (info.pic_width == 0 || info.pic_height == 0 || uint64_t(info.pic_x) + info.pic_width > info.frame_width ||
		uint64_t(info.pic_y) + info.pic_height > info.frame_height)
		return L"picture outside the frame";
	if (info.fps_numerator == 0 || info.fps_denominator == 0)
		return L"no frame rate";
	if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444)
		return L"unknown pixel format";
	return nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.video.VideoDecoderTheora", VideoDecoderTheora, IVideoDecoder)

VideoDecoderTheora::VideoDecoderTheora() = default;

VideoDecoderTheora::~VideoDecoderTheora() = default;

bool VideoDecoderTheora::create(IStream* stream)
{
	destroy();
	if (!stream)
		return false;
	Ref<TheoraDecoderState> state = new TheoraDecoderState(stream);
	if (!state)
		return false;

	bool pageSeen = false;
	bool refused = false;
	readBeginningPages(*state, pageSeen, refused);
	if (!state->streamReady)
	{
		// A well-formed Ogg file of other codecs is passed over quietly; a cut, damaged or foreign one is not.
		if (refused)
		{
			log::error << L"Error parsing Theora stream headers; corrupt stream?" << Endl;
			return false;
		}
		if (!pageSeen)
			return failCreate(L"no Ogg page in the stream");
		if (!state->dataPageReached && state->hasPartialPage())
			return failCreate(L"the stream ends within a page");
		return false;
	}

	if (!readRemainingHeaders(*state))
		return false;

	if (const wchar_t* reason = checkInformation(state->info))
		return failCreate(reason);

	state->decoder = th_decode_alloc(&state->info, state->setup);
	if (!state->decoder)
		return failCreate(L"unable to make the decoder context");
	int level = PostProcessingLevel;
	th_decode_ctl(state->decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));

	state->rate = double(state->info.fps_numerator) / double(state->info.fps_denominator);
	log::debug << L"Theora decoder created, " << int32_t(state->info.pic_width) << L"x" << int32_t(state->info.pic_height) << L", "
			   << float(state->rate) << L" fps" << Endl;
	m_state = state;
	return true;
}

void VideoDecoderTheora::destroy()
{
	m_state = nullptr;
}

bool VideoDecoderTheora::getInformation(VideoDecoderInfo& outInfo) const
{
	if (!m_state)
		return false;
	outInfo.width = m_state->info.pic_width;
	outInfo.height = m_state->info.pic_height;
	outInfo.rate = float(m_state->rate);
	return true;
}

bool VideoDecoderTheora::decode(uint32_t frame, void* bits, int32_t pitch)
{
	if (!m_state || !bits)
		return false;
	TheoraDecoderState& state = *m_state;

	const double target = double(frame) / state.rate;
	for (;;)
	{
		if (ogg_stream_packetout(&state.stream, &state.packet) > 0)
		{
			if (state.packet.granulepos >= 0)
				th_decode_ctl(state.decoder, TH_DECCTL_SET_GRANPOS, &state.packet.granulepos, sizeof(state.packet.granulepos));
			ogg_int64_t granule = 0;
			// Errors and duplicate frames go on with the next packet.
			if (th_decode_packetin(state.decoder, &state.packet, &granule) != 0)
				continue;
			if (th_granule_time(state.decoder, granule) >= target)
				break;
		}
		// Pages the headers' reads brought in come before new data.
		else if (state.nextPage())
			ogg_stream_pagein(&state.stream, &state.page);
		else if (state.readData() < 1)
		{
			if (state.hasPartialPage() && !state.truncationReported)
			{
				state.truncationReported = true;
				log::error << L"Theora decoding failed; the stream ends within a page" << Endl;
			}
			return false;
		}
	}

	th_ycbcr_buffer planes;
	if (th_decode_ycbcr_out(state.decoder, planes) != 0)
		return false;
	// Only the subsampled formats have a layout in the destination; a 4:4:4 picture is decoded,
	// which keeps the stream's position, and the destination keeps what it held.
	if (state.info.pixel_fmt != TH_PF_420 && state.info.pixel_fmt != TH_PF_422)
		return true;
	const int yShift = state.info.pixel_fmt == TH_PF_420 ? 1 : 0;
	if (!convertPicture(planes, state.info, yShift, static_cast<uint8_t*>(bits), pitch))
	{
		log::error << L"Theora decoding failed; the picture lies outside the decoded planes" << Endl;
		return false;
	}
	return true;
}

}
