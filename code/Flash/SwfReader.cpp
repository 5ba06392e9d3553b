/*
 * Decodes the movie header, tag headers and the small records that larger ones are built from,
 * such as rectangles, matrices, colours and strings. The calls share one bit reader over one
 * stream, so each must take exactly its own bits for the next to start in the right place.
 * readHeader comes first, because for a compressed movie it swaps both for ones that deliver
 * inflated data.
 */
#include "Flash/SwfReader.h"

#include <cstring>

#include "Compress/InflateStream.h"
#include "Core/Log/Log.h"
#include "Flash/SwfStream.h"

namespace korvane::flash
{
namespace
{

float toCxTerm(int32_t value)
{
	// Signed 8.8 fixed point: 256 gives 1.0 and -128 gives -0.5. Widths here are at most 15 bits,
	// so the narrowing loses nothing.
	return float(int16_t(uint16_t(uint32_t(value)))) / 256.0f;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.SwfReader", SwfReader, Object)

SwfReader::SwfReader(IStream* stream)
:	m_stream(new SwfStream(stream))
,	m_bitReader(new BitReader(m_stream))
,	m_pool(new PoolAllocator())
{
}

SwfReader::~SwfReader() = default;

IStream* SwfReader::getStream() const
{
	return m_stream;
}

bool SwfReader::hasEnded() const
{
	return m_stream->hasEnded();
}

void SwfReader::clearEnded()
{
	m_stream->clearEnded();
}

void SwfReader::enterScope()
{
	m_pool->enter();
}

void SwfReader::leaveScope()
{
	m_pool->leave();
}

SwfHeader* SwfReader::readHeader()
{
	SwfHeader* header = alloc<SwfHeader>();
	if (!header)
		return nullptr;

	for (uint8_t& c : header->signature)
		c = m_bitReader->readUInt8();
	header->version = m_bitReader->readUInt8();
	header->fileLength = m_bitReader->readUInt32();

	const bool plain = header->signature[0] == 'F';
	const bool compressed = header->signature[0] == 'C';
	if ((!plain && !compressed) || header->signature[1] != 'W' || header->signature[2] != 'S')
	{
		log::error << L"Unknown signature; invalid SWF" << Endl;
		return nullptr;
	}
	if (header->version > 10)
	{
		log::error << L"Unsupported version (" << int32_t(header->version) << L")" << Endl;
		return nullptr;
	}

	// The eight bytes up to the file length are stored plain; the data from the frame size on is
	// inflated. Pointers taken earlier from getStream or getBitReader do not follow this switch.
	if (compressed)
	{
		// The inflater reads ahead in blocks, so it sits on the plain stream: only what it
		// delivers counts towards the end-of-data flag.
		Ref<IStream> inflate = new compress::InflateStream(m_stream->getInner());
		m_stream = new SwfStream(inflate);
		m_bitReader = new BitReader(m_stream);
	}

	const SwfRect* frameSize = readRect();
	if (!frameSize)
		return nullptr;
	header->frameSize = *frameSize;
	header->frameRate = m_bitReader->readUInt16();
	header->frameCount = m_bitReader->readUInt16();
	return header;
}

SwfTagHeader* SwfReader::readTagHeader()
{
	SwfTagHeader* header = alloc<SwfTagHeader>();
	if (!header)
		return nullptr;
	const uint16_t value = m_bitReader->readUInt16();
	// The low six bits hold the length: 0x0243 is code 9 with 3 bytes. A length field of 63
	// announces a 32-bit length.
	header->code = uint8_t(value >> 6);
	header->length = int32_t(value & 0x3F);
	if (header->length == 0x3F)
		header->length = int32_t(m_bitReader->readUInt32());
	return header;
}

SwfRect* SwfReader::readRect()
{
	SwfRect* rect = alloc<SwfRect>();
	if (!rect)
		return nullptr;
	m_bitReader->alignByte();
	// Five bits give the width of the four values: at width 15 that makes 65 bits, and aligning
	// drops the 7 left in the ninth byte.
	const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
	rect->xmin = float(m_bitReader->readSigned(bits));
	rect->xmax = float(m_bitReader->readSigned(bits));
	rect->ymin = float(m_bitReader->readSigned(bits));
	rect->ymax = float(m_bitReader->readSigned(bits));
	m_bitReader->alignByte();
	return rect;
}

Matrix33* SwfReader::readMatrix()
{
	Matrix33* matrix = alloc<Matrix33>();
	if (!matrix)
		return nullptr;
	Matrix33& m = *matrix;
	m_bitReader->alignByte();
	// Scale and skew are optional 16.16 values, 32768 being 0.5, and stay at the matrix's defaults
	// when their bit is clear. The translation is read in either case and is not scaled down.
	if (m_bitReader->readBit())
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		m[0] = float(m_bitReader->readSigned(bits)) / 65536.0f;
		m[4] = float(m_bitReader->readSigned(bits)) / 65536.0f;
	}
	if (m_bitReader->readBit())
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		m[3] = float(m_bitReader->readSigned(bits)) / 65536.0f;
		m[1] = float(m_bitReader->readSigned(bits)) / 65536.0f;
	}
	const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
	m[2] = float(m_bitReader->readSigned(bits));
	m[5] = float(m_bitReader->readSigned(bits));
	m_bitReader->alignByte();
	return matrix;
}

SwfCxTransform* SwfReader::readCxTransform(bool withAlpha)
{
	SwfCxTransform* cx = alloc<SwfCxTransform>();
	if (!cx)
		return nullptr;
	m_bitReader->alignByte();
	// The add flag comes first, yet the multiply terms come before the add terms.
	const bool hasAdd = m_bitReader->readBit();
	const bool hasMult = m_bitReader->readBit();
	const int32_t bits = int32_t(m_bitReader->readUnsigned(4));
	if (hasMult)
	{
		cx->redMul = toCxTerm(m_bitReader->readSigned(bits));
		cx->greenMul = toCxTerm(m_bitReader->readSigned(bits));
		cx->blueMul = toCxTerm(m_bitReader->readSigned(bits));
		if (withAlpha)
			cx->alphaMul = toCxTerm(m_bitReader->readSigned(bits));
	}
	if (hasAdd)
	{
		cx->redAdd = toCxTerm(m_bitReader->readSigned(bits));
		cx->greenAdd = toCxTerm(m_bitReader->readSigned(bits));
		cx->blueAdd = toCxTerm(m_bitReader->readSigned(bits));
		if (withAlpha)
			cx->alphaAdd = toCxTerm(m_bitReader->readSigned(bits));
	}
	return cx;
}

SwfColor* SwfReader::readRgb()
{
	SwfColor* color = alloc<SwfColor>();
	if (!color)
		return nullptr;
	color->red = m_bitReader->readUInt8();
	color->green = m_bitReader->readUInt8();
	color->blue = m_bitReader->readUInt8();
	color->alpha = 255;
	return color;
}

SwfColor* SwfReader::readRgba()
{
	SwfColor* color = alloc<SwfColor>();
	if (!color)
		return nullptr;
	color->red = m_bitReader->readUInt8();
	color->green = m_bitReader->readUInt8();
	color->blue = m_bitReader->readUInt8();
	color->alpha = m_bitReader->readUInt8();
	return color;
}

float SwfReader::readFixed()
{
	return float(m_bitReader->readInt32()) / 65536.0f;
}

float SwfReader::readFixed8()
{
	return float(m_bitReader->readInt16()) / 256.0f;
}

float SwfReader::readFloat()
{
	// The bytes are copied because reading an integer through a float pointer is undefined in C++.
	const uint32_t bits = m_bitReader->readUInt32();
	float value;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

std::string SwfReader::readString()
{
	m_bitReader->alignByte();
	std::string text;
	// Signed 64-bit, so a position past the tag end gives a negative count and an empty string
	// instead of a huge unsigned one. A zero byte ends the text and is consumed but not stored.
	int64_t left = int64_t(m_tagEnd) - int64_t(m_stream->tell());
	while (left-- > 0)
	{
		char c;
		if (m_stream->read(&c, 1) != 1 || c == 0)
			break;
		text.push_back(c);
	}
	return text;
}

std::string SwfReader::readStringU8()
{
	const uint8_t length = m_bitReader->readUInt8();
	std::string text(length, '\0');
	if (length > 0)
	{
		const int32_t got = m_stream->read(text.data(), int32_t(length));
		// A short read keeps only the bytes that came; a failed one gives an empty string.
		text.resize(size_t(got > 0 ? got : 0));
	}
	return text;
}

}
