#pragma once

#include <utility>
#include "Core/Ref.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane
{

//! The member kind that stores a value of type T: Member<T>, or ObjectRefMember<U> for a Ref<U>.
template <typename T>
struct MemberOf
{
	using Type = Member<T>;
};

template <typename T>
struct MemberOf<Ref<T>>
{
	using Type = ObjectRefMember<T>;
};

//! A pair stored as "first" then "second"; "second" is passed only when "first" succeeded.
template <
	typename A,
	typename B,
	typename MemberA = typename MemberOf<A>::Type,
	typename MemberB = typename MemberOf<B>::Type
>
class PairMember : public CompositeMember
{
public:
	PairMember(const wchar_t* name, std::pair<A, B>& value) : CompositeMember(name, true), m_value(&value) {}

	bool serialize(ISerializer& serializer) const override
	{
		if (!(serializer >> MemberA(L"first", m_value->first)))
			return false;
		return serializer >> MemberB(L"second", m_value->second);
	}

private:
	std::pair<A, B>* m_value;
};

}
