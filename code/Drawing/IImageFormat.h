#pragma once

#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::drawing
{

class Image;

//! An image file format: reads images from streams and, where it can, writes them.
class IImageFormat : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! A new image, or null.
	virtual Ref<Image> read(IStream* stream) = 0;

	virtual bool write(IStream* stream, const Image* image) = 0;
};

}
