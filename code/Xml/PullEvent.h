#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane::xml
{

enum class PullEventKind : int32_t
{
	None = 0,	// also what comes when no more events will come
	DocumentStart = 1,
	ElementStart = 2,
	Text = 3,
	ElementEnd = 4,
	DocumentEnd = 5
};

//! One event of a pulled document; also one slot of the parser's ring.
struct PullEvent
{
	typedef std::pair<std::wstring, std::wstring> Attribute;

	PullEventKind kind = PullEventKind::None;

	//! Element name or text; empty for the other kinds.
	std::wstring value;

	//! Name and value in the order the element lists them; only for ElementStart.
	std::vector<Attribute> attributes;
};

}
