/*
 * Overwrites an instance's object file with the stream's bytes, and rewrites the meta file only
 * when the primary type differs; a failing step returns false at once and undoes nothing here.
 */
#include "Database/Local/ActionWriteObject.h"

#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ActionWriteObject", ActionWriteObject, Action)

ActionWriteObject::ActionWriteObject(DynamicMemoryStream* stream, const Path& instancePath, const std::wstring& primaryTypeName)
:	m_instancePath(instancePath)
,	m_primaryTypeName(primaryTypeName)
,	m_stream(stream)
{
}

bool ActionWriteObject::execute(Context* context)
{
	resetChanges();
	const Path objectPath = getInstanceObjectPath(m_instancePath);
	const Path metaPath = getInstanceMetaPath(m_instancePath);

	if (!editFile(context, objectPath))
		return false;

	// Read before either file is written over, so a meta that cannot be read fails the step while
	// the object still has its old content.
	Ref<LocalInstanceMeta> meta = readMeta(context, metaPath);
	if (!meta)
		return false;

	if (!writeFile(context, objectPath, m_stream->getBuffer()))
		return false;

	if (meta->getPrimaryType() != m_primaryTypeName)
	{
		if (!editFile(context, metaPath))
			return false;
		meta->setPrimaryType(m_primaryTypeName);
		if (!writeObject(context, meta, metaPath))
			return false;
	}
	return true;
}

}
