/*
 * Deletes an instance's files one by one, with the meta file read first because it alone lists the
 * data files. Each deletion is recorded by removeFile, so when a later one fails, undo can bring
 * back those already done.
 */
#include "Database/Local/ActionRemove.h"

#include "Core/Log/Log.h"
#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ActionRemove", ActionRemove, Action)

ActionRemove::ActionRemove(const Path& instancePath)
:	m_instancePath(instancePath)
{
}

bool ActionRemove::execute(Context* context)
{
	// An action executed again must not undo changes recorded by its former run.
	resetChanges();
	const Path metaPath = getInstanceMetaPath(m_instancePath);

	Ref<LocalInstanceMeta> meta = readMeta(context, metaPath);
	if (!meta)
	{
		log::error << L"Action remove failed; unable to read meta object" << Endl;
		return false;
	}

	for (const std::wstring& blob : meta->getBlobs())
	{
		// A name that would leave the folder names no file of this instance.
		if (!isSafeName(blob))
			continue;
		const Path dataPath = getInstanceDataPath(m_instancePath, blob);
		if (!removeFile(context, dataPath))
		{
			log::error << L"Action remove failed; unable to remove \"" << dataPath.getPathName() << L"\"" << Endl;
			return false;
		}
	}

	const Path objectPath = getInstanceObjectPath(m_instancePath);
	if (!removeFile(context, objectPath))
	{
		log::error << L"Action remove failed; unable to remove \"" << objectPath.getPathName() << L"~\"" << Endl;
		return false;
	}

	// Last, so the list of data files stays on disk until the files it names are gone.
	if (!removeFile(context, metaPath))
	{
		log::error << L"Action remove failed; unable to remove \"" << metaPath.getPathName() << L"~\"" << Endl;
		return false;
	}
	return true;
}

}
