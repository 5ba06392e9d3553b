/*
 * Keeps one tightly packed pixel block in step with its format and size. The constructor and
 * convert both take the byte count from blockSize and the memory from allocateBlock, so the same
 * limits hold on both paths. When construction fails, the block stays null and the data size 0
 * while width and height keep the requested values; clone and convert therefore test the block,
 * not the size. Single pixels travel through PixelFormat::convert, with ColorRgbaF as the float
 * side.
 */
#include "Drawing/Image.h"

#include <cstring>
#include <limits>
#include <new>

#include "Core/Log/Log.h"
#include "Drawing/IImageFilter.h"

namespace korvane::drawing
{
namespace
{

//! Bytes of a width × height block, or -1 when the size is out of range.
int64_t blockSize(const PixelFormat& pixelFormat, int32_t width, int32_t height)
{
	if (width < 0 || height < 0)
		return -1;
	const int64_t pixels = int64_t(width) * int64_t(height);
	if (pixels > Image::MaxPixelCount)
		return -1;
	// The byte count must also fit the int32_t m_dataSize: 2^26 pixels of 16 bytes make 2^30 and
	// pass, while 32 bytes per pixel would make 2^31 and give -1.
	const int64_t bytes = pixels * int64_t(pixelFormat.getByteSize());
	if (bytes < 0 || bytes > std::numeric_limits<int32_t>::max())
		return -1;
	return bytes;
}

//! A zeroed block, or null when memory runs out. Never null for 0 bytes.
std::unique_ptr<uint8_t[]> allocateBlock(int64_t size)
{
	// A size of 0 still gets one byte, so a null block means failure and not an empty image.
	return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size > 0 ? size : 1)]());
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.Image", Image, Object)

Image::Image(const PixelFormat& pixelFormat, int32_t width, int32_t height, Palette* palette)
:	m_pixelFormat(pixelFormat)
,	m_width(width)
,	m_height(height)
,	m_palette(palette)
{
	const int64_t size = blockSize(pixelFormat, width, height);
	if (size < 0)
	{
		log::error << L"Create image failed; " << width << L" x " << height << L" pixels out of range" << Endl;
		return;
	}
	m_data = allocateBlock(size);
	if (!m_data)
	{
		log::error << L"Create image failed; out of memory for " << width << L" x " << height << L" pixels" << Endl;
		return;
	}
	m_dataSize = int32_t(size);
}

Image::~Image() = default;

static_assert(sizeof(ColorRgbaF) == 16, "a ColorRgbaF is one pixel of PixelFormat::getRgbaFloat");

void Image::setImageInfo(ImageInfo* imageInfo)
{
	m_imageInfo = imageInfo;
}

Ref<Image> Image::clone() const
{
	if (!m_data)
		return nullptr;
	Ref<Image> copy = new Image(m_pixelFormat, m_width, m_height, m_palette);
	if (!copy || !copy->getData())
		return nullptr;
	std::memcpy(copy->getData(), m_data.get(), size_t(m_dataSize));
	return copy;
}

bool Image::convert(const PixelFormat& pixelFormat)
{
	if (pixelFormat.isPalettized() || !m_data)
		return false;

	const int64_t size = blockSize(pixelFormat, m_width, m_height);
	if (size < 0)
	{
		log::error << L"Convert image failed; " << m_width << L" x " << m_height << L" pixels out of range" << Endl;
		return false;
	}
	std::unique_ptr<uint8_t[]> data = allocateBlock(size);
	if (!data)
	{
		log::error << L"Convert image failed; out of memory" << Endl;
		return false;
	}

	// m_width * m_height cannot overflow here, since a block exists only for sizes that blockSize
	// accepted. The old block must outlive this call, so the members change only afterwards.
	PixelFormat::convert(m_pixelFormat, m_data.get(), m_palette, pixelFormat, data.get(), nullptr, m_width * m_height);

	m_data = std::move(data);
	m_pixelFormat = pixelFormat;
	m_dataSize = int32_t(size);
	return true;
}

ColorRgbaF Image::getPixel(int32_t x, int32_t y) const
{
	ColorRgbaF color;
	// With width 4 and 3 bytes per pixel, x 2 and y 1 give (1 * 4 + 2) * 3, byte 18.
	const int32_t offset = (y * m_width + x) * m_pixelFormat.getByteSize();
	PixelFormat::convert(m_pixelFormat, m_data.get() + offset, m_palette, PixelFormat::getRgbaFloat(), &color, nullptr, 1);
	return color;
}

void Image::setPixel(int32_t x, int32_t y, const ColorRgbaF& color)
{
	const int32_t offset = (y * m_width + x) * m_pixelFormat.getByteSize();
	PixelFormat::convert(PixelFormat::getRgbaFloat(), &color, nullptr, m_pixelFormat, m_data.get() + offset, m_palette, 1);
}

Ref<Image> Image::applyFilter(IImageFilter* filter) const
{
	return filter->apply(this);
}

}
