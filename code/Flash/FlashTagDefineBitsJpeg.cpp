/*
 * Turns a JPEG tag body into a movie bitmap: the data is read whole, its leading markers are put
 * right, a decoder makes the image, and version 3 lays inflated alpha over it. Version 1 decodes
 * with the tables held in the context, while the others make their own decoder. A failed decode
 * returns false, but an image over the movie's pixel limit is dropped and reading goes on.
 */
#include "Flash/FlashTagDefineBitsJpeg.h"

#include "Compress/InflateStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Log/Log.h"
#include "Drawing/Image.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Flash/FlashBitmap.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagDefineBitsJpeg::FlashTagDefineBitsJpeg(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineBitsJpeg::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const uint32_t alphaOffset = m_version == 3 ? bits->readUInt32() : 0;

	// The id takes 2 bytes and version 3's alpha offset 4 more, so a version 3 tag of 100 bytes
	// leaves 94 of data.
	const int64_t size = int64_t(context.tagSize) - (m_version == 3 ? 6 : 2);
	if (size < 0)
	{
		log::error << L"DefineBits failed; tag of " << context.tagSize << L" bytes too short for its fields" << Endl;
		return false;
	}
	std::vector<uint8_t> data;
	if (!readTagBytes(swf, size, data))
		return false;
	fixJpegMarkers(data);
	Ref<MemoryStream> stream = new MemoryStream(data.data(), int32_t(data.size()), true, false);

	Ref<drawing::Image> image;
	if (m_version == 1)
	{
		if (!context.jpegTables)
		{
			log::error << L"DefineBits failed; no JPEGTables before it" << Endl;
			return false;
		}
		image = context.jpegTables->readJpegImage(stream);
		if (!image)
			return false;
	}
	else
	{
		Ref<drawing::ImageFormatJpeg> decoder = new drawing::ImageFormatJpeg();
		if (!decoder->setStream(stream))
			return false;
		// Bytes left after the decoder took the stream are read as the picture. With none left,
		// data ending in FF D9 is accepted without an image and defines no bitmap.
		if (stream->available() > 0)
		{
			image = decoder->readJpegImage(stream);
			if (!image)
				return false;
		}
		else if (data.size() < 2 || data[data.size() - 2] != 0xFF || data.back() != 0xD9)
		{
			// The decoder made up an end for data that stops inside its markers.
			log::error << L"DefineBitsJPEG" << m_version << L" failed; JPEG data cut short" << Endl;
			return false;
		}
	}

	// The offset counts from the start of the data; one at or past its end leaves the image
	// without separate alpha.
	if (m_version == 3 && image && int64_t(alphaOffset) < size)
	{
		const int32_t pixelCount = image->getWidth() * image->getHeight();
		std::vector<uint8_t> alpha(static_cast<size_t>(pixelCount));
		stream->seek(IStream::SeekSet, int32_t(alphaOffset));
		Ref<compress::InflateStream> inflate = new compress::InflateStream(stream);
		int32_t got = 0;
		while (got < pixelCount)
		{
			const int32_t n = inflate->read(alpha.data() + got, pixelCount - got);
			if (n <= 0)
				break;
			got += n;
		}
		if (got < pixelCount)
		{
			log::error << L"DefineBitsJPEG3 failed; alpha data short by " << (pixelCount - got) << L" bytes" << Endl;
			return false;
		}
		// The loop below needs four bytes a pixel: pixel 2's alpha goes to byte 11.
		if (!image->convert(drawing::PixelFormat::getRgba32()))
			return false;
		uint8_t* pixels = image->getData();
		for (int32_t i = 0; i < pixelCount; ++i)
			pixels[i * 4 + 3] = alpha[size_t(i)];
	}

	if (image && !admitBitmapSize(context, m_version == 1 ? L"DefineBits" : (m_version == 2 ? L"DefineBitsJPEG2" : L"DefineBitsJPEG3"),
		uint32_t(image->getWidth()), uint32_t(image->getHeight())))
		return true;
	if (image)
	{
		Ref<FlashBitmap> bitmap = new FlashBitmap();
		if (!bitmap->createFromImage(image))
			return false;
		context.movie->defineBitmap(id, bitmap);
	}
	return true;
}

}
