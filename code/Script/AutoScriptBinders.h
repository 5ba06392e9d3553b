#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Script/Any.h"

/*! The binders of AutoScriptClass: how script values become the parameters of a native function
 * and its result a script value. One template serves every signature; a parameter or result type
 * without a conversion below does not compile.
 */
namespace korvane::script::detail
{

//! Warns that an object argument was not of the parameter's class and is passed as null.
void warnArgumentType(const Object* object, const TypeInfo& expected);

//! Warns that a script called a method of one class on an object of another (or on none).
void warnCallType(const wchar_t* methodName, const Object* object, const TypeInfo& expected);

template <typename P>
struct Argument;

template <> struct Argument<float> { static float read(const Any& value) { return value.getFloat(); } };
template <> struct Argument<int32_t> { static int32_t read(const Any& value) { return value.getInteger(); } };
template <> struct Argument<bool> { static bool read(const Any& value) { return value.getBoolean(); } };
template <> struct Argument<std::wstring> { static std::wstring read(const Any& value) { return value.getWideString(); } };
template <> struct Argument<const std::wstring&> : Argument<std::wstring> {};
template <> struct Argument<const Any&> { static const Any& read(const Any& value) { return value; } };

//! An object of the parameter's class or derived from it; anything else arrives as null.
template <typename U>
struct Argument<U*>
{
	static_assert(std::is_base_of_v<Object, std::remove_const_t<U>>, "object parameters derive from Object");

	static U* read(const Any& value)
	{
		Object* object = value.getObjectPointer();
		if (!object)
			return nullptr;
		const TypeInfo& expected = std::remove_const_t<U>::getClassTypeInfo();
		if (!isTypeOf(object->getTypeInfo(), expected))
		{
			warnArgumentType(object, expected);
			return nullptr;
		}
		return static_cast<U*>(object);
	}
};

inline Any makeResult(bool value) { return Any(value); }
inline Any makeResult(int32_t value) { return Any(value); }
inline Any makeResult(uint32_t value) { return Any(int32_t(value)); }
inline Any makeResult(float value) { return Any(value); }
inline Any makeResult(const std::wstring& value) { return Any(value); }

template <typename U> requires std::is_base_of_v<Object, U>
Any makeResult(U* object) { return Any(static_cast<Object*>(object)); }

template <typename U>
Any makeResult(const Ref<U>& object) { return Any(static_cast<Object*>(object.ptr())); }

//! What a bound function is: its result, the class it is called on, how many script arguments it reads.
template <typename F>
struct Callable;

template <typename C, typename R, typename... P>
struct CallableMember
{
	using Self = C;
	static constexpr uint32_t Arity = uint32_t(sizeof...(P));

	template <typename F, std::size_t... I>
	static Any call(F function, C* self, [[maybe_unused]] const Any* argv, std::index_sequence<I...>)
	{
		if constexpr (std::is_void_v<R>)
		{
			(self->*function)(Argument<P>::read(argv[I])...);
			return Any();
		}
		else
			return makeResult((self->*function)(Argument<P>::read(argv[I])...));
	}

	template <typename F>
	static Any call(F function, C* self, const Any* argv)
	{
		return call(function, self, argv, std::index_sequence_for<P...>());
	}
};

template <typename C, typename R, typename... P>
struct Callable<R (C::*)(P...)> : CallableMember<C, R, P...> {};

template <typename C, typename R, typename... P>
struct Callable<R (C::*)(P...) const> : CallableMember<C, R, P...> {};

//! A static function that takes the object first.
template <typename S, typename R, typename... P>
struct Callable<R (*)(S*, P...)>
{
	using Self = S;
	static constexpr uint32_t Arity = uint32_t(sizeof...(P));

	template <std::size_t... I>
	static Any call(R (*function)(S*, P...), S* self, [[maybe_unused]] const Any* argv, std::index_sequence<I...>)
	{
		if constexpr (std::is_void_v<R>)
		{
			function(self, Argument<P>::read(argv[I])...);
			return Any();
		}
		else
			return makeResult(function(self, Argument<P>::read(argv[I])...));
	}

	static Any call(R (*function)(S*, P...), S* self, const Any* argv)
	{
		return call(function, self, argv, std::index_sequence_for<P...>());
	}
};

template <typename T>
class IMethodBinder
{
public:
	virtual ~IMethodBinder() = default;

	//! The arguments are as many as the binder's signature reads.
	virtual Any call(T* object, const Any* argv) const = 0;
};

template <typename T, typename F>
class MethodBinder final : public IMethodBinder<T>
{
public:
	static_assert(std::is_convertible_v<T*, typename Callable<F>::Self*>, "the function belongs to the bound class or a base of it");

	explicit MethodBinder(F function) : m_function(function) {}

	Any call(T* object, const Any* argv) const override { return Callable<F>::call(m_function, object, argv); }

private:
	F m_function;
};

class IConstructorBinder
{
public:
	virtual ~IConstructorBinder() = default;

	virtual Ref<Object> construct(const Any* argv) const = 0;
};

//! Makes the object with its own constructor.
template <typename T, typename... P>
class ConstructorBinder final : public IConstructorBinder
{
public:
	Ref<Object> construct(const Any* argv) const override { return make(argv, std::index_sequence_for<P...>()); }

private:
	template <std::size_t... I>
	static Ref<Object> make([[maybe_unused]] const Any* argv, std::index_sequence<I...>)
	{
		return Ref<Object>(new T(Argument<P>::read(argv[I])...));
	}
};

//! Makes the object with a static function returning a pointer or a Ref.
template <typename R, typename... P>
class FactoryBinder final : public IConstructorBinder
{
public:
	explicit FactoryBinder(R (*function)(P...)) : m_function(function) {}

	Ref<Object> construct(const Any* argv) const override { return make(argv, std::index_sequence_for<P...>()); }

private:
	R (*m_function)(P...);

	template <std::size_t... I>
	Ref<Object> make([[maybe_unused]] const Any* argv, std::index_sequence<I...>) const
	{
		return Ref<Object>(m_function(Argument<P>::read(argv[I])...));
	}
};

template <typename T>
class IPropertyBinder
{
public:
	virtual ~IPropertyBinder() = default;

	virtual Any get(T* object) const = 0;

	virtual void set(T* object, const Any& value) const = 0;
};

//! A getter taking nothing and a setter taking one value; without a setter, writing does nothing.
template <typename T, typename G, typename S>
class PropertyBinder final : public IPropertyBinder<T>
{
public:
	static_assert(Callable<G>::Arity == 0, "a getter takes no arguments");

	PropertyBinder(G getter, S setter) : m_getter(getter), m_setter(setter) {}

	Any get(T* object) const override { return Callable<G>::call(m_getter, object, nullptr); }

	void set(T* object, const Any& value) const override
	{
		if constexpr (!std::is_null_pointer_v<S>)
		{
			static_assert(Callable<S>::Arity == 1, "a setter takes one argument");
			if (m_setter)
				Callable<S>::call(m_setter, object, &value);
		}
	}

private:
	G m_getter;
	S m_setter;
};

}
