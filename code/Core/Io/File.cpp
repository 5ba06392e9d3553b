/*
 * Builds a file's description from given values and serializes it member by member.
 */
#include "Core/Io/File.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ValueObjectMember.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.File", 0, File, ISerializable)

File::File() = default;

File::File(const Path& path, uint64_t size, uint32_t flags, const DateTime& creationTime,
	const DateTime& lastAccessTime, const DateTime& lastWriteTime)
:	m_path(path)
,	m_size(size)
,	m_flags(flags)
,	m_creationTime(creationTime)
,	m_lastAccessTime(lastAccessTime)
,	m_lastWriteTime(lastWriteTime)
{
}

bool File::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, leaving the later ones unvisited. The three
	// times go through ValueObjectMember because DateTime is a plain value with a serialize method
	// of its own, not an ISerializable.
	return serializer >> Member<Path>(L"path", m_path)
		&& serializer >> Member<uint64_t>(L"size", m_size)
		&& serializer >> Member<uint32_t>(L"flags", m_flags)
		&& serializer >> ValueObjectMember<DateTime>(L"creationTime", m_creationTime)
		&& serializer >> ValueObjectMember<DateTime>(L"lastAccessTime", m_lastAccessTime)
		&& serializer >> ValueObjectMember<DateTime>(L"lastWriteTime", m_lastWriteTime);
}

}
