/*
 * Reads and writes uncompressed Targa streams. Reading takes the header field by field, skips the
 * id and colour map, loads the pixels as one block in file order and then mirrors them into
 * display order. Writing converts a copy of the image and puts out a header followed by the
 * pixels. Both directions ask storedFormat for the layout that belongs to a bit depth.
 */
#include "Drawing/ImageFormatTga.h"

#include <algorithm>
#include <cstdint>

#include "Core/Io/MemoryStream.h"
#include "Core/Io/Reader.h"
#include "Core/Io/Writer.h"
#include "Core/Log/Log.h"
#include "Drawing/Image.h"
#include "Drawing/MirrorFilter.h"
#include "Core/Io/ReadExact.h"

namespace korvane::drawing
{
namespace
{

constexpr int32_t HeaderSize = 18;
constexpr uint8_t TypeTrueColor = 2;
constexpr uint8_t TypeGrey = 3;
constexpr uint8_t RightToLeft = 0x10;
constexpr uint8_t TopToBottom = 0x20;

/*! How pixels of 15, 16, 24 or 32 bits are stored; at 32 bits B, G, R and an alpha of
 * `alphaBits` bits at the bottom of the fourth byte. False for other depths.
 */
bool storedFormat(int32_t depth, int32_t alphaBits, PixelFormat& outFormat)
{
	switch (depth)
	{
	case 15:
	case 16:
		outFormat = PixelFormat::getRgb555();
		return true;
	case 24:
		outFormat = PixelFormat::getBgr24();
		return true;
	case 32:
		// The mask for 8 alpha bits is (256 - 1) << 24 = 0xFF000000, for 1 bit 0x01000000, for 0
		// bits empty. The clamp is needed because a file's descriptor can name up to 15.
		outFormat = PixelFormat(false, 32, 0xFF0000, 0xFF00, 0xFF, uint32_t((uint64_t(1) << std::clamp(alphaBits, 0, 8)) - 1) << 24);
		return true;
	default:
		return false;
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatTga", ImageFormatTga, IImageFormat)

Ref<Image> ImageFormatTga::read(IStream* stream)
{
	Reader reader(stream);
	// The image may start anywhere in the stream, so the header's length is measured from here.
	const int32_t start = stream->tell();

	uint8_t idLength, colorMapType, imageType, colorMapEntrySize, pixelDepth, descriptor;
	uint16_t colorMapFirst, colorMapLength, originX, originY, width, height;
	reader >> idLength >> colorMapType >> imageType;
	reader >> colorMapFirst >> colorMapLength >> colorMapEntrySize;
	reader >> originX >> originY >> width >> height >> pixelDepth >> descriptor;

	if (stream->tell() - start < HeaderSize)
	{
		log::error << L"TGA read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	// Colour-mapped and run-length encoded images are not read.
	if (imageType != TypeTrueColor && imageType != TypeGrey)
		return nullptr;

	reader.skip(idLength);
	// A true-colour file may carry a colour map too. Entry bits are rounded up to whole bytes: 256
	// entries of 15 bits take 512 bytes.
	if (colorMapType == 1)
		reader.skip(int32_t(colorMapLength) * ((colorMapEntrySize + 7) / 8));

	// 8-bit grey: every channel reads the same byte, alpha included.
	PixelFormat pixelFormat(false, 8, 0xFF, 0xFF, 0xFF, 0xFF);
	// Depth alone decides: 8 bits are grey whichever of the two image types the header names.
	if (pixelDepth != 8 && !storedFormat(pixelDepth, descriptor & 0x0F, pixelFormat))
		return nullptr;

	if (int64_t(width) * height > Image::MaxPixelCount)
	{
		log::error << L"TGA read failed; image size " << int32_t(width) << L" x " << int32_t(height) << L" out of range" << Endl;
		return nullptr;
	}
	const int32_t pixelBytes = int32_t(width) * height * pixelFormat.getByteSize();
	// Tested before the image is made, so a short stream with a large size in its header costs no
	// allocation.
	if (stream->available() < pixelBytes)
	{
		log::error << L"TGA read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	Ref<Image> image = new Image(pixelFormat, width, height);
	if (!image || !image->getData())
		return nullptr;
	if (!readExact(stream, image->getData(), pixelBytes))
	{
		log::error << L"TGA read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	// A descriptor of 0 means rows stored bottom-up and columns left to right, which gives a
	// vertical flip only.
	MirrorFilter toDisplayOrder((descriptor & RightToLeft) != 0, (descriptor & TopToBottom) == 0);
	Ref<Image> ordered = image->applyFilter(&toDisplayOrder);
	if (!ordered)
		return nullptr;

	// Set on the mirrored image, because the filter does not carry image info over.
	ordered->setImageInfo(new ImageInfo(L"Unknown", L"Unknown", L"TGA"));
	return ordered;
}

bool ImageFormatTga::write(IStream* stream, const Image* image)
{
	const PixelFormat& source = image->getPixelFormat();

	PixelFormat target;
	if (!storedFormat(source.getColorBits(), source.getAlphaBits(), target))
		return false;
	// The header has 16 bits for each side.
	if (image->getWidth() > 0xFFFF || image->getHeight() > 0xFFFF)
		return false;

	Ref<Image> pixels = image->clone();
	if (!pixels || !pixels->convert(target))
		return false;

	uint8_t header[HeaderSize];
	MemoryStream headerStream(header, sizeof(header), false, true);
	Writer writer(&headerStream);
	writer << uint8_t(0) << uint8_t(0) << TypeTrueColor;
	writer << uint16_t(0) << uint16_t(0) << uint8_t(0);
	writer << uint16_t(0) << uint16_t(0) << uint16_t(image->getWidth()) << uint16_t(image->getHeight());
	// The low bits carry the alpha depth: 8 alpha bits with top-down rows give 0x28.
	writer << uint8_t(source.getColorBits()) << uint8_t(source.getAlphaBits() | TopToBottom);

	if (stream->write(header, HeaderSize) != HeaderSize)
		return false;
	return stream->write(pixels->getData(), pixels->getDataSize()) == pixels->getDataSize();
}

}
