/*
 * Copies the three strings at construction; nothing in the class changes them afterwards.
 */
#include "Drawing/ImageInfo.h"

namespace korvane::drawing
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageInfo", ImageInfo, Object)

ImageInfo::ImageInfo(const std::wstring& firstText, const std::wstring& secondText, const std::wstring& format)
:	m_firstText(firstText)
,	m_secondText(secondText)
,	m_format(format)
{
}

}
