/*
 * Gives a bitmap its pixel buffer and fills it from an image. createFromImage converts a clone,
 * has create size the buffer, then copies the pixels over. A create that fails leaves the bitmap
 * empty, with zero sizes.
 */
#include "Flash/FlashBitmap.h"

#include "Flash/Action/Classes/AsObject.h"

#include <cstring>
#include <new>

#include "Core/Log/Log.h"
#include "Drawing/Image.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashBitmap", FlashBitmap, ActionObject)

FlashBitmap::FlashBitmap()
:	ActionObject(AsObject::getInstance())
{
}

bool FlashBitmap::create(uint16_t width, uint16_t height)
{
	m_pixels.reset();
	m_width = m_height = m_imageWidth = m_imageHeight = 0;

	// Cannot wrap: 65535 x 65535 is 4294836225, which still fits 32 bits.
	const uint32_t count = uint32_t(width) * uint32_t(height);
	if (count > MaxPixelCount)
	{
		log::error << L"Create bitmap failed; " << int32_t(width) << L" x " << int32_t(height) << L" pixels is too large" << Endl;
		return false;
	}
	// A bitmap without area still gets one element, so getBits is non-null after success.
	m_pixels.reset(new (std::nothrow) SwfColor[count > 0 ? count : 1]);
	if (!m_pixels)
	{
		log::error << L"Create bitmap failed; out of memory" << Endl;
		return false;
	}
	m_width = m_imageWidth = width;
	m_height = m_imageHeight = height;
	return true;
}

bool FlashBitmap::createFromImage(const drawing::Image* image)
{
	// Keeps the casts to uint16_t below lossless. Returning before create leaves the earlier
	// pixels untouched.
	if (!image || image->getWidth() < 0 || image->getHeight() < 0 || image->getWidth() > 0xFFFF || image->getHeight() > 0xFFFF)
		return false;

	const bool hasAlpha = image->getPixelFormat().getAlphaBits() > 0;
	Ref<drawing::Image> copy = image->clone();
	if (!copy || !copy->convert(hasAlpha ? drawing::PixelFormat::getRgba32() : drawing::PixelFormat::getRgbx32()))
		return false;
	if (!create(uint16_t(copy->getWidth()), uint16_t(copy->getHeight())))
		return false;

	const uint32_t count = uint32_t(m_width) * uint32_t(m_height);
	if (count > 0)
		std::memcpy(m_pixels.get(), copy->getData(), size_t(count) * sizeof(SwfColor));
	if (!hasAlpha)
	{
		// The copied fourth byte is no alpha here, so it is overwritten to make the pixels opaque.
		for (uint32_t i = 0; i < count; ++i)
			m_pixels[i].alpha = 255;
	}
	return true;
}

}
