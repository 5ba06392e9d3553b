#pragma once

#include <string>
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A boxed string; converts to its own text, which counts against its movie's bound of text.
class String : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	String();

	explicit String(wchar_t character);

	explicit String(const std::wstring& text);

	~String() override;

	const std::wstring& get() const { return m_text; }

	std::wstring toString() const override;

private:
	std::wstring m_text;
};

}
