/*
 * Reads and writes run-length coded images of one byte per pixel with a 256-colour palette behind
 * the rows. The read method checks the header, the dimensions and a least possible file length
 * before it allocates, then expands row by row through a buffer of bytesPerLine bytes and takes
 * the palette from where the last row ended. The write method produces the same layout with
 * bytesPerLine equal to the width. Both treat a row as a unit: no run is carried into the next.
 */
#include "Drawing/ImageFormatPcx.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Core/Io/MemoryStream.h"
#include "Core/Io/Reader.h"
#include "Core/Io/Writer.h"
#include "Core/Log/Log.h"
#include "Drawing/Image.h"
#include "Core/Io/ReadExact.h"

namespace korvane::drawing
{
namespace
{

constexpr int32_t HeaderSize = 128;
constexpr int32_t PaletteSize = 256;
// A run's length sits in the low six bits of its code byte, under the two set bits of 0xC0.
constexpr int32_t MaxRun = 63;
// The marker byte in front of the 256-colour palette at the end of the file.
constexpr uint8_t PaletteMarker = 12;

//! Times 255, truncated; out-of-range values and NaN end at the nearest bound.
uint8_t toByte(float channel)
{
	const float scaled = channel * 255.0f;
	// Written as a negation so that NaN, for which the comparison is false, gives 0 and does not
	// reach the cast. A channel of 0.5 scales to 127.5 and becomes 127.
	if (!(scaled > 0.0f))
		return 0;
	return uint8_t(std::min(scaled, 255.0f));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatPcx", ImageFormatPcx, IImageFormat)

Ref<Image> ImageFormatPcx::read(IStream* stream)
{
	Reader reader(stream);
	const int32_t start = stream->tell();

	uint8_t manufacturer, version, encoding, bitsPerPixel, reserved, planes;
	uint16_t minX, minY, maxX, maxY, resolutionX, resolutionY, bytesPerLine, paletteInfo, screenX, screenY;
	reader >> manufacturer >> version >> encoding >> bitsPerPixel;
	reader >> minX >> minY >> maxX >> maxY >> resolutionX >> resolutionY;
	reader.skip(48);
	reader >> reserved >> planes >> bytesPerLine >> paletteInfo >> screenX >> screenY;
	reader.skip(54);

	if (bitsPerPixel != 8 || planes != 1)
	{
		log::error << L"Unsupported PCX file, must be 8 bits per pixel and a single plane" << Endl;
		return nullptr;
	}
	// The fields and skips add up to 16 + 48 + 10 + 54 = 128 bytes, so a smaller advance means the
	// header was cut off.
	if (stream->tell() - start < HeaderSize)
	{
		log::error << L"Unexpected end of stream" << Endl;
		return nullptr;
	}

	// The maximum is inclusive: 0 to 319 is 320 pixels. A maximum below the minimum gives 0 or
	// less and is refused by the next test.
	const int32_t width = int32_t(maxX) - minX + 1;
	const int32_t height = int32_t(maxY) - minY + 1;
	// bytesPerLine may exceed the width but not fall below it, since width bytes are later copied
	// out of a row buffer of that length.
	if (width < 1 || height < 1 || bytesPerLine < width || int64_t(width) * height > Image::MaxPixelCount)
	{
		log::error << L"PCX read failed; image size " << width << L" x " << height << L" (" << int32_t(bytesPerLine) << L" bytes per line) out of range" << Endl;
		return nullptr;
	}

	// One code of two bytes makes at most 63 pixels and no run crosses a row: a file shorter
	// than this cannot hold the image and its palette.
	const int64_t leastBytes = int64_t(height) * ((bytesPerLine + MaxRun - 1) / MaxRun) + 1 + 3 * PaletteSize;
	// For 320 x 200 with 320 bytes per line a row needs at least 6 codes, so the bound is 200 * 6
	// + 1 + 768 = 1969 bytes.
	if (stream->available() < leastBytes)
	{
		log::error << L"Unexpected end of stream" << Endl;
		return nullptr;
	}

	Ref<Palette> palette = new Palette(PaletteSize);
	Ref<Image> image = new Image(PixelFormat::getPalette8(), width, height, palette);
	if (!image || !image->getData())
		return nullptr;

	std::vector<uint8_t> row(bytesPerLine);
	uint8_t* data = image->getData();
	for (int32_t y = 0; y < height; ++y)
	{
		int32_t x = 0;
		while (x < bytesPerLine)
		{
			uint8_t code;
			if (stream->read(&code, 1) != 1)
			{
				log::error << L"Unexpected end of stream" << Endl;
				return nullptr;
			}
			// Bytes below 0xC0 are pixels themselves; from 0xC0 on, the byte is a count and the
			// pixel value follows.
			if (code < 0xC0)
			{
				row[x++] = code;
				continue;
			}
			uint8_t value;
			if (stream->read(&value, 1) != 1)
			{
				log::error << L"Unexpected end of stream" << Endl;
				return nullptr;
			}
			// A run that overshoots the row is cut: 0xC5 with 3 bytes left fills 3 and drops the
			// rest. A count of 0 consumes its two bytes and fills nothing.
			const int32_t count = std::min<int32_t>(code & 0x3F, bytesPerLine - x);
			std::fill_n(row.begin() + x, count, value);
			x += count;
		}
		// Filler bytes beyond the width stay behind in the row buffer.
		std::copy_n(row.begin(), width, data + int64_t(y) * width);
	}

	// The marker in front of the palette is skipped unseen.
	uint8_t colors[1 + 3 * PaletteSize];
	if (!readExact(stream, colors, sizeof(colors)))
	{
		log::error << L"Unexpected end of stream" << Endl;
		return nullptr;
	}
	// The image already shares this palette object, so filling it now gives the image its colours.
	for (int32_t i = 0; i < PaletteSize; ++i)
	{
		const uint8_t* rgb = colors + 1 + 3 * i;
		palette->set(i, ColorRgbaF(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 0.0f));
	}

	image->setImageInfo(new ImageInfo(L"Unknown", L"Unknown", L"PCX"));
	return image;
}

bool ImageFormatPcx::write(IStream* stream, const Image* image)
{
	const PixelFormat& pixelFormat = image->getPixelFormat();
	const int32_t width = image->getWidth();
	const int32_t height = image->getHeight();
	// The width is also stored as the 16-bit bytesPerLine, which limits it to 0xFFFF.
	if (!pixelFormat.isPalettized() || pixelFormat.getByteSize() != 1 || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
		return false;

	// Starting from zeros lets the seek below pass over 48 bytes and the tail of the header stay
	// unwritten.
	uint8_t header[HeaderSize] = {};
	MemoryStream headerStream(header, sizeof(header), false, true);
	Writer writer(&headerStream);
	writer << uint8_t(10) << uint8_t(5) << uint8_t(1) << uint8_t(8);
	writer << uint16_t(0) << uint16_t(0) << uint16_t(width - 1) << uint16_t(height - 1);
	writer << uint16_t(100) << uint16_t(100);
	headerStream.seek(IStream::SeekCurrent, 48);
	writer << uint8_t(0) << uint8_t(1) << uint16_t(width);
	if (stream->write(header, HeaderSize) != HeaderSize)
		return false;

	std::vector<uint8_t> encoded;
	// Two bytes per pixel is the worst case, reached when no neighbours match and the values are
	// above 63.
	encoded.reserve(size_t(width) * 2);
	const uint8_t* data = image->getData();
	for (int32_t y = 0; y < height; ++y)
	{
		const uint8_t* row = data + int64_t(y) * width;
		encoded.clear();
		for (int32_t x = 0; x < width; )
		{
			const uint8_t value = row[x];
			int32_t run = 1;
			// Stopping at MaxRun splits long runs: 100 equal pixels become 0xFF with the value,
			// then 0xE5 with the value for the other 37.
			while (run < MaxRun && x + run < width && row[x + run] == value)
				++run;
			if (run >= 2)
			{
				encoded.push_back(uint8_t(0xC0 + run));
				encoded.push_back(value);
			}
			else if (value <= 63)
				encoded.push_back(value);
			else
			{
				// A run of one. A bare 200 would be read back as a count, so it is stored as 0xC1,
				// 200.
				encoded.push_back(0xC1);
				encoded.push_back(value);
			}
			x += run;
		}
		if (stream->write(encoded.data(), int32_t(encoded.size())) != int32_t(encoded.size()))
			return false;
	}

	const Palette* palette = image->getPalette();
	if (!palette)
		return false;

	uint8_t colors[1 + 3 * PaletteSize];
	colors[0] = PaletteMarker;
	for (int32_t i = 0; i < PaletteSize; ++i)
	{
		uint8_t* rgb = colors + 1 + 3 * i;
		// The file holds 256 colours whatever the palette's size; entries past its end are written
		// as white.
		if (i < palette->getSize())
		{
			const ColorRgbaF& color = palette->get(i);
			rgb[0] = toByte(color.getRed());
			rgb[1] = toByte(color.getGreen());
			rgb[2] = toByte(color.getBlue());
		}
		else
			rgb[0] = rgb[1] = rgb[2] = 255;
	}
	return stream->write(colors, sizeof(colors)) == int32_t(sizeof(colors));
}

}
