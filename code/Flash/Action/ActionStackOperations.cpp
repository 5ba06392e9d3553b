/*
 * Runs byte-code actions against the operand stack: operands lie with the last pushed on top, and
 * results go back in their place. ActionVM1 finds the handlers through getStackHandler and, before
 * it runs one, points x.data and x.length at data already checked to lie inside the block. Control
 * leaves the straight line through x.jump alone, which changes where execute goes next. Comparing,
 * joining and extracting texts and reading constants charge their work to the interpreter; when a
 * charge is refused the running handler still finishes, and execute ends before the next action.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/ValueText.h"

// The actions that work on the operand stack alone: arithmetic, comparison, logic, strings,
// conversions, Push, jumps, registers, the constant pool, Trace, GetTime and RandomNumber.

namespace korvane::flash
{
namespace
{

float readFloat(const uint8_t* p)
{
	// Built by shifts, so the host's byte order and the alignment of p do not matter: 00 00 80 3F
	// gives 0x3F800000, which is 1.0. The caller checks that four bytes remain.
	uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
	float value;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

int16_t readInt16(const uint8_t* p)
{
	// The unsigned step keeps the bit pattern and the signed one gives it its sign: FE FF is
	// 0xFFFE, read as -2.
	return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Numbers-only arithmetic: b is the top, a below it; a non-number gives undefined over a.
template <typename Op>
void numericBinary(ActionExecution& x, Op op)
{
	ActionValueStack& stack = *x.stack;
	const ActionValue& b = stack.top(0);
	// Both are references into the stack, so the result overwrites a in place, and b may be
	// dropped only after it has been read.
	ActionValue& a = stack.top(-1);
	if (a.isNumber() && b.isNumber())
		a = op(a.getNumber(), b.getNumber());
	else
		a = ActionValue();
	stack.drop(1);
}

void opAdd(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a + b); }); }
void opSubtract(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a - b); }); }
void opMultiply(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a * b); }); }
// A zero divisor is not singled out: with IEEE floats 1 / 0 gives infinity and 0 / 0 gives NaN.
void opDivide(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a / b); }); }
// Two equal strings give undefined here, not true, as numericBinary takes numbers alone; opEquals2
// is the one that compares texts.
void opEquals(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a == b); }); }
void opLess(ActionExecution& x) { numericBinary(x, [](float a, float b) { return ActionValue(a < b); }); }

void opAnd(ActionExecution& x)
{
	// Both operands are popped before they are combined. A pop written inside the && would be
	// skipped by its short circuit and leave an operand on the stack.
	const bool b = x.stack->pop().asBoolean();
	const bool a = x.stack->pop().asBoolean();
	x.stack->push(ActionValue(a && b));
}

void opOr(ActionExecution& x)
{
	const bool b = x.stack->pop().asBoolean();
	const bool a = x.stack->pop().asBoolean();
	x.stack->push(ActionValue(a || b));
}

void opNot(ActionExecution& x)
{
	x.stack->push(ActionValue(!x.stack->pop().asBoolean()));
}

// Compares the texts; a comparison walks at most the shorter one.
template <typename Compare>
bool compareTexts(ActionExecution& x, const ActionValue& a, const ActionValue& b, Compare compare)
{
	const ValueText textA(a);
	const ValueText textB(b);
	x.chargeText(std::min(textA.view().size(), textB.view().size()));
	return compare(textA.view(), textB.view());
}

// Pops b then a and pushes the comparison of their texts.
template <typename Compare>
void stringCompare(ActionExecution& x, Compare compare)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	x.stack->push(ActionValue(compareTexts(x, a, b, compare)));
}

void opStringEquals(ActionExecution& x) { stringCompare(x, [](std::wstring_view a, std::wstring_view b) { return a == b; }); }
void opStringLess(ActionExecution& x) { stringCompare(x, [](std::wstring_view a, std::wstring_view b) { return a < b; }); }
void opStringGreater(ActionExecution& x) { stringCompare(x, [](std::wstring_view a, std::wstring_view b) { return a > b; }); }

void opStringLength(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	// A string is asked for its length directly; another value is converted first and the length
	// of its text taken.
	x.stack->push(ActionValue(float(value.isString() ? value.getStringLength() : value.asString().size())));
}

// The joined text, or undefined once the interpreter refuses to build it (the script then stops).
ActionValue joinTexts(ActionExecution& x, const ActionValue& a, const ActionValue& b)
{
	const ValueText textA(a);
	const ValueText textB(b);
	// Asked before any memory is reserved. The sum is made in 64 bits so that it cannot wrap below
	// the limit, and admitText charges the work too, so no chargeText follows.
	if (!x.vm->admitText(uint64_t(textA.view().size()) + textB.view().size()))
		return ActionValue();
	std::wstring joined;
	joined.reserve(textA.view().size() + textB.view().size());
	joined.append(textA.view()).append(textB.view());
	return ActionValue(joined);
}

void opStringAdd(ActionExecution& x)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	// A refused join still pushes its undefined, so the action takes two values and leaves one
	// either way.
	x.stack->push(joinTexts(x, a, b));
}

void opStringExtract(ActionExecution& x)
{
	const ActionValue count = x.stack->pop();
	const ActionValue index = x.stack->pop();
	const ValueText text(x.stack->pop());
	if (!count.isNumber() || !index.isNumber())
	{
		x.stack->push(ActionValue(L""));
		return;
	}
	// A start before the text counts from its first code unit; past it or a count below 1 gives "".
	const int64_t length = int64_t(text.view().size());
	const int64_t start = std::max<int64_t>(truncateToInt64(index.getNumber()), 0);
	const int64_t wanted = truncateToInt64(count.getNumber());
	if (start >= length || wanted < 1)
	{
		x.stack->push(ActionValue(L""));
		return;
	}
	// The start lies inside the text here, so length - start is at least 1 and caps the count:
	// start 4 and count 10 in a text of 6 code units take the last 2.
	const std::wstring_view part = text.view().substr(size_t(start), size_t(std::min(wanted, length - start)));
	x.chargeText(part.size());
	x.stack->push(ActionValue(part));
}

void opPop(ActionExecution& x)
{
	x.stack->drop(1);
}

void opToInteger(ActionExecution& x)
{
	ActionValue& top = x.stack->top(0);
	top = top.isNumber() ? ActionValue(std::floor(top.getNumber())) : ActionValue();
}

void opTrace(ActionExecution& x)
{
	const ValueText text(x.stack->pop());
	x.vm->trace(text.view());
}

void opRandomNumber(ActionExecution& x)
{
	ActionValue& top = x.stack->top(0);
	if (!top.isNumber())
	{
		top = ActionValue();
		return;
	}
	const int32_t n = truncateToInt32(top.getNumber());
	// The result runs from 0 to n - 1: 10 gives 0 to 9. An n below 1 is replaced by 1, which gives
	// 0 and keeps the remainder from dividing by zero.
	top = ActionValue(float(std::rand() % (n >= 1 ? n : 1)));
}

void opGetTime(ActionExecution& x)
{
	x.stack->push(ActionValue(x.vm->getTimeMilliseconds()));
}

// Integer actions: both operands truncated (saturating) to 32 bits; a non-number gives undefined.
template <typename Op>
void integerBinary(ActionExecution& x, Op op)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	if (a.isNumber() && b.isNumber())
		x.stack->push(op(truncateToInt32(a.getNumber()), truncateToInt32(b.getNumber())));
	else
		x.stack->push(ActionValue());
}

void opModulo(ActionExecution& x)
{
	integerBinary(x, [&x](int32_t a, int32_t b)
	{
		// The operands are already truncated, so a divisor of 0.5 arrives as 0 and ends here too.
		if (b == 0)
		{
			x.context->warning(L"Modulo by zero gives NaN");
			return ActionValue(std::numeric_limits<float>::quiet_NaN());
		}
		// The smallest integer by -1 overflows the quotient; the remainder is 0 all the same.
		if (b == -1)
			return ActionValue(0.0f);
		// The remainder takes the sign of a: 7 % 3 is 1, -7 % 3 is -1.
		return ActionValue(float(a % b));
	});
}

void opBitAnd(ActionExecution& x) { integerBinary(x, [](int32_t a, int32_t b) { return ActionValue(float(a & b)); }); }
// The 32-bit result goes back to a float, which is exact only up to 24 significant bits: 16777216
// | 1 is 16777217 and is stored as 16777216.
void opBitOr(ActionExecution& x) { integerBinary(x, [](int32_t a, int32_t b) { return ActionValue(float(a | b)); }); }
void opBitXor(ActionExecution& x) { integerBinary(x, [](int32_t a, int32_t b) { return ActionValue(float(a ^ b)); }); }

// One string among the operands is enough to join them as texts; otherwise both go through
// asNumber, so booleans can be added here, where opAdd would give undefined.
void opAdd2(ActionExecution& x)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	if (a.isString() || b.isString())
		x.stack->push(joinTexts(x, a, b));
	else
		x.stack->push(ActionValue(a.asNumber() + b.asNumber()));
}

// The same compare is applied to two texts or to two numbers, so it must accept both types, hence
// the generic lambdas below. The choice matters: as texts "10" is less than "9", as numbers it is
// not.
template <typename Compare>
void typedCompare(ActionExecution& x, Compare compare)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	if (a.isString() || b.isString())
		x.stack->push(ActionValue(compareTexts(x, a, b, compare)));
	else
		x.stack->push(ActionValue(compare(a.asNumber(), b.asNumber())));
}

void opLess2(ActionExecution& x) { typedCompare(x, [](const auto& a, const auto& b) { return a < b; }); }
void opGreater(ActionExecution& x) { typedCompare(x, [](const auto& a, const auto& b) { return a > b; }); }

// Equals2 and StrictEquals agree: the kinds are never compared.
void opEquals2(ActionExecution& x)
{
	const ActionValue b = x.stack->pop();
	const ActionValue a = x.stack->pop();
	bool equal;
	// The order of the tests decides mixed pairs: an object beside a string is compared by its
	// text. Without a string, objects are compared by pointer, not by content.
	if (a.isString() || b.isString())
		equal = compareTexts(x, a, b, [](std::wstring_view a, std::wstring_view b) { return a == b; });
	else if (a.isObject() || b.isObject())
		equal = a.asObject().ptr() == b.asObject().ptr();
	else
		equal = a.asNumber() == b.asNumber();
	x.stack->push(ActionValue(equal));
}

void opToNumber(ActionExecution& x)
{
	ActionValue& top = x.stack->top(0);
	top = top.toNumber();
}

void opToString(ActionExecution& x)
{
	// A string is its own text: it stays shared.
	ActionValue& top = x.stack->top(0);
	if (!top.isString())
		top = top.toString();
}

void opPushDuplicate(ActionExecution& x)
{
	// A copy first: growing the stack moves its values.
	const ActionValue top = x.stack->top(0);
	x.stack->push(top);
}

void opStackSwap(ActionExecution& x)
{
	ActionValue a = x.stack->pop();
	ActionValue b = x.stack->pop();
	// The old top goes back first and so ends up below: 1, 2 with 2 on top becomes 2, 1 with 1 on
	// top.
	x.stack->push(a);
	x.stack->push(b);
}

// No conversion is tried: a string that holds digits becomes undefined unless the script ran
// opToNumber on it first.
void opIncrement(ActionExecution& x)
{
	ActionValue& top = x.stack->top(0);
	top = top.isNumber() ? ActionValue(top.getNumber() + 1.0f) : ActionValue();
}

void opDecrement(ActionExecution& x)
{
	ActionValue& top = x.stack->top(0);
	top = top.isNumber() ? ActionValue(top.getNumber() - 1.0f) : ActionValue();
}

ActionValue readRegister(ActionExecution& x, uint8_t index)
{
	// Valid indexes end one below the count: with 4 registers, 3 is read and 4 gives undefined.
	// opPush still gets a value, so the items after it keep their places.
	if (index >= x.frame->getRegisterCount())
	{
		x.context->warning(L"Register " + std::to_wstring(index) + L" read beyond the frame's " + std::to_wstring(x.frame->getRegisterCount())
			+ L" registers");
		return ActionValue();
	}
	return x.frame->getRegister(index);
}

ActionValue readConstant(ActionExecution& x, uint16_t index)
{
	ActionDictionary* dictionary = x.frame->getDictionary();
	// A frame without a pool and an index past its end both come out as null and share the warning
	// below.
	const char* text = dictionary ? dictionary->get(index) : nullptr;
	if (!text)
	{
		x.context->warning(L"Constant " + std::to_wstring(index) + L" is not in the constant pool");
		return ActionValue();
	}
	// Each push copies the constant: one Push may name a long one thousands of times.
	x.chargeText(std::strlen(text));
	return ActionValue(core::narrowToWide(text));
}

void opPush(ActionExecution& x)
{
	// Fixed payload bytes by item type, to be kept in step with the cases below, which read p
	// without a check of their own. Type 0 has 0 because its text has no fixed length.
	static constexpr uint32_t c_payloadSize[] = { 0, 4, 0, 0, 1, 1, 8, 4, 1, 2 };

	uint32_t position = 0;
	// A push stopped by its work (long constants) pushes no more.
	while (position < x.length && !x.vm->isStopped())
	{
		// An item is a type byte and its payload: 07 05 00 00 00 pushes the integer 5.
		const uint8_t type = x.data[position++];
		if (type > 9)
		{
			x.context->warning(L"Unknown data type " + std::wstring(1, wchar_t(type)) + L", out of sync");
			// The length of an unknown item cannot be told, so only its type byte is consumed and
			// the next byte is read as a type.
			x.stack->push(ActionValue());
			continue;
		}
		// Written as a subtraction, which cannot wrap because position never passes x.length. A
		// type 6 item with 5 bytes left fails the test, and the items pushed before it stay on the
		// stack.
		if (x.length - position < c_payloadSize[type])
		{
			x.context->warning(L"Push stopped; an item of type " + std::to_wstring(type) + L" runs past the action's data");
			return;
		}
		const uint8_t* p = x.data + position;
		position += c_payloadSize[type];
		switch (type)
		{
		case 0:
			// readString moves position itself, past the terminating zero, or to the end of the
			// data when there is none.
			x.stack->push(ActionValue(core::narrowToWide(x.readString(position))));
			break;
		case 1:
			x.stack->push(ActionValue(readFloat(p)));
			break;
		case 2:
			x.stack->push(ActionValue(0.0f));
			break;
		case 3:
			x.stack->push(ActionValue());
			break;
		case 4:
			x.stack->push(readRegister(x, p[0]));
			break;
		case 5:
			x.stack->push(ActionValue(p[0] != 0));
			break;
		case 6:
		{
			// High word first, each word little-endian.
			const uint32_t high = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
			const uint32_t low = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
			// The bytes 00 00 F0 3F 00 00 00 00 give 0x3FF0000000000000, the double 1.0.
			const uint64_t word = (uint64_t(high) << 32) | low;
			double value;
			std::memcpy(&value, &word, sizeof(value));
			// Beyond the float range the conversion itself is undefined; the infinity is meant.
			if (std::fabs(value) > double(std::numeric_limits<float>::max()) && std::isfinite(value))
				value = value > 0 ? HUGE_VAL : -HUGE_VAL;
			x.stack->push(ActionValue(float(value)));
			break;
		}
		case 7:
		{
			// Assembled unsigned so that the top byte can reach the sign bit: FF FF FF FF becomes
			// -1.
			const int32_t value = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
			x.stack->push(ActionValue(float(value)));
			break;
		}
		case 8:
			x.stack->push(readConstant(x, p[0]));
			break;
		case 9:
			// The two-byte form reaches constants past 255, where type 8 ends: 2C 01 is index 300.
			x.stack->push(readConstant(x, uint16_t(p[0] | (p[1] << 8))));
			break;
		}
	}
}

void opJump(ActionExecution& x)
{
	// The offset counts from the end of this action: a jump at byte 10 with two bytes of data ends
	// at 15, so -5 runs it again and 0 simply goes on.
	if (x.length >= 2)
		x.jump(readInt16(x.data));
}

void opIf(ActionExecution& x)
{
	// Popped before the length is looked at, so the condition leaves the stack whether or not the
	// jump is taken.
	const bool condition = x.stack->pop().asBoolean();
	if (condition && x.length >= 2)
		x.jump(readInt16(x.data));
}

void opStoreRegister(ActionExecution& x)
{
	if (x.length < 1)
		return;
	const uint8_t index = x.data[0];
	if (index >= x.frame->getRegisterCount())
	{
		x.context->warning(L"Register " + std::to_wstring(index) + L" written beyond the frame's " + std::to_wstring(x.frame->getRegisterCount())
			+ L" registers");
		return;
	}
	// The value is read and not popped, so the actions that follow can still use it.
	x.frame->setRegister(index, x.stack->top(0));
}

void opConstantPool(ActionExecution& x)
{
	// Every function defined under it keeps it: a movie that keeps too many stops here.
	if (!ActionContext::admitMemory(ActionDictionary::bytesFor(x.data, x.length)))
		return;
	// The pool points into the bytes of the script block, so it is handed the block's owner to
	// keep them alive.
	Ref<ActionDictionary> dictionary(new ActionDictionary(x.data, x.length, x.frame->getCodeOwner()));
	// The first two bytes declare the count. A pool that comes out shorter is still installed, and
	// readConstant gives undefined for the missing indexes.
	const uint32_t declared = x.length >= 2 ? uint32_t(x.data[0] | (x.data[1] << 8)) : 0;
	if (dictionary->size() < declared)
		x.context->warning(L"ConstantPool holds " + std::to_wstring(dictionary->size()) + L" of its " + std::to_wstring(declared)
			+ L" strings inside the action");
	x.frame->setDictionary(dictionary);
}

}

// Null lets the table in ActionVM1 try the object and movie handlers. A handler returned here is
// marked as on the stack alone, and the deadline is then looked at only every so many steps, so an
// action that may call scripts or reach members does not belong in this list.
ActionHandler getStackHandler(uint8_t code)
{
	switch (code)
	{
	case 0x0A: return opAdd;
	case 0x0B: return opSubtract;
	case 0x0C: return opMultiply;
	case 0x0D: return opDivide;
	case 0x0E: return opEquals;
	case 0x0F: return opLess;
	case 0x10: return opAnd;
	case 0x11: return opOr;
	case 0x12: return opNot;
	case 0x13: return opStringEquals;
	case 0x14: return opStringLength;
	case 0x15: return opStringExtract;
	case 0x17: return opPop;
	case 0x18: return opToInteger;
	case 0x21: return opStringAdd;
	case 0x26: return opTrace;
	case 0x29: return opStringLess;
	case 0x30: return opRandomNumber;
	case 0x34: return opGetTime;
	case 0x3F: return opModulo;
	case 0x47: return opAdd2;
	case 0x48: return opLess2;
	case 0x49: return opEquals2;
	case 0x4A: return opToNumber;
	case 0x4B: return opToString;
	case 0x4C: return opPushDuplicate;
	case 0x4D: return opStackSwap;
	case 0x50: return opIncrement;
	case 0x51: return opDecrement;
	case 0x60: return opBitAnd;
	case 0x61: return opBitOr;
	case 0x62: return opBitXor;
	case 0x66: return opEquals2;
	case 0x67: return opGreater;
	case 0x68: return opStringGreater;
	// From 0x80 up an action carries data; for the codes below that execute leaves x.data null, so
	// their handlers must not read it.
	case 0x87: return opStoreRegister;
	case 0x88: return opConstantPool;
	case 0x96: return opPush;
	case 0x99: return opJump;
	case 0x9D: return opIf;
	default: return nullptr;
	}
}

}
