/*
 * Searches and extends an instance's list of stream names, and passes its members to a serializer
 * one by one.
 */
#include "Database/Local/LocalInstanceMeta.h"

#include <algorithm>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.LocalInstanceMeta", 0, LocalInstanceMeta, ISerializable)

bool LocalInstanceMeta::haveBlob(const std::wstring& name) const
{
	return std::find(m_blobs.begin(), m_blobs.end(), name) != m_blobs.end();
}

void LocalInstanceMeta::addBlob(const std::wstring& name)
{
	// Duplicates are not filtered here; haveBlob tells beforehand whether the name is listed.
	m_blobs.push_back(name);
}

bool LocalInstanceMeta::serialize(ISerializer& serializer)
{
	// The first member that fails ends the run, leaving later ones untouched.
	if (!(serializer >> Member<Guid>(L"guid", m_guid)))
		return false;
	if (!(serializer >> Member<std::wstring>(L"primaryType", m_primaryType)))
		return false;
	return serializer >> VectorMember<std::wstring>(L"blobs", m_blobs);
}

}
