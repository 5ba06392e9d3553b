#pragma once

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

//! GIF87a and GIF89a images: the first image of the file, palettized. No writer.
class ImageFormatGif : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	//! The first image, with its local colour table when it has one, else the global one.
	Ref<Image> read(IStream* stream) override;

	//! Always false: GIF files are not written.
	bool write(IStream* stream, const Image* image) override;
};

}
