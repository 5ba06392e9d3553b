/*
 * Boxes text and keeps its length accounted for: the constructors that take text report it through
 * holdText, and the destructor gives back the same length through letGoText.
 */
#include "Flash/Action/Classes/String.h"

#include "Flash/Action/Classes/AsString.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.String", String, ActionObject)

String::String() : ActionObject(AsString::getInstance())
{
}

String::String(wchar_t character) : ActionObject(AsString::getInstance()), m_text(1, character)
{
	holdText(m_text.size(), true);
}

String::String(const std::wstring& text) : ActionObject(AsString::getInstance()), m_text(text)
{
	holdText(m_text.size(), true);
}

String::~String()
{
	letGoText(m_text.size());
}

std::wstring String::toString() const
{
	return m_text;
}

}
