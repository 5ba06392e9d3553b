/*
 * Sets the GUID in a fresh or an existing meta object and writes the whole file back.
 */
#include "Database/Local/ActionSetGuid.h"

#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ActionSetGuid", ActionSetGuid, Action)

ActionSetGuid::ActionSetGuid(const Path& instancePath, const Guid& newGuid, bool create)
:	m_instancePath(instancePath)
,	m_newGuid(newGuid)
,	m_create(create)
{
}

bool ActionSetGuid::execute(Context* context)
{
	resetChanges();
	const Path metaPath = getInstanceMetaPath(m_instancePath);

	Ref<LocalInstanceMeta> meta;
	if (m_create)
		meta = new LocalInstanceMeta();
	else
	{
		meta = readMeta(context, metaPath);
		if (!meta)
			return false;
	}

	// Comes before the write, so that the store holds the old content or, when there was no file,
	// undo knows to delete the new one.
	if (!editFile(context, metaPath))
		return false;

	meta->setGuid(m_newGuid);
	if (!writeObject(context, meta, metaPath))
		return false;

	if (m_create)
		context->getFileStore()->add(metaPath);
	return true;
}

}
