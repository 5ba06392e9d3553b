#pragma once

#include "Core/Guid.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Resource/AssetType.h"
#include "Resource/ResourceRef.h"

namespace korvane::resource
{

/*! Serializes a resource reference as its GUID alone, in exactly the form of a GUID member,
 * naming the asset type (AssetType<T>) for editors. Reading a GUID other than the held one
 * unbinds the reference; reading the same one leaves its binding in place.
 */
template <typename T>
class Member : public CompositeMember
{
public:
	Member(const wchar_t* name, ResourceRef<T>& reference) : CompositeMember(name, false), m_reference(&reference) {}

	bool serialize(ISerializer& serializer) const override
	{
		Guid guid = m_reference->getGuid();
		if (!(serializer >> ::korvane::Member<Guid>(getName(), guid, &AssetType<T>::getTypeInfo())))
			return false;
		*m_reference = guid;
		return true;
	}

private:
	ResourceRef<T>* m_reference;
};

}
