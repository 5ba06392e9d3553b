#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::drawing
{

class Image;

//! Makes a new image from an image; the source stays as it is.
class IImageFilter : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The new image, or null when it cannot be made.
	virtual Ref<Image> apply(const Image* image) = 0;
};

}
