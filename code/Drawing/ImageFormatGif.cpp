/*
 * Decodes the first image of a GIF stream into 8-bit palette indexes. The read method walks the
 * blocks after the screen header, steps over extensions, and returns as soon as one image
 * descriptor has been handled. That image's sub-blocks are joined into one buffer, decodeLzw turns
 * them into indexes in stored order, and placeRows moves the rows to their final places. The
 * result has the size of the image descriptor, not of the screen, and its position and transparent
 * index are dropped.
 */
#include "Drawing/ImageFormatGif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Io/Reader.h"
#include "Core/Log/Log.h"
#include "Drawing/Image.h"
#include "Core/Io/ReadExact.h"

namespace korvane::drawing
{
namespace
{

constexpr int32_t MaxCodeBits = 12;
// One entry for each possible 12-bit code, so a code read from the data cannot index past the
// tables.
constexpr int32_t TableSize = 1 << MaxCodeBits;

// Returns false so that bool functions can log and leave in one statement; functions returning a
// reference call it and then return null.
bool fail(const wchar_t* reason)
{
	log::error << L"GIF read failed; " << reason << Endl;
	return false;
}

//! A colour table of 2^(bits + 1) entries: read from the stream, or a grey ramp when the file has none.
Ref<Palette> readColorTable(IStream* stream, uint8_t flags, bool present)
{
	// The low three bits give 2 to 256 entries, so the rgb buffer below is large enough and the
	// grey ramp's size - 1 is at least 1.
	const int32_t size = 1 << ((flags & 7) + 1);
	Ref<Palette> palette = new Palette(size);
	if (!present)
	{
		for (int32_t i = 0; i < size; ++i)
		{
			const float grey = float(i) / float(size - 1);
			palette->set(i, ColorRgbaF(grey, grey, grey, 0.0f));
		}
		return palette;
	}

	uint8_t rgb[3 * 256];
	if (!readExact(stream, rgb, 3 * size))
	{
		fail(L"unexpected end of stream");
		return nullptr;
	}
	for (int32_t i = 0; i < size; ++i)
		palette->set(i, ColorRgbaF(rgb[3 * i] / 255.0f, rgb[3 * i + 1] / 255.0f, rgb[3 * i + 2] / 255.0f, 0.0f));
	return palette;
}

//! Data sub-blocks up to and including the empty one, appended to `outData` when it is given.
bool readSubBlocks(IStream* stream, std::vector<uint8_t>* outData)
{
	for (;;)
	{
		uint8_t size;
		if (stream->read(&size, 1) != 1)
			return fail(L"unexpected end of stream");
		if (size == 0)
			return true;
		// The length is a single byte, so 255 is the largest block.
		uint8_t block[255];
		if (!readExact(stream, block, size))
			return fail(L"unexpected end of stream");
		if (outData)
			outData->insert(outData->end(), block, block + size);
	}
}

/*! Decodes variable-length LZW codes into palette indexes, at most `limit` of them. Codes are
 * read least significant bit first; a code beyond the next free one (or one that refers to
 * a string not yet there) makes the data invalid.
 */
bool decodeLzw(int32_t minimumCodeSize, const std::vector<uint8_t>& data, size_t limit, std::vector<uint8_t>& outIndexes)
{
	// A minimum size of 2 gives literals 0 to 3, clear code 4, end code 5 and 6 as the first free
	// entry, with codes starting at 3 bits.
	const int32_t clearCode = 1 << minimumCodeSize;
	const int32_t endCode = clearCode + 1;
	const int32_t firstFree = clearCode + 2;

	// An entry is the string of its prefix code plus one suffix byte; first holds the string's
	// opening byte to save a walk. A clear code need not wipe the tables, because entries from
	// nextFree on are not read before they are written again.
	std::vector<uint16_t> prefix(TableSize);
	std::vector<uint8_t> suffix(TableSize);
	std::vector<uint8_t> first(TableSize);
	for (int32_t i = 0; i < clearCode; ++i)
	{
		suffix[i] = uint8_t(i);
		first[i] = uint8_t(i);
	}

	// A prefix is lower than the entry that refers to it, so a walk ends at a literal within
	// TableSize steps. The extra byte is for the code that is not in the table yet.
	std::vector<uint8_t> string(TableSize + 1);
	int32_t codeSize = minimumCodeSize + 1;
	int32_t nextFree = firstFree;
	int32_t previous = -1;

	const uint64_t totalBits = uint64_t(data.size()) * 8;
	uint64_t bitPosition = 0;

	// Data that stops without an end code is no error: the loop ends when fewer bits remain than
	// one code needs.
	while (bitPosition + codeSize <= totalBits && outIndexes.size() < limit)
	{
		int32_t code = 0;
		for (int32_t i = 0; i < codeSize; ++i, ++bitPosition)
		{
			// With 3-bit codes the byte 0x8C yields 4 from its low three bits and then 1 from the
			// next three; its last two bits begin a code that continues in the following byte.
			if ((data[bitPosition >> 3] >> (bitPosition & 7)) & 1)
				code |= 1 << i;
		}

		if (code == endCode)
			break;
		if (code == clearCode)
		{
			codeSize = minimumCodeSize + 1;
			nextFree = firstFree;
			previous = clearCode;
			continue;
		}

		const bool known = code < nextFree;
		// Only the very next free code may be unknown, and only when a string precedes it. Both -1
		// and clearCode in previous mean that there is none.
		if (!known && (code > nextFree || previous < 0 || previous == clearCode))
			return fail(L"invalid LZW code");

		// Spell the string backwards from its last byte; the unknown code is the previous
		// string followed by that string's first byte.
		int32_t length = 0;
		// With minimum size 2, the codes 4, 1, 6 reach this with code 6 unknown and previous 1:
		// the output is 1, 1, and entry 6 becomes prefix 1 with suffix 1.
		int32_t walk = known ? code : previous;
		if (!known)
			string[length++] = first[previous];
		for (;;)
		{
			string[length++] = suffix[walk];
			if (walk < clearCode)
				break;
			walk = prefix[walk];
		}
		const uint8_t firstByte = string[length - 1];
		for (int32_t i = length - 1; i >= 0 && outIndexes.size() < limit; --i)
			outIndexes.push_back(string[i]);

		// The first code after a clear adds no entry. A full table stays as it is, with 12-bit
		// codes, until the next clear code.
		if (previous >= 0 && previous != clearCode && nextFree < TableSize)
		{
			prefix[nextFree] = uint16_t(previous);
			suffix[nextFree] = firstByte;
			first[nextFree] = first[previous];
			++nextFree;
			// At 3 bits, storing entry 7 moves nextFree to 8, and the next code is read with 4
			// bits.
			if (nextFree == (1 << codeSize) && codeSize < MaxCodeBits)
				++codeSize;
		}
		previous = code;
	}
	return true;
}

//! Where the decoded rows go: in order, or in the four passes of an interlaced image.
void placeRows(const std::vector<uint8_t>& indexes, int32_t width, int32_t height, bool interlaced, uint8_t* outData)
{
	// For height 10 the decoded rows land in 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
	static const int32_t passStart[] = { 0, 4, 2, 1 };
	static const int32_t passStep[] = { 8, 8, 4, 2 };

	int32_t pass = 0;
	int32_t row = 0;
	for (int32_t decoded = 0; decoded < height; ++decoded)
	{
		std::memcpy(outData + int64_t(row) * width, indexes.data() + int64_t(decoded) * width, size_t(width));
		if (!interlaced)
		{
			++row;
			continue;
		}
		row += passStep[pass];
		// A low image can skip whole passes: with height 2, row 0 is followed by starts 4 and 2,
		// both outside, and then by row 1.
		while (row >= height && pass < 3)
			row = passStart[++pass];
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatGif", ImageFormatGif, IImageFormat)

Ref<Image> ImageFormatGif::read(IStream* stream)
{
	char signature[6];
	if (!readExact(stream, signature, 6) || (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0))
	{
		fail(L"not a GIF87a or GIF89a file");
		return nullptr;
	}

	uint8_t screen[7];
	if (!readExact(stream, screen, 7))
	{
		fail(L"unexpected end of stream");
		return nullptr;
	}
	// Without a global table the grey ramp stands in, sized by the same flag bits; a local table
	// replaces either one later.
	Ref<Palette> palette = readColorTable(stream, screen[4], (screen[4] & 0x80) != 0);
	if (!palette)
		return nullptr;

	while (stream->available() > 0)
	{
		uint8_t block;
		if (stream->read(&block, 1) != 1)
		{
			fail(L"unexpected end of stream");
			return nullptr;
		}

		if (block == '!')
		{
			uint8_t label;
			if (stream->read(&label, 1) != 1)
			{
				fail(L"unexpected end of stream");
				return nullptr;
			}
			if (label == 0xF9)
			{
				// Block size, flags, delay, transparent index, then the terminator.
				uint8_t control[6];
				if (!readExact(stream, control, 5) || stream->read(control + 5, 1) != 1)
				{
					fail(L"unexpected end of stream");
					return nullptr;
				}
			}
			else if (!readSubBlocks(stream, nullptr))
				return nullptr;
		}
		else if (block == ',')
		{
			Reader reader(stream);
			const int32_t descriptorAt = stream->tell();
			uint16_t left, top, width, height;
			uint8_t flags;
			reader >> left >> top >> width >> height >> flags;
			if (stream->tell() - descriptorAt < 9)
			{
				fail(L"unexpected end of stream");
				return nullptr;
			}
			if (flags & 0x80)
			{
				palette = readColorTable(stream, flags, true);
				if (!palette)
					return nullptr;
			}

			uint8_t minimumCodeSize;
			if (stream->read(&minimumCodeSize, 1) != 1)
			{
				fail(L"unexpected end of stream");
				return nullptr;
			}
			// The bound keeps the first code width at 10 bits or less, below MaxCodeBits, and the
			// literals inside the tables.
			if (minimumCodeSize < 2 || minimumCodeSize > 9)
			{
				fail(L"LZW code size out of range");
				return nullptr;
			}

			std::vector<uint8_t> compressed;
			if (!readSubBlocks(stream, &compressed))
				return nullptr;

			const int64_t pixelCount = int64_t(width) * height;
			if (pixelCount > Image::MaxPixelCount)
			{
				fail(L"image size out of range");
				return nullptr;
			}

			std::vector<uint8_t> indexes;
			if (!decodeLzw(minimumCodeSize, compressed, size_t(pixelCount), indexes))
				return nullptr;
			// placeRows copies width * height indexes, so pixels missing from data that ended
			// early become index 0.
			indexes.resize(size_t(pixelCount), 0);

			Ref<Image> image = new Image(PixelFormat::getPalette8(), width, height, palette);
			if (!image || !image->getData())
				return nullptr;
			placeRows(indexes, width, height, (flags & 0x40) != 0, image->getData());
			return image;
		}
		else if (block == ';')
		{
			fail(L"no image before the trailer");
			return nullptr;
		}
		else
			log::warning << L"Unknown GIF block " << wchar_t(block) << Endl;
	}

	fail(L"unexpected end of stream");
	return nullptr;
}

bool ImageFormatGif::write(IStream* stream, const Image* image)
{
	return false;
}

}
