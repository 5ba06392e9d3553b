/*
 * Moves the bytes gathered in the action's buffer into the data file, and lists the name in the
 * meta file when it is new. Nothing reaches the disk until execute runs.
 */
#include "Database/Local/ActionWriteData.h"

#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ActionWriteData", ActionWriteData, Action)

ActionWriteData::ActionWriteData(const Path& instancePath, const std::wstring& dataName)
:	m_instancePath(instancePath)
,	m_dataName(dataName)
,	m_stream(new DynamicMemoryStream(&m_buffer, false, true))
{
}

bool ActionWriteData::execute(Context* context)
{
	resetChanges();
	const Path metaPath = getInstanceMetaPath(m_instancePath);
	const Path dataPath = getInstanceDataPath(m_instancePath, m_dataName);

	Ref<LocalInstanceMeta> meta = readMeta(context, metaPath);
	if (!meta || !isSafeName(m_dataName))
		return false;

	// Also for a new name: a stray file of that name is kept and comes back with undo.
	const bool existing = meta->haveBlob(m_dataName);
	if (!editFile(context, dataPath))
		return false;
	if (!writeFile(context, dataPath, m_buffer))
		return false;

	// A name already listed needs no change to the meta file. A new one is listed only after its
	// data file is written, so the meta file does not name a stream that has no file yet.
	if (!existing)
	{
		if (!editFile(context, metaPath))
			return false;
		meta->addBlob(m_dataName);
		if (!writeObject(context, meta, metaPath))
			return false;
		if (!context->getFileStore()->add(dataPath))
			return false;
	}
	return true;
}

}
