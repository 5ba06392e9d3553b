#pragma once

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

//! Uncompressed true-colour and grey Targa images of 8, 15, 16, 24 or 32 bits per pixel.
class ImageFormatTga : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	/*! 8-bit pixels read as grey with alpha equal to the grey value; rows and columns come out
	 * in display order whatever order the file stores them in.
	 */
	Ref<Image> read(IStream* stream) override;

	//! Images of 15, 16, 24 or 32 colour bits, rows stored top-down.
	bool write(IStream* stream, const Image* image) override;
};

}
