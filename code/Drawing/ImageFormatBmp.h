#pragma once

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

//! Uncompressed Windows bitmaps of 16, 24 or 32 bits per pixel, rows stored bottom-up. No writer.
class ImageFormatBmp : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Image> read(IStream* stream) override;

	//! Always false: bitmaps are not written.
	bool write(IStream* stream, const Image* image) override;
};

}
