/*
 * Defines the run-time type of the image filter interface, based on Object.
 */
#include "Drawing/IImageFilter.h"

namespace korvane::drawing
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.IImageFilter", IImageFilter, Object)

}
