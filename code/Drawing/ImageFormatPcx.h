#pragma once

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

//! Run-length encoded PCX images of one 8-bit plane with a 256-colour palette.
class ImageFormatPcx : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Image> read(IStream* stream) override;

	//! Palettized 8-bit images only.
	bool write(IStream* stream, const Image* image) override;
};

}
