/*
 * Turns PNG streams into images and back through libpng. Reading goes from header to format and
 * size checks, then transformations, then rows, and a stage runs only when the one before it
 * succeeded, since it relies on what that stage left in the libpng structures. Bytes move through
 * callbacks that find the stream in libpng's io pointer. Pixels are decoded straight into an
 * image's memory, or encoded straight from it, by way of an array of row pointers.
 */
#include "Drawing/ImageFormatPng.h"

#include <csetjmp>
#include <cstdint>
#include <vector>

#include <png.h>

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Drawing/Image.h"
#include "Core/Io/ReadExact.h"

// libpng reports errors by longjmp to png_jmpbuf. The functions that call libpng where it may
// fail set that target themselves and hold only plain C data; images, references and row arrays
// are made by their callers.

namespace korvane::drawing
{
namespace
{

// libpng's own messages go to the log; the error pointer is the action that failed.
void reportError(png_structp png, png_const_charp message)
{
	const wchar_t* action = static_cast<const wchar_t*>(png_get_error_ptr(png));
	log::error << action << L" failed; " << core::narrowToWide(message ? message : "") << Endl;
	// This must not return: libpng requires an error handler to leave by a jump, and the jump
	// lands in the setjmp of the helper that called into libpng.
	png_longjmp(png, 1);
}

void reportWarning(png_structp png, png_const_charp message)
{
	log::warning << L"PNG warning; " << core::narrowToWide(message ? message : "") << Endl;
}

void readData(png_structp png, png_bytep data, size_t length)
{
	IStream* stream = static_cast<IStream*>(png_get_io_ptr(png));
	// The stream counts in int32_t, so a longer request is refused before the cast could turn it
	// negative. A short read ends in libpng's error jump, not in a return.
	if (length > size_t(INT32_MAX) || !readExact(stream, data, int32_t(length)))
		png_error(png, "Read Error");
}

void writeData(png_structp png, png_bytep data, size_t length)
{
	IStream* stream = static_cast<IStream*>(png_get_io_ptr(png));
	if (length > size_t(INT32_MAX) || stream->write(data, int32_t(length)) != int32_t(length))
		png_error(png, "Write Error");
}

void flushData(png_structp png)
{
	static_cast<IStream*>(png_get_io_ptr(png))->flush();
}

struct Header
{
	png_uint_32 width;
	png_uint_32 height;
	int bitDepth;
	int colorType;
};

bool readHeader(png_structp png, png_infop info, Header* outHeader)
{
	// The jump target of a helper that has already returned points into a dead stack frame, so
	// this one is set before the first libpng call here.
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_read_info(png, info);
	outHeader->width = png_get_image_width(png, info);
	outHeader->height = png_get_image_height(png, info);
	outHeader->bitDepth = png_get_bit_depth(png, info);
	outHeader->colorType = png_get_color_type(png, info);
	return true;
}

//! Eight bits per channel in B, G, R(, A) order, interlaced images put together; the bytes per row.
bool setTransformations(png_structp png, png_infop info, size_t* outRowBytes)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_set_strip_16(png);
	png_set_bgr(png);
	png_set_interlace_handling(png);
	// Applies the requests above to the info structure. Only after this does the row size describe
	// the converted rows, such as 3 bytes per pixel for 16-bit RGB instead of 6.
	png_read_update_info(png, info);
	*outRowBytes = png_get_rowbytes(png, info);
	return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_read_image(png, rows);
	// Reads on to the end chunk, so a stream that stops before it fails even when the rows were
	// decoded.
	png_read_end(png, info);
	return true;
}

bool writeImage(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height, int colorType)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_set_rows(png, info, rows);
	// The rows hold B, G, R and the file wants R, G, B, which PNG_TRANSFORM_BGR sees to. Packing
	// changes nothing at 8 bits per channel.
	png_write_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_BGR, nullptr);
	return true;
}

//! Owns the read or write structures of one call.
class PngStructs
{
public:
	explicit PngStructs(bool reading)
	:	m_reading(reading)
	{
		static const wchar_t* const Read = L"PNG read";
		static const wchar_t* const Write = L"PNG write";
		// libpng takes the error pointer as a plain void*, hence the cast; reportError reads it
		// back as const wchar_t*. The strings are static and so outlive the structures.
		void* action = const_cast<wchar_t*>(reading ? Read : Write);
		m_png = reading
			? png_create_read_struct(PNG_LIBPNG_VER_STRING, action, reportError, reportWarning)
			: png_create_write_struct(PNG_LIBPNG_VER_STRING, action, reportError, reportWarning);
		if (m_png)
			m_info = png_create_info_struct(m_png);
	}

	~PngStructs()
	{
		if (!m_png)
			return;
		// libpng has a separate destroy call for each kind of structure, and the flag picks the
		// one that matches the creation.
		if (m_reading)
			png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
		else
			png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
	}

	// A copy would destroy the same libpng structures a second time.
	PngStructs(const PngStructs&) = delete;
	PngStructs& operator=(const PngStructs&) = delete;

	bool valid() const { return m_png && m_info; }

	png_structp png() const { return m_png; }

	png_infop info() const { return m_info; }

private:
	bool m_reading;
	png_structp m_png = nullptr;
	png_infop m_info = nullptr;
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatPng", ImageFormatPng, IImageFormat)

Ref<Image> ImageFormatPng::read(IStream* stream)
{
	PngStructs structs(true);
	if (!structs.valid())
		return nullptr;
	png_structp png = structs.png();
	png_infop info = structs.info();
	png_set_read_fn(png, stream, readData);

	Header header;
	if (!readHeader(png, info, &header))
		return nullptr;
	// No expansion of palette or grey pixels is requested from libpng, so their rows would not fit
	// the two formats chosen below.
	if (header.colorType != PNG_COLOR_TYPE_RGB && header.colorType != PNG_COLOR_TYPE_RGB_ALPHA)
		return nullptr;
	if (header.bitDepth != 8 && header.bitDepth != 16)
		return nullptr;
	// Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass.
	if (uint64_t(header.width) * header.height > uint64_t(Image::MaxPixelCount))
	{
		log::error << L"PNG read failed; image size " << uint32_t(header.width) << L" x " << uint32_t(header.height) << L" out of range" << Endl;
		return nullptr;
	}

	const PixelFormat& pixelFormat = header.colorType == PNG_COLOR_TYPE_RGB ? PixelFormat::getBgr24() : PixelFormat::getBgra32();
	size_t rowBytes = 0;
	if (!setTransformations(png, info, &rowBytes))
		return nullptr;
	// The row pointers step through the image by rowBytes, so it must equal the packed row: 100
	// RGB pixels are 300 bytes.
	if (rowBytes != size_t(header.width) * pixelFormat.getByteSize())
		return nullptr;

	Ref<Image> image = new Image(pixelFormat, int32_t(header.width), int32_t(header.height));
	if (!image || !image->getData())
		return nullptr;

	// Interlaced files fill the same rows over several passes, so libpng needs pointers to all
	// rows at once.
	std::vector<png_bytep> rows(header.height);
	for (png_uint_32 y = 0; y < header.height; ++y)
		rows[y] = image->getData() + size_t(y) * rowBytes;
	if (!readRows(png, info, rows.data()))
		return nullptr;

	image->setImageInfo(new ImageInfo(L"Unknown", L"Unknown", L"PNG"));
	return image;
}

bool ImageFormatPng::write(IStream* stream, const Image* image)
{
	const bool alpha = image->getPixelFormat().getAlphaBits() > 0;

	// Converts a copy, since convert changes the image it is called on and the caller's is const.
	Ref<Image> pixels = image->clone();
	if (!pixels || !pixels->convert(alpha ? PixelFormat::getBgra32() : PixelFormat::getBgr24()))
		return false;

	PngStructs structs(false);
	if (!structs.valid())
		return false;
	png_set_write_fn(structs.png(), stream, writeData, flushData);

	const size_t rowBytes = size_t(pixels->getWidth()) * pixels->getPixelFormat().getByteSize();
	std::vector<png_bytep> rows(size_t(pixels->getHeight()));
	for (size_t y = 0; y < rows.size(); ++y)
		rows[y] = pixels->getData() + y * rowBytes;

	// An error jumps no further than into writeImage, so the destructors of the locals here still
	// run.
	return writeImage(
		structs.png(), structs.info(), rows.data(),
		png_uint_32(pixels->getWidth()), png_uint_32(pixels->getHeight()),
		alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB
	);
}

}
