#pragma once

#include <string>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::drawing
{

//! Descriptive texts of an image and the name of the file format it was read from.
class ImageInfo : public Object
{
	KORVANE_RTTI_CLASS;

public:
	ImageInfo(const std::wstring& firstText, const std::wstring& secondText, const std::wstring& format);

	const std::wstring& getFirstText() const { return m_firstText; }

	const std::wstring& getSecondText() const { return m_secondText; }

	const std::wstring& getFormat() const { return m_format; }

private:
	std::wstring m_firstText;
	std::wstring m_secondText;
	std::wstring m_format;
};

}
