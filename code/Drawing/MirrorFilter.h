#pragma once

#include "Drawing/IImageFilter.h"

namespace korvane::drawing
{

//! Flips an image left to right, top to bottom, or both.
class MirrorFilter : public IImageFilter
{
	KORVANE_RTTI_CLASS;

public:
	MirrorFilter(bool mirrorHorizontally, bool mirrorVertically);

	/*! Same format, size and palette object; no image info. Pixels pass through their float
	 * form, so a palette colour listed twice comes back as its first index.
	 */
	Ref<Image> apply(const Image* image) override;

private:
	bool m_mirrorHorizontally;
	bool m_mirrorVertically;
};

}
