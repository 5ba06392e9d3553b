#pragma once

#include <cstdint>
#include <memory>
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/SwfTypes.h"

namespace korvane::drawing
{
class Image;
}

namespace korvane::flash
{

/*! Pixels of a bitmap character as 32-bit RGBA (bytes red, green, blue, alpha), rows from the
 * top. Sizes come from movie files, so no bitmap holds more than MaxPixelCount pixels.
 */
class FlashBitmap : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxPixelCount = 8192 * 8192;

	FlashBitmap();

	/*! Pixels of the size, not initialised: the caller writes all of them. False, with a line in
	 * the error log, when the size is above MaxPixelCount or the memory cannot be had.
	 */
	bool create(uint16_t width, uint16_t height);

	//! A copy of the image's pixels as RGBA; alpha 255 when the image has none.
	bool createFromImage(const drawing::Image* image);

	uint16_t getWidth() const { return m_width; }

	uint16_t getHeight() const { return m_height; }

	uint16_t getImageWidth() const { return m_imageWidth; }

	uint16_t getImageHeight() const { return m_imageHeight; }

	SwfColor* getBits() { return m_pixels.get(); }

	const SwfColor* getBits() const { return m_pixels.get(); }

private:
	uint16_t m_width = 0;
	uint16_t m_height = 0;
	uint16_t m_imageWidth = 0;
	uint16_t m_imageHeight = 0;
	std::unique_ptr<SwfColor[]> m_pixels;
};

}
