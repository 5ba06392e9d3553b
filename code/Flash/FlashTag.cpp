/*
 * Gives the tag readers their common tools for lifting action blocks and raw bytes out of a tag,
 * leaving a tag early, checking bitmap sizes, converting text and writing warnings. The helpers
 * that read or move the stream also align the bit reader, because they work on the stream beneath
 * it. None of them keeps state between calls: the position lives in the reader, and the limits
 * come from the tag or the movie.
 */
#include "Flash/FlashTag.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTag::ReadContext::ReadContext() = default;

FlashTag::ReadContext::~ReadContext() = default;

void FlashTag::ReadContext::warning(const std::wstring& line) const
{
	if (warnings)
		warnings->write(line);
	else
		log::warning << line << Endl;
}

std::wstring widenText(const std::string& bytes, uint8_t version)
{
	return version >= 6 ? core::utf8ToUtf16(bytes) : core::narrowToWide(bytes);
}

Ref<ActionScript> readActionScript(SwfReader* swf)
{
	swf->getBitReader()->alignByte();
	IStream* stream = swf->getStream();
	const int64_t start = stream->tell();
	// Bytes left in the tag; at zero or less the walk never starts and the block is a lone end
	// action.
	const int64_t limit = int64_t(swf->getTagEnd()) - start;

	std::vector<uint8_t> code;
	bool ended = false;
	while (int64_t(code.size()) < limit)
	{
		uint8_t actionCode;
		if (stream->read(&actionCode, 1) != 1)
			break;
		code.push_back(actionCode);
		if (actionCode == 0)
		{
			ended = true;
			break;
		}
		// Codes from 0x80 up carry a two-byte length, low byte first, and then that many bytes:
		// 0x34 0x12 means 4660. Taking the payload whole keeps a zero inside it from passing for
		// the end action.
		if (actionCode >= 0x80)
		{
			uint8_t length[2];
			const int32_t lengthGot = stream->read(length, int32_t(std::min<int64_t>(2, limit - int64_t(code.size()))));
			if (lengthGot != 2)
				break;
			code.push_back(length[0]);
			code.push_back(length[1]);
			const int64_t count = std::min<int64_t>(length[0] | (length[1] << 8), limit - int64_t(code.size()));
			const size_t at = code.size();
			code.resize(at + size_t(count));
			const int32_t got = count > 0 ? stream->read(code.data() + at, int32_t(count)) : 0;
			if (got != int32_t(count))
			{
				code.resize(at + size_t(got > 0 ? got : 0));
				break;
			}
		}
	}
	if (!ended)
		code.push_back(0);

	Ref<ActionScript> script = new ActionScript(uint32_t(code.size()));
	std::memcpy(script->getCode(), code.data(), code.size());
	return script;
}

}

namespace korvane::flash
{

bool readTagBytes(SwfReader* swf, int64_t count, std::vector<uint8_t>& outBytes)
{
	constexpr int64_t PieceSize = 65536;
	swf->getBitReader()->alignByte();
	IStream* stream = swf->getStream();
	outBytes.clear();
	// A count of 150000 arrives as 65536, 65536 and 18928 bytes; zero or less leaves the output
	// empty and succeeds.
	while (int64_t(outBytes.size()) < count)
	{
		const int32_t piece = int32_t(std::min<int64_t>(PieceSize, count - int64_t(outBytes.size())));
		const size_t at = outBytes.size();
		outBytes.resize(at + size_t(piece));
		const int32_t got = stream->read(outBytes.data() + at, piece);
		if (got != piece)
		{
			outBytes.resize(at + size_t(got > 0 ? got : 0));
			return false;
		}
	}
	return true;
}

void skipToTagEnd(SwfReader* swf, const FlashTag::ReadContext& context)
{
	swf->getStream()->seek(IStream::SeekSet, int32_t(context.tagEndPosition));
	swf->getBitReader()->alignByte();
}

bool admitBitmapSize(const FlashTag::ReadContext& context, const wchar_t* tagName, uint32_t width, uint32_t height)
{
	// Widened before multiplying, as the product of two 32-bit sizes can pass 32 bits. The check
	// itself adds nothing to the movie's count.
	const uint64_t pixels = uint64_t(width) * height;
	if (context.movie->getBitmapPixelCount() + pixels <= FlashMovie::MaxBitmapPixelCount)
		return true;
	log::error << tagName << L" failed; " << int32_t(width) << L" x " << int32_t(height) << L" pixels pass the "
		<< int64_t(FlashMovie::MaxBitmapPixelCount) << L" that a movie's bitmaps may hold" << Endl;
	return false;
}

void fixJpegMarkers(std::vector<uint8_t>& bytes)
{
	// FF D9 FF D8 becomes FF D8 FF D9; the length stays the same, so offsets into the data still
	// hold.
	if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD9 && bytes[2] == 0xFF && bytes[3] == 0xD8)
	{
		bytes[1] = 0xD8;
		bytes[3] = 0xD9;
	}
}

}
