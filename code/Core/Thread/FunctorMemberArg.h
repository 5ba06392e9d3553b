#pragma once

#include <cstdint>
#include <type_traits>
#include "Core/Thread/Functor.h"
#include "Core/Thread/FunctorCache.h"

namespace korvane
{

//! Calls a member function on an object with a fixed integer argument (a job worker's index).
template <typename T>
class FunctorMemberArg final : public Functor
{
public:
	typedef void (T::*Method)(int32_t);

	FunctorMemberArg(T* object, Method method, int32_t argument)
		: m_object(object)
		, m_method(method)
		, m_argument(argument)
	{
		static_assert(sizeof(FunctorMemberArg) <= FunctorCache::BlockSize, "A functor must fit one pool block");
		static_assert(std::is_trivially_destructible_v<FunctorMemberArg>, "A functor is released without its destructor");
	}

	void operator()() override
	{
		(m_object->*m_method)(m_argument);
	}

private:
	T* m_object;
	Method m_method;
	int32_t m_argument;
};

}
