#pragma once

#include <type_traits>
#include "Core/Thread/Functor.h"
#include "Core/Thread/FunctorCache.h"

namespace korvane
{

//! Calls a member function without arguments on an object; the usual body of a thread.
template <typename T>
class FunctorMember final : public Functor
{
public:
	typedef void (T::*Method)();

	FunctorMember(T* object, Method method)
		: m_object(object)
		, m_method(method)
	{
		static_assert(sizeof(FunctorMember) <= FunctorCache::BlockSize, "A functor must fit one pool block");
		static_assert(std::is_trivially_destructible_v<FunctorMember>, "A functor is released without its destructor");
	}

	void operator()() override
	{
		(m_object->*m_method)();
	}

private:
	T* m_object;
	Method m_method;
};

//! A functor from the pool calling `method` on `object`; null when the pool is exhausted.
template <typename T>
Functor* bindFunctor(T* object, void (T::*method)())
{
	return new FunctorMember<T>(object, method);
}

}
