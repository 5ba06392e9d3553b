#pragma once

#include <functional>
#include <vector>
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

/*! Script array: a script object that also holds a sequence of values, addressed by index
 * names (a name read as a decimal integer, like a wide input stream reads an int). Only names
 * of existing elements reach them: writing past the end makes an ordinary member, so the array
 * never grows by assignment and has no holes.
 *
 * An array holds at most c_maxLength elements, and the elements of a movie's arrays count against
 * its bound (ActionContext::c_maxElements): elements beyond either are refused, the array left as it
 * was, and the running script stopped with one warning line. What it keeps counts in its movie's
 * account by the room it holds (its capacity, which an array that shrinks keeps), not by its length:
 * the room is taken, and counted, before the elements that need it, and refused as they are.
 */
class Array : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	//! a precedes b.
	using Precedes = std::function<bool(const ActionValue& a, const ActionValue& b)>;

	//! Elements of one array.
	static constexpr uint32_t c_maxLength = 1048576;

	Array();

	// A copy's elements would not count against the movie's bound, while its end would subtract them.
	Array(const Array&) = delete;

	Array& operator=(const Array&) = delete;

	~Array() override;

	void setMember(const std::wstring& name, const ActionValue& value) override;

	bool getMember(const std::wstring& name, ActionValue& outValue) const override;

	//! Arrays turned into text inside one another; a deeper one adds empty text, with one warning line.
	static constexpr int32_t c_maxTextDepth = 256;

	/*! The elements as text, each after ", " unless the text so far is empty. Stops adding
	 * elements once the text is longer than a script may build (callers refuse it then); an array
	 * met again inside itself, or deeper than c_maxTextDepth arrays down, adds empty text. Every
	 * element visited, and the text it adds, is work of the script running on this thread
	 * (chargeRunningScript): once that is refused the text ends there.
	 */
	std::wstring toString() const override;

	void dropReferences() override;

	uint32_t size() const { return uint32_t(m_elements.size()); }

	const ActionValue& operator[](uint32_t index) const { return m_elements[index]; }

	const std::vector<ActionValue>& getElements() const { return m_elements; }

	//! False when refused at a bound.
	bool push(const ActionValue& value);

	//! The last element, removed; undefined when empty.
	ActionValue pop();

	//! The first element, removed; undefined when empty.
	ActionValue shift();

	//! Inserts the values, in their order, before the first element; false when refused at a bound.
	bool unshift(const ActionValue* values, uint32_t count);

	void reverse();

	// The copies of splice, slice and concat look at the running script's time as they go
	// (checkRunningScriptTime) and give null, the array unchanged, once it is up or when what they
	// would make passes a bound.

	//! Removes up to deleteCount elements from start into a new array, then inserts the items at start (appends them when start is past the end).
	Ref<Array> splice(int32_t start, uint32_t deleteCount, const ActionValue* items, uint32_t itemCount);

	//! Elements start to end - 1 that exist; negative bounds count once from the end.
	Ref<Array> slice(int32_t start, int32_t end) const;

	//! Own elements followed by the values, arrays among them as single values.
	Ref<Array> concat(const ActionValue* values, uint32_t count) const;

	//! The elements as text with the separator between them; stops early as toString does.
	std::wstring join(const std::wstring& separator) const;

	//! Not required to keep equal elements in order.
	void sortValues(const Precedes& precedes);

	//! Keeps equal elements in order.
	void stableSortValues(const Precedes& precedes);

protected:
	const std::vector<ActionValue>* getElementsHeld() const override;

	uint32_t getElementMoves() const override;

	void dropLastElements(size_t count) override;

private:
	/* `count` more elements may be taken: within this array's bound and its movie's (counted there),
	 * with the room for them.
	 */
	bool holdMore(uint64_t count);

	/* Room for `count` more elements, counted before it is taken, as the elements are. Where nothing
	 * may be refused, counted all the same.
	 */
	bool makeRoom(uint64_t count, bool always);

	// The room counted follows the capacity, after what may have changed it.
	void countRoom();

	/* Appends copies of the values in runs, looking at the running script's time after each: false,
	 * the array as it was, once that is up or when they are refused. Held against the bounds first,
	 * or (elements moved from another array) only counted.
	 */
	bool appendCopies(const ActionValue* first, const ActionValue* last, bool hold);

	// Index of the element a name addresses, or -1.
	int32_t findElement(const std::wstring& name) const;

	// Brackets one conversion to text; false when this array may not be converted now (see toString).
	bool beginText() const;

	// The elements' texts with the separator between them (only once text was built, when afterTextOnly).
	std::wstring elementsText(const std::wstring& separator, bool afterTextOnly) const;

	void endText() const;

	std::vector<ActionValue> m_elements;
	// The room counted for the elements, and the times they moved (getElementMoves).
	size_t m_roomCounted = 0;
	uint32_t m_moves = 0;
	mutable bool m_printing = false;
};

}
