/*
 * Renames by copying everything first, then telling the store of the new files, and only then
 * removing the old ones. A failure before the removals leaves the old files untouched, and undo
 * has just the copies to delete.
 */
#include "Database/Local/ActionSetName.h"

#include "Core/Log/Log.h"
#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ActionSetName", ActionSetName, Action)

ActionSetName::ActionSetName(const Path& instancePath, const std::wstring& newName)
:	m_oldInstancePath(instancePath)
,	m_newInstancePath(instancePath.getPathOnly() + L"/" + newName)
{
}

bool ActionSetName::execute(Context* context)
{
	resetChanges();
	IFileStore* fileStore = context->getFileStore();

	// For "Props/Rock" renamed to "Stone" the copies go to "Props/Stone". A file already there
	// makes the copy fail, so a rename does not overwrite another instance.
	if (!copyToNewFile(context, getInstanceMetaPath(m_newInstancePath), getInstanceMetaPath(m_oldInstancePath)))
		return false;
	if (!copyToNewFile(context, getInstanceObjectPath(m_newInstancePath), getInstanceObjectPath(m_oldInstancePath)))
		return false;

	Ref<LocalInstanceMeta> meta = readMeta(context, getInstanceMetaPath(m_oldInstancePath));
	if (!meta)
		return false;
	for (const std::wstring& blob : meta->getBlobs())
	{
		if (!isSafeName(blob))
		{
			log::error << L"Action rename failed; unsafe data name \"" << blob << L"\"" << Endl;
			return false;
		}
		if (!copyToNewFile(context, getInstanceDataPath(m_newInstancePath, blob), getInstanceDataPath(m_oldInstancePath, blob)))
			return false;
	}

	// Added only after every copy has succeeded.
	if (!fileStore->add(getInstanceMetaPath(m_newInstancePath)) || !fileStore->add(getInstanceObjectPath(m_newInstancePath)))
		return false;
	for (const std::wstring& blob : meta->getBlobs())
	{
		if (!fileStore->add(getInstanceDataPath(m_newInstancePath, blob)))
			return false;
	}

	// A rename that leaves an old file behind would show the instance twice: every removal counts.
	if (!removeFile(context, getInstanceMetaPath(m_oldInstancePath)) || !removeFile(context, getInstanceObjectPath(m_oldInstancePath)))
		return false;
	// The names come from the meta object in memory, as its file is already removed; the first
	// loop has checked that they are safe.
	for (const std::wstring& blob : meta->getBlobs())
	{
		if (!removeFile(context, getInstanceDataPath(m_oldInstancePath, blob)))
			return false;
	}
	return true;
}

}
