/*
 * Decodes a bitmap that may begin anywhere in the stream: the header length and the data offset
 * both count from the position at entry. The header fields choose the pixel format and are checked
 * first, then the pixel data is located and its length compared with what the stream still holds,
 * and only then is the image allocated. Rows are copied without changing their bytes, filling the
 * image from the bottom up.
 */
#include "Drawing/ImageFormatBmp.h"

#include <cstdint>

#include "Core/Io/Reader.h"
#include "Core/Log/Log.h"
#include "Drawing/Image.h"
#include "Core/Io/ReadExact.h"

namespace korvane::drawing
{
namespace
{

// File header (14 bytes) and the information header up to and including its 20 bytes after
// the compression field.
constexpr int32_t HeaderSize = 54;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatBmp", ImageFormatBmp, IImageFormat)

Ref<Image> ImageFormatBmp::read(IStream* stream)
{
	Reader reader(stream);
	const int32_t start = stream->tell();

	uint8_t magicB = 0, magicM = 0;
	reader >> magicB >> magicM;
	if (magicB != 'B' || magicM != 'M')
	{
		log::error << L"Invalid BMP file header" << Endl;
		return nullptr;
	}

	uint32_t fileSize, dataOffset, infoSize, compression;
	uint16_t reserved1, reserved2, planes, bitsPerPixel;
	int32_t width, height;
	reader >> fileSize >> reserved1 >> reserved2 >> dataOffset;
	reader >> infoSize >> width >> height >> planes >> bitsPerPixel;

	const int32_t compressionAt = stream->tell();
	reader >> compression;
	// A header cut off inside this field gives no usable compression value, so it is left to the
	// HeaderSize test below.
	const bool compressionRead = stream->tell() - compressionAt == 4;
	reader.skip(20);

	if (compressionRead && compression != 0)
	{
		log::error << L"Invalid BMP, only BI_RGB supported" << Endl;
		return nullptr;
	}

	const PixelFormat* pixelFormat = nullptr;
	switch (bitsPerPixel)
	{
	case 16:
		pixelFormat = &PixelFormat::getRgb555();
		break;
	case 24:
		pixelFormat = &PixelFormat::getBgr24();
		break;
	case 32:
		pixelFormat = &PixelFormat::getBgrx32();
		break;
	default:
		log::error << L"Unsupported BMP, must be at least 16 bit color depth (not " << int32_t(bitsPerPixel) << L")" << Endl;
		return nullptr;
	}

	// The fields add up to 14 + 16 + 4 + 20 = 54 bytes. infoSize is not used: dataOffset locates
	// the pixels, so a longer header is stepped over.
	if (stream->tell() - start < HeaderSize)
	{
		log::error << L"BMP read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	// A negative height would mean rows stored top-down; such files are not read.
	if (width < 0 || height < 0 || width > Image::MaxPixelCount || height > Image::MaxPixelCount ||
		int64_t(width) * height > Image::MaxPixelCount)
	{
		log::error << L"BMP read failed; image size " << width << L" x " << height << L" out of range" << Endl;
		return nullptr;
	}

	// Stored rows fill up to a multiple of 4 bytes, the image's rows do not: 5 pixels of 3 bytes
	// make 15 and need 1 byte of padding, 4 pixels make 12 and need none.
	const int32_t rowBytes = width * pixelFormat->getByteSize();
	const int32_t padding = (rowBytes % 4) != 0 ? 4 - (rowBytes % 4) : 0;

	// The last row's padding may be missing; every pixel must be there.
	const int64_t pixelBytes = height > 0 ? int64_t(height - 1) * (rowBytes + padding) + rowBytes : 0;
	const int64_t dataStart = int64_t(start) + dataOffset;
	// The range test must precede the cast to int32_t, as the offset can be any unsigned 32-bit
	// value. Three rows of 15 bytes with 1 of padding need 2 * 16 + 15 = 47 bytes.
	if (dataStart > INT32_MAX || stream->seek(IStream::SeekSet, int32_t(dataStart)) != dataStart || stream->available() < pixelBytes)
	{
		log::error << L"BMP read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	Ref<Image> image = new Image(*pixelFormat, width, height);
	if (!image || !image->getData())
		return nullptr;

	// The first stored row is the image's last.
	uint8_t* data = image->getData();
	for (int32_t y = height - 1; y >= 0; --y)
	{
		if (!readExact(stream, data + int64_t(y) * rowBytes, rowBytes))
		{
			log::error << L"BMP read failed; unexpected end of stream" << Endl;
			return nullptr;
		}
		// The result is not tested, because the padding after the last stored row may be absent.
		if (padding > 0)
			stream->seek(IStream::SeekCurrent, padding);
	}

	image->setImageInfo(new ImageInfo(L"Unknown", L"Unknown", L"BMP"));
	return image;
}

bool ImageFormatBmp::write(IStream* stream, const Image* image)
{
	return false;
}

}
