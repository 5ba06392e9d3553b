#pragma once

#include <string>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "I18n/FormatArgument.h"

namespace korvane::i18n
{

/*! A text looked up by id in the process-wide dictionary (the id itself when it has no entry),
 * with each placeholder, a number 0 to 3 in braces, replaced by that argument. Computed once,
 * at construction.
 */
class Format : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! A text whose arguments keep bringing placeholders back is replaced this often, no more.
	static constexpr int32_t MaxReplacements = 1024;

	Format(
		const std::wstring& id,
		const FormatArgument& argument0 = FormatArgument(),
		const FormatArgument& argument1 = FormatArgument(),
		const FormatArgument& argument2 = FormatArgument(),
		const FormatArgument& argument3 = FormatArgument()
	);

	const std::wstring& getText() const { return m_text; }

private:
	std::wstring m_text;
};

}
