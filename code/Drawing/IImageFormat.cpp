/*
 * Defines the run-time type of the image format interface, based on Object.
 */
#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.IImageFormat", IImageFormat, Object)

}
