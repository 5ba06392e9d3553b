#pragma once

#include <string>
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/NativeMethodBinder.h"

/*! Native binding: createNativeMethod (target, &Class::method) wraps a method of an engine or
 * game class in a script function. The binder kind follows from the method's signature:
 *
 *   void  (T::*)(CallArgs&)                  method: reads args, writes ret
 *   std::wstring / bool / float (T::*)(S*)   string, boolean, number getter of self
 *   Ref<X> (T::*)(S*)                        object getter
 *   void (T::*)(S*, const std::wstring&)     string setter (first argument as text)
 *   void (T::*)(S*, float)                   number setter (first argument as number)
 *   void (T::*)(S*, X*)                      object setter (first argument when it is an X, else null)
 *
 * createNativeMethod (function) wraps a plain void (*)(CallArgs&), for bodies that need no target.
 *
 * The typed kinds test that self is an S: applied to another object (through "call") they do
 * nothing and yield undefined. The target is not held and must outlive the function.
 */
namespace korvane::flash
{
namespace detail
{

template <typename T>
class MethodBinder : public NativeMethodBinder
{
public:
	using Method = void (T::*)(CallArgs&);

	MethodBinder(T* target, Method method) : m_target(target), m_method(method) {}

	void call(CallArgs& callArgs) override { (m_target->*m_method)(callArgs); }

private:
	T* m_target;
	Method m_method;
};

// Getters: R is the method's result, Convert turns it into the script value.
template <typename T, typename S, typename R>
class GetterBinder : public NativeMethodBinder
{
public:
	using Method = R (T::*)(S*);

	GetterBinder(T* target, Method method) : m_target(target), m_method(method) {}

	void call(CallArgs& callArgs) override
	{
		S* self = checkedCast<S>(static_cast<Object*>(callArgs.self));
		if (!self)
			return;
		if constexpr (std::is_same_v<R, std::wstring> || std::is_same_v<R, bool> || std::is_same_v<R, float>)
			callArgs.ret = ActionValue((m_target->*m_method)(self));
		else
			callArgs.ret = ActionValue(static_cast<ActionObject*>((m_target->*m_method)(self).ptr()));
	}

private:
	T* m_target;
	Method m_method;
};

template <typename T, typename S, typename A>
class SetterBinder : public NativeMethodBinder
{
public:
	using Method = void (T::*)(S*, A);

	SetterBinder(T* target, Method method) : m_target(target), m_method(method) {}

	void call(CallArgs& callArgs) override
	{
		S* self = checkedCast<S>(static_cast<Object*>(callArgs.self));
		if (!self)
			return;
		const ActionValue& argument = callArgs.args[0];
		if constexpr (std::is_same_v<A, const std::wstring&>)
			(m_target->*m_method)(self, argument.asString());
		else if constexpr (std::is_same_v<A, float>)
			(m_target->*m_method)(self, argument.asNumber());
		else
		{
			using X = std::remove_pointer_t<A>;
			// The argument value keeps a boxed object alive until the method returns.
			const Ref<ActionObject> object = argument.asObject();
			(m_target->*m_method)(self, checkedCast<X>(static_cast<Object*>(object.ptr())));
		}
	}

private:
	T* m_target;
	Method m_method;
};

// A plain function in place of a target and method, for bodies that need no target.
class FunctionBinder : public NativeMethodBinder
{
public:
	using Function = void (*)(CallArgs&);

	explicit FunctionBinder(Function function) : m_function(function) {}

	void call(CallArgs& callArgs) override { m_function(callArgs); }

private:
	Function m_function;
};

template <typename Binder, typename T, typename Method>
Ref<ActionFunctionNative> makeNative(T* target, Method method)
{
	return Ref<ActionFunctionNative>(new ActionFunctionNative(new Binder(target, method)));
}

}

inline Ref<ActionFunctionNative> createNativeMethod(void (*function)(CallArgs&))
{
	return Ref<ActionFunctionNative>(new ActionFunctionNative(new detail::FunctionBinder(function)));
}

template <typename T>
Ref<ActionFunctionNative> createNativeMethod(T* target, void (T::*method)(CallArgs&))
{
	return detail::makeNative<detail::MethodBinder<T>>(target, method);
}

template <typename T, typename S>
Ref<ActionFunctionNative> createNativeMethod(T* target, std::wstring (T::*method)(S*))
{
	return detail::makeNative<detail::GetterBinder<T, S, std::wstring>>(target, method);
}

template <typename T, typename S>
Ref<ActionFunctionNative> createNativeMethod(T* target, bool (T::*method)(S*))
{
	return detail::makeNative<detail::GetterBinder<T, S, bool>>(target, method);
}

template <typename T, typename S>
Ref<ActionFunctionNative> createNativeMethod(T* target, float (T::*method)(S*))
{
	return detail::makeNative<detail::GetterBinder<T, S, float>>(target, method);
}

template <typename T, typename S, typename X>
Ref<ActionFunctionNative> createNativeMethod(T* target, Ref<X> (T::*method)(S*))
{
	return detail::makeNative<detail::GetterBinder<T, S, Ref<X>>>(target, method);
}

template <typename T, typename S>
Ref<ActionFunctionNative> createNativeMethod(T* target, void (T::*method)(S*, const std::wstring&))
{
	return detail::makeNative<detail::SetterBinder<T, S, const std::wstring&>>(target, method);
}

template <typename T, typename S>
Ref<ActionFunctionNative> createNativeMethod(T* target, void (T::*method)(S*, float))
{
	return detail::makeNative<detail::SetterBinder<T, S, float>>(target, method);
}

template <typename T, typename S, typename X>
Ref<ActionFunctionNative> createNativeMethod(T* target, void (T::*method)(S*, X*))
{
	return detail::makeNative<detail::SetterBinder<T, S, X*>>(target, method);
}

}
