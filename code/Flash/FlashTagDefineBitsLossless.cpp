#include "Flash/FlashTagDefineBitsLossless.h"

#include <algorithm>
#include <cstring>

#include "Compress/InflateStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Log/Log.h"
#include "Flash/FlashBitmap.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{
namespace
{

// zlib's deflate inflates to at most 1032 times its compressed size.
constexpr uint64_t c_maxInflateRatio = 1032;

//! Inflated bytes; what the data cannot deliver stays 0. Returns how many arrived.
int32_t inflateExact(IStream* inflate, uint8_t* out, int32_t count)
{
	std::memset(out, 0, size_t(count));
	int32_t got = 0;
	while (got < count)
	{
		const int32_t n = inflate->read(out + got, count - got);
		if (n <= 0)
			break;
		got += n;
	}
	return got;
}

}

FlashTagDefineBitsLossless::FlashTagDefineBitsLossless(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineBitsLossless::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const uint8_t format = bits->readUInt8();
	const uint16_t width = bits->readUInt16();
	const uint16_t height = bits->readUInt16();

	int32_t paletteCount = 0;
	int32_t bytesPerPixel = 0;
	if (format == 3)
	{
		paletteCount = int32_t(bits->readUInt8()) + 1;
		bytesPerPixel = 1;
	}
	else if (format == 4 || format == 5)
		bytesPerPixel = (format == 4 && m_version == 1) ? 2 : 4;
	else
		return true;

	const wchar_t* tagName = m_version == 1 ? L"DefineBitsLossless" : L"DefineBitsLossless2";
	const int32_t entrySize = m_version == 1 ? 3 : 4;
	const int32_t stride = (bytesPerPixel * int32_t(width) + 3) & ~3;

	// Sizes are checked before anything is allocated: the data must be able to inflate to every
	// row, and the bitmap must fit the movie's bound. A refused bitmap is left out; the movie reads on.
	const int64_t compressedSize = int64_t(context.tagEndPosition) - int64_t(uint32_t(swf->getStream()->tell()));
	const uint64_t inflatedSize = uint64_t(paletteCount) * entrySize + uint64_t(stride) * height;
	if (uint64_t(std::max<int64_t>(compressedSize, 0)) * c_maxInflateRatio < inflatedSize)
	{
		log::error << tagName << L" failed; " << int64_t(compressedSize) << L" bytes of data cannot hold "
			<< int32_t(width) << L" x " << int32_t(height) << L" pixels" << Endl;
		skipToTagEnd(swf, context);
		return true;
	}
	if (!admitBitmapSize(context, tagName, width, height))
	{
		skipToTagEnd(swf, context);
		return true;
	}

	Ref<FlashBitmap> bitmap = new FlashBitmap();
	if (!bitmap->create(width, height))
		return false;

	std::vector<uint8_t> compressed;
	if (!readTagBytes(swf, std::max<int64_t>(compressedSize, 0), compressed))
		return false;
	bits->alignByte();

	Ref<MemoryStream> source = new MemoryStream(compressed.data(), int32_t(compressed.size()), true, false);
	Ref<compress::InflateStream> inflate = new compress::InflateStream(source);

	// Every index byte finds an entry; entries the file does not give stay 0.
	uint8_t palette[256 * 4] = {};
	if (paletteCount > 0)
		inflateExact(inflate, palette, paletteCount * entrySize);

	std::vector<uint8_t> row(size_t(stride > 0 ? stride : 1));
	SwfColor* pixels = bitmap->getBits();
	for (uint32_t y = 0; y < height; ++y)
	{
		const int32_t got = inflateExact(inflate, row.data(), stride);
		SwfColor* out = pixels + size_t(y) * width;
		// Once the data has run out every row reads as zeros: fill the rest with what one gives.
		const bool restIsZero = got == 0 && stride > 0;
		const uint32_t columns = restIsZero ? std::min<uint32_t>(width, 1) : width;
		for (uint32_t x = 0; x < columns; ++x)
		{
			SwfColor& pixel = out[x];
			if (bytesPerPixel == 1)
			{
				const uint8_t* entry = palette + size_t(row[x]) * entrySize;
				pixel.red = entry[0];
				pixel.green = entry[1];
				pixel.blue = entry[2];
				pixel.alpha = m_version == 2 ? entry[3] : 255;
			}
			else if (bytesPerPixel == 2)
			{
				const uint32_t p = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
				pixel.red = uint8_t((p >> 7) & 0xF8);
				pixel.green = uint8_t((p >> 2) & 0xF8);
				pixel.blue = uint8_t((p << 3) & 0xF8);
				pixel.alpha = 255;
			}
			else
			{
				const uint8_t* p = row.data() + size_t(x) * 4;
				pixel.red = p[1];
				pixel.green = p[2];
				pixel.blue = p[3];
				pixel.alpha = m_version == 2 ? p[0] : 255;
			}
		}
		if (restIsZero)
		{
			if (width > 0)
				std::fill(out, pixels + size_t(width) * height, out[0]);
			break;
		}
	}

	context.movie->defineBitmap(id, bitmap);
	return true;
}

}
