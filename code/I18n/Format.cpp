#include "I18n/Format.h"

#include "Core/Misc/Format.h"
#include "Core/Misc/String.h"
#include "I18n/I18N.h"

namespace korvane::i18n
{
namespace
{

std::wstring textOf(const FormatArgument& argument)
{
	core::FormatBuffer buffer;
	switch (argument.getKind())
	{
	case FormatArgument::KindCharacter:
		return std::wstring(1, argument.getCharacter());
	case FormatArgument::KindInteger:
		return core::formatInt32(buffer, argument.getInteger());
	case FormatArgument::KindFloat:
		return core::formatFloat(6, buffer, argument.getFloat());
	case FormatArgument::KindDouble:
		return core::formatDouble(6, buffer, argument.getDouble());
	case FormatArgument::KindText:
		return argument.getText() ? argument.getText() : L"";
	default:
		return std::wstring();
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.i18n.Format", Format, Object)

Format::Format(
	const std::wstring& id,
	const FormatArgument& argument0,
	const FormatArgument& argument1,
	const FormatArgument& argument2,
	const FormatArgument& argument3
)
:	m_text(I18N::getInstance().get(id, id))
{
	const FormatArgument* arguments[] = { &argument0, &argument1, &argument2, &argument3 };

	// Every search starts over at the beginning, so placeholders that an argument brings in
	// are replaced too; the count keeps an argument that holds its own placeholder from
	// going on for ever.
	for (int32_t replacements = 0; replacements < MaxReplacements; ++replacements)
	{
		const size_t open = m_text.find(L'{');
		if (open == std::wstring::npos)
			break;
		const size_t close = m_text.find(L'}', open + 1);
		if (close == std::wstring::npos)
			break;

		// As a text stream reads a number: no digits read as 0, so a letter takes argument 0.
		const int32_t index = core::parseInt32(m_text.substr(open + 1, close - open - 1), 0);
		const std::wstring replacement = index >= 0 && index < 4 ? textOf(*arguments[index]) : std::wstring();
		m_text.replace(open, close - open + 1, replacement);
	}
}

}
