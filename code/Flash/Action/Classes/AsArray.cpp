/*
 * Connects the script class Array to the native Array type. createPrototype registers the methods,
 * and a script call then arrives in one of them as CallArgs, where self is cast to Array before
 * anything else happens. Methods whose cost grows with the array charge that work to the context
 * first, and run only if the charge is accepted. Results go back through ca.ret, in some methods
 * by way of made or joined, which turn a refused result into undefined. A failed cast or a refused
 * charge leaves both the array and ca.ret as they were.
 */
#include "Flash/Action/Classes/AsArray.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsArray", AsArray, ActionClass)

namespace
{

// Slice's end when none is given: 2^24 - 1.
constexpr int32_t c_sliceEnd = 16777215;

// Operations that copy or move every element are charged by the count, so a loop of them stays bounded.
bool charge(const CallArgs& ca, uint64_t elements)
{
	// Without a context there is nothing to charge, so the work is allowed.
	return !ca.context || ca.context->chargeWork(elements);
}

// A new array, or undefined when its copy was given up (the script's time is up).
ActionValue made(const Ref<Array>& array)
{
	// Array's copying methods report a refusal as a null reference, which must not reach the
	// script as an object value.
	return array ? ActionValue(array) : ActionValue();
}

// The joined text, or undefined when the interpreter refuses a text of its length.
ActionValue joined(const CallArgs& ca, const std::wstring& text)
{
	// The length is known only once the text is built, so the check comes after the join; Array
	// stops adding elements early, which bounds what was built by then.
	if (ca.context && !ca.context->admitText(text.size()))
		return ActionValue();
	return ActionValue(text);
}

}

Ref<AsArray> AsArray::getInstance()
{
	return getSingleInstance<AsArray>();
}

AsArray::AsArray() : ActionClass(L"Array")
{
}

void AsArray::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"CASEINSENSITIVE", ActionValue(0.0f));
	prototype->setMember(L"DESCENDING", ActionValue(1.0f));
	prototype->setMember(L"NUMERIC", ActionValue(2.0f));
	prototype->setMember(L"RETURNINDEXEDARRAY", ActionValue(3.0f));
	prototype->setMember(L"UNIQUESORT", ActionValue(4.0f));
	prototype->setMember(L"concat", ActionValue(createNativeMethod(this, &AsArray::Array_concat)));
	prototype->setMember(L"join", ActionValue(createNativeMethod(this, &AsArray::Array_join)));
	prototype->setMember(L"pop", ActionValue(createNativeMethod(this, &AsArray::Array_pop)));
	prototype->setMember(L"push", ActionValue(createNativeMethod(this, &AsArray::Array_push)));
	prototype->setMember(L"reverse", ActionValue(createNativeMethod(this, &AsArray::Array_reverse)));
	prototype->setMember(L"shift", ActionValue(createNativeMethod(this, &AsArray::Array_shift)));
	prototype->setMember(L"slice", ActionValue(createNativeMethod(this, &AsArray::Array_slice)));
	prototype->setMember(L"sort", ActionValue(createNativeMethod(this, &AsArray::Array_sort)));
	prototype->setMember(L"sortOn", ActionValue(createNativeMethod(this, &AsArray::Array_sortOn)));
	prototype->setMember(L"splice", ActionValue(createNativeMethod(this, &AsArray::Array_splice)));
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &AsArray::Array_toString)));
	prototype->setMember(L"unshift", ActionValue(createNativeMethod(this, &AsArray::Array_unshift)));
	// A property with a getter and no setter, so each read counts the elements as they are at that
	// moment.
	prototype->addProperty(L"length", createNativeMethod(this, &AsArray::Array_length), nullptr);
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsArray::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	// The result of push is not looked at: after a refusal at a bound, the array returned holds
	// just the values that were accepted.
	Ref<Array> array(new Array());
	for (uint32_t i = 0; i < args.size(); ++i)
		array->push(args[i]);
	return ActionValue(array);
}

void AsArray::Array_concat(CallArgs& ca)
{
	// Charged for both sources of the copy. The sum is made in 64 bits, so adding two 32-bit
	// counts cannot wrap to a small charge.
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, uint64_t(self->size()) + ca.args.size()))
		ca.ret = made(self->concat(ca.args.data(), ca.args.size()));
}

void AsArray::Array_join(CallArgs& ca)
{
	// No charge here, unlike in concat or slice: Array charges the running script for the elements
	// while it builds the text. Without an argument the separator is a bare comma.
	if (Array* self = checkedCast<Array>(ca.self))
		ca.ret = joined(ca, self->join(ca.args.size() > 0 ? ca.args[0].asString() : L","));
}

void AsArray::Array_pop(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self))
		ca.ret = self->pop();
}

void AsArray::Array_push(CallArgs& ca)
{
	// Only the first argument; a missing one pushes undefined.
	if (Array* self = checkedCast<Array>(ca.self))
		self->push(ca.args[0]);
}

void AsArray::Array_reverse(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, self->size()))
	{
		// Reverses in place and returns the same array, so a script that keeps the result holds a
		// second reference and not a copy.
		self->reverse();
		ca.ret = ActionValue(self);
	}
}

void AsArray::Array_shift(CallArgs& ca)
{
	// Charged for the whole length although one value is returned, because the elements behind the
	// first move down. A loop that empties an array of 1000 this way pays 1000, then 999, and so
	// on; pop takes from the end and is not charged.
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, self->size()))
		ca.ret = self->shift();
}

void AsArray::Array_slice(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, self->size()))
	{
		const int32_t start = ca.args.size() > 0 ? truncateToInt32(ca.args[0].asNumber()) : 0;
		// The default end lies above Array::c_maxLength (1048576), so it reaches the last element
		// of whatever array this is. For five elements, slice(-2) gives start -2, which counts
		// from the end as 3, and yields elements 3 and 4.
		const int32_t end = ca.args.size() > 1 ? truncateToInt32(ca.args[1].asNumber()) : c_sliceEnd;
		ca.ret = made(self->slice(start, end));
	}
}

void AsArray::Array_sort(CallArgs& ca)
{
	Array* self = checkedCast<Array>(ca.self);
	// The charge stands last in the condition, so a call that lacks an array, an argument or a
	// context costs nothing. It covers one pass over the elements, not the comparisons.
	if (!self || ca.args.size() == 0 || !ca.context || !charge(ca, self->size()))
		return;
	const Ref<ActionObject> object = ca.args[0].asObject();
	// Stays null when the argument is no function, and the array then keeps its order. The
	// reference keeps the function alive while it is being called.
	const Ref<ActionFunction> compare(checkedCast<ActionFunction>(static_cast<Object*>(object.ptr())));
	if (!compare)
		return;

	// Two pool values serve every comparison.
	ActionContext* context = ca.context;
	ActionValue* pair = context->getPool().alloc(2);
	if (!pair)
		return;
	// The comparison runs script code, which may drop the last other reference to this array in
	// the middle of the sort.
	const Ref<Array> hold(self);
	self->sortValues([&](const ActionValue& a, const ActionValue& b) {
		pair[0] = a;
		pair[1] = b;
		const ActionValue result = compare->callWithArguments(context, nullptr, ActionValueArray(pair, 2));
		// Only a result below zero puts a before b: -1 does, while 0 and 1 both mean that a does
		// not precede b.
		return truncateToInt32(result.asNumber()) < 0;
	});
}

void AsArray::Array_sortOn(CallArgs& /*ca*/)
{
}

void AsArray::Array_splice(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, uint64_t(self->size()) + ca.args.size()))
	{
		const int32_t start = truncateToInt32(ca.args[0].asNumber());
		// Low 32 bits of the 64-bit count: a negative count removes everything from start on.
		const uint32_t deleteCount = uint32_t(uint64_t(truncateToInt64(ca.args[1].asNumber())));
		// The size is unsigned, so the test must come before the subtraction: one argument minus
		// two would wrap to 4294967295 items.
		const uint32_t itemCount = ca.args.size() > 2 ? ca.args.size() - 2 : 0;
		// The items start behind the two numbers. On [a, b, c, d], splice(1, 2, x, y) returns [b,
		// c] and leaves [a, x, y, d].
		ca.ret = made(self->splice(start, deleteCount, itemCount ? ca.args.data() + 2 : nullptr, itemCount));
	}
}

void AsArray::Array_toString(CallArgs& ca)
{
	// Uses join and not Array::toString, whose separator is a comma and a space: a script calling
	// this method gets "1,2,3", while the native conversion gives "1, 2, 3".
	if (Array* self = checkedCast<Array>(ca.self))
		ca.ret = joined(ca, self->join(L","));
}

void AsArray::Array_unshift(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self); self && charge(ca, uint64_t(self->size()) + ca.args.size()))
	{
		self->unshift(ca.args.data(), ca.args.size());
		// Read after the insertion, so a refused one reports the old length. Lengths up to
		// c_maxLength are exact in a float.
		ca.ret = ActionValue(float(self->size()));
	}
}

void AsArray::Array_length(CallArgs& ca)
{
	if (Array* self = checkedCast<Array>(ca.self))
		ca.ret = ActionValue(float(self->size()));
}

}
