#pragma once

#include <cstdint>
#include <memory>

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Drawing/ColorRgbaF.h"
#include "Drawing/ImageInfo.h"
#include "Drawing/Palette.h"
#include "Drawing/PixelFormat.h"

namespace korvane::drawing
{

class IImageFilter;

/*! A block of pixels: rows top to bottom, each `width` pixels of the format's byte size, no
 * padding; pixel values of up to 4 bytes little-endian. The palette is shared, not copied.
 */
class Image : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! No image holds more pixels: a size read from a damaged file must not decide an allocation alone.
	static constexpr int32_t MaxPixelCount = 1 << 26;

	/*! All pixel bytes 0, no image info. When the size is negative, above MaxPixelCount or the
	 * block cannot be allocated, one line goes to the error log and getData answers null:
	 * callers test getData before using the image.
	 */
	Image(const PixelFormat& pixelFormat, int32_t width, int32_t height, Palette* palette = nullptr);

	~Image() override;

	const PixelFormat& getPixelFormat() const { return m_pixelFormat; }

	int32_t getWidth() const { return m_width; }

	int32_t getHeight() const { return m_height; }

	Palette* getPalette() const { return m_palette; }

	int32_t getDataSize() const { return m_dataSize; }

	uint8_t* getData() { return m_data.get(); }

	const uint8_t* getData() const { return m_data.get(); }

	ImageInfo* getImageInfo() const { return m_imageInfo; }

	void setImageInfo(ImageInfo* imageInfo);

	//! Same format, size and palette object, a copy of the pixels; no image info. Null when it cannot be made.
	Ref<Image> clone() const;

	/*! Converts the pixels in place into a format that is not palettized; the palette stays.
	 * False, with the image unchanged, for a palettized target or when the new block cannot
	 * be allocated.
	 */
	bool convert(const PixelFormat& pixelFormat);

	//! The pixel as floats; x and y are the caller's to keep inside the image.
	ColorRgbaF getPixel(int32_t x, int32_t y) const;

	void setPixel(int32_t x, int32_t y, const ColorRgbaF& color);

	Ref<Image> applyFilter(IImageFilter* filter) const;

private:
	PixelFormat m_pixelFormat;
	int32_t m_width;
	int32_t m_height;
	Ref<Palette> m_palette;
	int32_t m_dataSize = 0;
	std::unique_ptr<uint8_t[]> m_data;
	Ref<ImageInfo> m_imageInfo;
};

}
