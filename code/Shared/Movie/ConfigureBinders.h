#pragma once

#include <cstdint>
#include <type_traits>
#include "Core/Ref.h"
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/NativeMethodBinder.h"
#include "Shared/Movie/AsDisplayMode.h"
#include "Shared/Movie/MovieArguments.h"

/*! The binders of the options classes: each calls one member function of the instance class C on
 * the call's "this", converting the first argument or the result. A "this" that is not a C does
 * nothing and gives undefined; a missing argument counts as undefined.
 *
 *   Ref<ActionObject> (C::*)()   object result (a null reference gives the script's null)
 *   int32_t / float / bool (C::*)()   number or boolean result (const or not)
 *   void (C::*)(int32_t)   boolean 1 or 0, number truncated toward zero, anything else 0
 *   void (C::*)(float)     boolean 1 or 0, number as it is, anything else 0
 *   void (C::*)(bool)      the value's truth value
 *   void (C::*)(AsDisplayMode*)   the argument when it is a display mode object, else null
 */
namespace game
{
namespace detail
{

template <typename C, typename Method>
class BoundBinder : public korvane::flash::NativeMethodBinder
{
public:
	explicit BoundBinder(Method method) : m_method(method) {}

protected:
	C* self(const korvane::flash::CallArgs& ca) const
	{
		return korvane::checkedCast<C>(static_cast<korvane::Object*>(ca.self));
	}

	// Called through this copy: g++ 12 with -fsanitize=undefined miscompiles a call through
	// `target->*this->method()` in a derived template (it reads an unset register).
	Method method() const { return m_method; }

private:
	Method m_method;
};

template <typename C>
class ObjectResultBinder : public BoundBinder<C, korvane::Ref<korvane::flash::ActionObject> (C::*)()>
{
public:
	using BoundBinder<C, korvane::Ref<korvane::flash::ActionObject> (C::*)()>::BoundBinder;

	void call(korvane::flash::CallArgs& ca) override
	{
		if (C* target = this->self(ca))
			ca.ret = korvane::flash::ActionValue((target->*this->method())().ptr());
	}
};

template <typename C, typename R, typename Method>
class ResultBinder : public BoundBinder<C, Method>
{
public:
	using BoundBinder<C, Method>::BoundBinder;

	void call(korvane::flash::CallArgs& ca) override
	{
		if (C* target = this->self(ca))
		{
			if constexpr (std::is_same_v<R, bool>)
				ca.ret = korvane::flash::ActionValue((target->*this->method())());
			else
				ca.ret = korvane::flash::ActionValue(float((target->*this->method())()));
		}
	}
};

template <typename C, typename A>
class ArgumentBinder : public BoundBinder<C, void (C::*)(A)>
{
public:
	using BoundBinder<C, void (C::*)(A)>::BoundBinder;

	void call(korvane::flash::CallArgs& ca) override
	{
		C* target = this->self(ca);
		if (!target)
			return;
		const korvane::flash::ActionValue& argument = ca.args[0];
		if constexpr (std::is_same_v<A, int32_t>)
			(target->*this->method())(movieInteger(argument));
		else if constexpr (std::is_same_v<A, float>)
			(target->*this->method())(movieNumber(argument));
		else if constexpr (std::is_same_v<A, bool>)
			(target->*this->method())(argument.asBoolean());
		else
			(target->*this->method())(argument.isObject() ? korvane::checkedCast<AsDisplayMode>(static_cast<korvane::Object*>(argument.getObject())) : nullptr);
	}
};

template <typename Binder, typename Method>
korvane::Ref<korvane::flash::ActionFunctionNative> makeBound(Method method)
{
	return korvane::Ref<korvane::flash::ActionFunctionNative>(new korvane::flash::ActionFunctionNative(new Binder(method)));
}

}

template <typename C>
korvane::Ref<korvane::flash::ActionFunctionNative> createBoundMethod(korvane::Ref<korvane::flash::ActionObject> (C::*method)())
{
	return detail::makeBound<detail::ObjectResultBinder<C>>(method);
}

template <typename C, typename R>
korvane::Ref<korvane::flash::ActionFunctionNative> createBoundMethod(R (C::*method)() const)
{
	static_assert(std::is_same_v<R, int32_t> || std::is_same_v<R, float> || std::is_same_v<R, bool>);
	return detail::makeBound<detail::ResultBinder<C, R, R (C::*)() const>>(method);
}

template <typename C, typename R>
korvane::Ref<korvane::flash::ActionFunctionNative> createBoundMethod(R (C::*method)())
{
	static_assert(std::is_same_v<R, int32_t> || std::is_same_v<R, float> || std::is_same_v<R, bool>);
	return detail::makeBound<detail::ResultBinder<C, R, R (C::*)()>>(method);
}

template <typename C, typename A>
korvane::Ref<korvane::flash::ActionFunctionNative> createBoundMethod(void (C::*method)(A))
{
	static_assert(std::is_same_v<A, int32_t> || std::is_same_v<A, float> || std::is_same_v<A, bool> || std::is_same_v<A, AsDisplayMode*>);
	return detail::makeBound<detail::ArgumentBinder<C, A>>(method);
}

}
