#pragma once

#include <cstdint>

namespace korvane::i18n
{

/*! One value to put into a formatted text. Kinds: 1 a character, 2 a 32-bit integer, 3 a
 * float, 4 a double, 5 a zero-terminated text (the caller keeps it alive); any other kind,
 * 0 for an argument left empty, puts in nothing.
 */
class FormatArgument
{
public:
	enum Kind : int32_t
	{
		KindNone = 0,
		KindCharacter = 1,
		KindInteger = 2,
		KindFloat = 3,
		KindDouble = 4,
		KindText = 5
	};

	FormatArgument() = default;

	FormatArgument(wchar_t character) : m_kind(KindCharacter) { m_value.character = character; }

	FormatArgument(int32_t integer) : m_kind(KindInteger) { m_value.integer = integer; }

	FormatArgument(float value) : m_kind(KindFloat) { m_value.single = value; }

	FormatArgument(double value) : m_kind(KindDouble) { m_value.dual = value; }

	FormatArgument(const wchar_t* text) : m_kind(KindText) { m_value.text = text; }

	int32_t getKind() const { return m_kind; }

	wchar_t getCharacter() const { return m_value.character; }

	int32_t getInteger() const { return m_value.integer; }

	float getFloat() const { return m_value.single; }

	double getDouble() const { return m_value.dual; }

	const wchar_t* getText() const { return m_value.text; }

private:
	int32_t m_kind = KindNone;
	union
	{
		wchar_t character;
		int32_t integer;
		float single;
		double dual;
		const wchar_t* text = nullptr;
	} m_value;
};

}
