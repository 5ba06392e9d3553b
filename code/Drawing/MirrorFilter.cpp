/*
 * Builds a mirrored copy of an image pixel by pixel and leaves the source as it is.
 */
#include "Drawing/MirrorFilter.h"

#include "Drawing/Image.h"

namespace korvane::drawing
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.MirrorFilter", MirrorFilter, IImageFilter)

MirrorFilter::MirrorFilter(bool mirrorHorizontally, bool mirrorVertically)
:	m_mirrorHorizontally(mirrorHorizontally)
,	m_mirrorVertically(mirrorVertically)
{
}

Ref<Image> MirrorFilter::apply(const Image* image)
{
	const int32_t width = image->getWidth();
	const int32_t height = image->getHeight();

	Ref<Image> mirrored = new Image(image->getPixelFormat(), width, height, image->getPalette());
	if (!mirrored || !mirrored->getData())
		return nullptr;

	for (int32_t y = 0; y < height; ++y)
	{
		// The target pixel looks up its source: at a height of 4, row 0 comes from row 3 and row 1
		// from row 2.
		const int32_t sourceY = m_mirrorVertically ? height - 1 - y : y;
		for (int32_t x = 0; x < width; ++x)
		{
			const int32_t sourceX = m_mirrorHorizontally ? width - 1 - x : x;
			mirrored->setPixel(x, y, image->getPixel(sourceX, sourceY));
		}
	}
	return mirrored;
}

}
