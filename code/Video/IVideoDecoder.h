#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Video/VideoDecoderInfo.h"

namespace korvane
{
class IStream;
}

namespace korvane::video
{

/*! Decodes a video stream picture by picture, forward only. Pictures come as rows of four bytes
 * per pixel: luma, blue-difference and red-difference chroma, and a fourth byte left as the
 * destination held it.
 */
class IVideoDecoder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Keeps the stream and reads its headers; false when it holds no video this decoder plays.
	virtual bool create(IStream* stream) = 0;

	//! Frees all decoding state; create may be called again.
	virtual void destroy() = 0;

	//! False while the decoder is not created.
	virtual bool getInformation(VideoDecoderInfo& outInfo) const = 0;

	/*! Decodes on to the first picture that is due at frame / rate seconds or later and writes it
	 * to `bits`: picture-height rows, `pitch` bytes apart, of at least width × 4 bytes. A frame
	 * behind the last decoded one gives the next picture. False at the end of the stream, with
	 * the destination untouched.
	 */
	virtual bool decode(uint32_t frame, void* bits, int32_t pitch) = 0;
};

}
