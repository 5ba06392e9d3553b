#include "Flash/Action/Classes/Array.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/AsArray.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Array", Array, ActionObject)

namespace
{

// Arrays being turned into text on this thread, one inside the other, and whether the outermost conversion has been cut short.
thread_local int32_t t_textDepth = 0;
thread_local bool t_textCut = false;

/* Bottom-up merge sort of the values in place. Every step is bounded by the element count whatever
 * the predicate answers, so a predicate that contradicts itself (or a script that changes the
 * array while it is asked) leaves an undefined order but never leaves the buffers. Each
 * merge is work of the running script: once that is refused the sort gives up and answers false.
 */
bool mergeSort(std::vector<ActionValue>& values, const Array::Precedes& precedes)
{
	const size_t count = values.size();
	std::vector<ActionValue> scratch(count);
	for (size_t width = 1; width < count; width *= 2)
	{
		for (size_t left = 0; left < count; left += 2 * width)
		{
			if (!chargeRunningScript(std::min(2 * width, count - left)))
				return false;
			const size_t middle = std::min(left + width, count);
			const size_t right = std::min(left + 2 * width, count);
			size_t i = left, j = middle, k = left;
			while (i < middle && j < right)
			{
				// Take from the right only when it strictly precedes: equal elements keep their order.
				if (precedes(values[j], values[i]))
					scratch[k++] = std::move(values[j++]);
				else
					scratch[k++] = std::move(values[i++]);
			}
			while (i < middle)
				scratch[k++] = std::move(values[i++]);
			while (j < right)
				scratch[k++] = std::move(values[j++]);
		}
		values.swap(scratch);
	}
	return true;
}

/* Appends the values in runs, looking at the running script's time after each: false, part of
 * them appended, once that is up. The room for them is there already.
 */
bool appendInTime(std::vector<ActionValue>& out, const ActionValue* first, const ActionValue* last)
{
	while (first != last)
	{
		const ActionValue* end = first + std::min<ptrdiff_t>(ptrdiff_t(c_stepsBetweenLooks), last - first);
		out.insert(out.end(), first, end);
		first = end;
		if (!checkRunningScriptTime())
			return false;
	}
	return true;
}

}

Array::Array() : ActionObject(AsArray::getInstance())
{
}

Array::~Array()
{
	countElements(-int64_t(m_elements.size()));
	countElementRoom(-int64_t(m_roomCounted));
}

bool Array::holdMore(uint64_t count)
{
	if (count > c_maxLength - m_elements.size())
	{
		static const std::wstring c_line = L"more than " + std::to_wstring(c_maxLength) + L" elements in one array";
		refuse(c_line);
		return false;
	}
	if (!holdElements(count))
		return false;
	if (makeRoom(count, false))
		return true;
	countElements(-int64_t(count));
	return false;
}

bool Array::makeRoom(uint64_t count, bool always)
{
	const size_t needed = m_elements.size() + size_t(count);
	const size_t capacity = m_elements.capacity();
	if (needed <= capacity)
		return true;
	// One more at a time (a push) doubles the room, so that a long run of them copies each element a
	// few times only; more at once take what they need.
	const size_t room = count == 1 ? std::max(needed, std::min<size_t>(2 * capacity, c_maxLength)) : needed;
	if (!always)
	{
		if (!holdElementRoom(room > m_roomCounted ? room - m_roomCounted : 0))
			return false;
		m_roomCounted = room;
	}
	m_elements.reserve(room);
	countRoom();
	return true;
}

void Array::countRoom()
{
	const size_t capacity = m_elements.capacity();
	countElementRoom(int64_t(capacity) - int64_t(m_roomCounted));
	m_roomCounted = capacity;
}

const std::vector<ActionValue>* Array::getElementsHeld() const
{
	return &m_elements;
}

uint32_t Array::getElementMoves() const
{
	return m_moves;
}

void Array::dropLastElements(size_t count)
{
	// Inside a release, as every drop is: an element let go of for the last time waits, and reaches
	// back into no array meanwhile.
	count = std::min(count, m_elements.size());
	m_elements.erase(m_elements.end() - ptrdiff_t(count), m_elements.end());
	countElements(-int64_t(count));
}

int32_t Array::findElement(const std::wstring& name) const
{
	if (name.empty())
		return -1;
	const std::optional<int32_t> index = core::parseInteger<int32_t>(name);
	if (!index || *index < 0 || uint32_t(*index) >= m_elements.size())
		return -1;
	return *index;
}

void Array::setMember(const std::wstring& name, const ActionValue& value)
{
	const int32_t index = findElement(name);
	if (index >= 0)
		m_elements[size_t(index)] = value;
	else
		ActionObject::setMember(name, value);
}

bool Array::getMember(const std::wstring& name, ActionValue& outValue) const
{
	const int32_t index = findElement(name);
	if (index >= 0)
	{
		outValue = m_elements[size_t(index)];
		return true;
	}
	return ActionObject::getMember(name, outValue);
}

bool Array::beginText() const
{
	// An array that holds itself, directly or deeper down, prints as empty text there.
	if (m_printing)
		return false;
	// Each level of nesting is a level of this thread's stack.
	if (t_textDepth >= c_maxTextDepth)
	{
		if (!t_textCut)
			scriptWarning(getOwner(), L"Array text cut short; arrays nested deeper than " + std::to_wstring(c_maxTextDepth) + L" levels");
		t_textCut = true;
		return false;
	}
	m_printing = true;
	++t_textDepth;
	return true;
}

void Array::endText() const
{
	m_printing = false;
	if (--t_textDepth == 0)
		t_textCut = false;
}

std::wstring Array::toString() const
{
	return elementsText(L", ", true);
}

std::wstring Array::elementsText(const std::wstring& separator, bool afterTextOnly) const
{
	if (!beginText())
		return std::wstring();
	// Ended however the walk ends: a piece the heap cannot give leaves by an exception.
	struct TextEnd
	{
		const Array* array;
		~TextEnd() { array->endText(); }
	} const textEnd{ this };
	std::wstring text;
	for (size_t i = 0; i < m_elements.size(); ++i)
	{
		// Each element visited is charged with the text it adds and one more: arrays that hold one
		// array many times over multiply the visits, not the text, and an empty leaf adds none.
		const std::wstring piece = m_elements[i].asString();
		if (!chargeRunningScript(1 + uint64_t(piece.size())))
			break;
		if (afterTextOnly ? !text.empty() : i > 0)
			text += separator;
		text += piece;
		if (text.size() > ActionValue::c_maxTextLength)
			break;
	}
	return text;
}

void Array::dropReferences()
{
	ActionObject::dropReferences();
	// Moved out first: releasing an element may reach back into this array.
	std::vector<ActionValue> elements;
	elements.swap(m_elements);
	++m_moves;
	countElements(-int64_t(elements.size()));
	countRoom();
}

bool Array::push(const ActionValue& value)
{
	if (!holdMore(1))
		return false;
	m_elements.push_back(value);
	return true;
}

ActionValue Array::pop()
{
	if (m_elements.empty())
		return ActionValue();
	ActionValue value = std::move(m_elements.back());
	m_elements.pop_back();
	countElements(-1);
	return value;
}

ActionValue Array::shift()
{
	if (m_elements.empty())
		return ActionValue();
	ActionValue value = std::move(m_elements.front());
	m_elements.erase(m_elements.begin());
	++m_moves;
	countElements(-1);
	return value;
}

bool Array::unshift(const ActionValue* values, uint32_t count)
{
	if (!values || count == 0)
		return true;
	if (!holdMore(count))
		return false;
	m_elements.insert(m_elements.begin(), values, values + count);
	++m_moves;
	return true;
}

void Array::reverse()
{
	std::reverse(m_elements.begin(), m_elements.end());
	++m_moves;
}

Ref<Array> Array::splice(int32_t start, uint32_t deleteCount, const ActionValue* items, uint32_t itemCount)
{
	Ref<Array> removed(new Array());
	const int64_t length = int64_t(m_elements.size());
	int64_t first = start < 0 ? start + length : start;
	// Still before the first element after adding the length: start there.
	if (first < 0)
		first = 0;

	const int64_t count = first < length ? std::min<int64_t>(deleteCount, length - first) : 0;
	const int64_t inserted = items ? int64_t(itemCount) : 0;
	// What makes the array longer is held first, so that a refusal changes nothing.
	const int64_t growth = std::max<int64_t>(inserted - count, 0);
	if (growth > 0 && !holdMore(uint64_t(growth)))
		return nullptr;
	if (count > 0)
	{
		// Moved from this array, not taken: counted without a refusal.
		const ActionValue* begin = m_elements.data() + first;
		if (!removed->appendCopies(begin, begin + count, false))
		{
			countElements(-growth);
			return nullptr;
		}
		m_elements.erase(m_elements.begin() + first, m_elements.begin() + first + count);
		++m_moves;
	}
	if (inserted > 0)
	{
		if (first < int64_t(m_elements.size()))
			m_elements.insert(m_elements.begin() + first, items, items + itemCount);
		else
			m_elements.insert(m_elements.end(), items, items + itemCount);
		++m_moves;
	}
	countElements(inserted - count - growth);
	return removed;
}

Ref<Array> Array::slice(int32_t start, int32_t end) const
{
	Ref<Array> result(new Array());
	const int64_t length = int64_t(m_elements.size());
	int64_t from = start < 0 ? int64_t(start) + length : start;
	int64_t to = end < 0 ? int64_t(end) + length : end;
	// Indices outside the elements are skipped, so only the overlap is copied.
	from = std::max<int64_t>(from, 0);
	to = std::min<int64_t>(to, length);
	if (from < to && !result->appendCopies(m_elements.data() + from, m_elements.data() + to, true))
		return nullptr;
	return result;
}

Ref<Array> Array::concat(const ActionValue* values, uint32_t count) const
{
	Ref<Array> result(new Array());
	if (!result->appendCopies(m_elements.data(), m_elements.data() + m_elements.size(), true))
		return nullptr;
	if (values && count > 0 && !result->appendCopies(values, values + count, true))
		return nullptr;
	return result;
}

bool Array::appendCopies(const ActionValue* first, const ActionValue* last, bool hold)
{
	const int64_t count = last - first;
	if (!hold)
	{
		countElements(count);
		makeRoom(uint64_t(count), true);
	}
	else if (!holdMore(uint64_t(count)))
		return false;
	const size_t before = m_elements.size();
	if (appendInTime(m_elements, first, last))
		return true;
	m_elements.resize(before);
	countElements(-count);
	return false;
}

std::wstring Array::join(const std::wstring& separator) const
{
	return elementsText(separator, false);
}

void Array::sortValues(const Precedes& precedes)
{
	stableSortValues(precedes);
}

void Array::stableSortValues(const Precedes& precedes)
{
	// Sorted as a copy: the predicate may run script that changes this array meanwhile. A sort
	// given up leaves the elements as they were.
	std::vector<ActionValue> sorted = m_elements;
	if (mergeSort(sorted, precedes))
	{
		countElements(int64_t(sorted.size()) - int64_t(m_elements.size()));
		m_elements = std::move(sorted);
		++m_moves;
		countRoom();
	}
}

}
