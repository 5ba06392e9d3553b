/*
 * Reads or writes a link's one value, its target path, as the serialized member "path".
 */
#include "Database/Local/LocalFileLink.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.LocalFileLink", 0, LocalFileLink, ISerializable)

bool LocalFileLink::serialize(ISerializer& serializer)
{
	return serializer >> Member<std::wstring>(L"path", m_path);
}

}
