#pragma once

#include <string>
#include <string_view>
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

/*! The text of a value for code that only reads it: a string's own shared text, not a copy, and
 * any other value's text converted. Holds the value, so the text lives as long as this.
 */
class ValueText
{
public:
	explicit ValueText(const ActionValue& value)
	:	m_value(value)
	{
		if (!m_value.isString())
			m_converted = m_value.asString();
	}

	std::wstring_view view() const { return m_value.isString() ? m_value.getStringView() : std::wstring_view(m_converted); }

	size_t size() const { return view().size(); }

private:
	ActionValue m_value;
	std::wstring m_converted;
};

}
