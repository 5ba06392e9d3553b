#pragma once

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

//! PNG through libpng: true-colour images with or without alpha, 8 or 16 bits per channel.
class ImageFormatPng : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	/*! RGB images come as PixelFormat::getBgr24, RGBA as PixelFormat::getBgra32, 16-bit channels
	 * cut to their high byte. Palette and grey images give null without a message.
	 */
	Ref<Image> read(IStream* stream) override;

	//! Writes 8-bit RGBA when the image's format has alpha, else 8-bit RGB.
	bool write(IStream* stream, const Image* image) override;
};

}
