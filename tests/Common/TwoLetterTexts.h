#pragma once

#include <cstdint>
#include <string>

namespace korvane::test
{

/*! Calls `visit` with every text of minLength to maxLength code units of "a" and "b", shortest
 * first: between them, every overlap and near miss a search of one in another can meet.
 */
template <typename Visit>
void forEachTwoLetterText(uint32_t minLength, uint32_t maxLength, Visit&& visit)
{
	for (uint32_t length = minLength; length <= maxLength; ++length)
		for (uint32_t bits = 0; bits < (1u << length); ++bits)
		{
			std::wstring text;
			for (uint32_t i = 0; i < length; ++i)
				text += (bits >> i) & 1 ? L'b' : L'a';
			visit(text);
		}
}

}
