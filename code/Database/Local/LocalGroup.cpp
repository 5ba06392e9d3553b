/*
 * Presents one folder as a group: it lists the children and creates, renames and removes on
 * request. Names from callers go through isFreeName and listed ones through isEntryOf, and
 * checkInside then tells whether a path leads out through a symbolic link. Children are found by
 * listing the folder anew on each call, with link files followed by readLink. Group changes go
 * straight to the context's RootFolder, whereas a new instance waits in its own transaction.
 */
#include "Database/Local/LocalGroup.h"

#include "Core/Io/FileSystem.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/System/NativeString.h"
#include "Database/Local/LocalFileLink.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstance.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.LocalGroup", LocalGroup, IProviderGroup)

LocalGroup::LocalGroup(Context* context, const Path& groupPath)
:	m_context(context)
,	m_groupPath(groupPath)
{
}

std::wstring LocalGroup::getName()
{
	return m_groupPath.getFileNameNoExtension();
}

bool LocalGroup::rename(const std::wstring& name)
{
	if (!isFreeName(name))
	{
		log::error << L"Local group rename failed; unsafe name \"" << name << L"\"" << Endl;
		return false;
	}
	if (!m_context->getRoot()->renameFolder(m_groupPath, core::wideToNative(name)))
		return false;
	// Changed only once the folder has been renamed, so a failure leaves the group on its old
	// path. Child groups and instances handed out earlier keep the old path in their own copies
	// and have to be fetched again.
	m_groupPath = Path(m_groupPath.getPathOnly() + L"/" + name);
	return true;
}

bool LocalGroup::remove()
{
	return m_context->getRoot()->removeFolder(m_groupPath);
}

Ref<IProviderGroup> LocalGroup::createGroup(const std::wstring& groupName)
{
	if (!isFreeName(groupName))
	{
		log::error << L"Local group createGroup failed; unsafe name \"" << groupName << L"\"" << Endl;
		return nullptr;
	}

	const Path groupPath(m_groupPath.getPathName() + L"/" + groupName);
	// isFreeName saw only the name. A symbolic link already at this path, or on the way to it,
	// could still lead outside, so this is asked before the folder is made.
	if (!m_context->checkInside(groupPath, L"Local group createGroup"))
		return nullptr;
	if (!m_context->getRoot()->makeFolder(groupPath))
		return nullptr;
	return new LocalGroup(m_context, groupPath);
}

Ref<IProviderInstance> LocalGroup::createInstance(const std::wstring& instanceName, const Guid& instanceGuid)
{
	if (!isFreeName(instanceName))
	{
		log::error << L"Local group createInstance failed; unsafe name \"" << instanceName << L"\"" << Endl;
		return nullptr;
	}

	Ref<LocalInstance> instance = new LocalInstance(m_context, Path(m_groupPath.getPathName() + L"/" + instanceName));
	// Opens the instance's transaction as well, so the caller goes on to fill and commit it;
	// openTransaction would answer false.
	if (!instance->internalCreate(instanceGuid))
		return nullptr;
	return instance;
}

bool LocalGroup::getChildGroups(RefArray<IProviderGroup>& outChildGroups)
{
	RefArray<File> files;
	if (!list(files))
		return false;

	for (File* file : files)
	{
		// "." and ".." are no safe names, so they are no entries either.
		std::wstring name;
		if (!isEntryOf(file->getPath(), m_groupPath, name))
			continue;
		// Only a plain file can be a link: a folder called "x.xgl" is an ordinary group.
		const bool link = !file->isDirectory() && core::compareIgnoreCase(file->getPath().getExtension(), L"xgl") == 0;
		// The kind is tested first, so that files which are no groups cause neither a check nor an
		// error line.
		if ((!file->isDirectory() && !link) || !isListable(file->getPath()))
			continue;
		if (file->isDirectory())
			outChildGroups.push_back(new LocalGroup(m_context, file->getPath()));
		else
		{
			Path linkedPath;
			// The group is built on the linked folder, so its name, a rename and a removal concern
			// that folder and not the link file. A refused link is left out without failing the
			// listing.
			if (readLink(file->getPath(), L"Local group link", false, linkedPath))
				outChildGroups.push_back(new LocalGroup(m_context, linkedPath));
		}
	}
	return true;
}

bool LocalGroup::getChildInstances(RefArray<IProviderInstance>& outChildInstances)
{
	RefArray<File> files;
	if (!list(files))
		return false;

	for (File* file : files)
	{
		std::wstring name;
		if (file->isDirectory() || !isEntryOf(file->getPath(), m_groupPath, name))
			continue;
		const std::wstring extension = file->getPath().getExtension();
		const bool meta = core::compareIgnoreCase(extension, L"xdm") == 0;
		if ((meta || core::compareIgnoreCase(extension, L"xil") == 0) && !isListable(file->getPath()))
			continue;
		// Only the meta file stands for an instance: "Rock.xdm", "Rock.xdi" and "Rock_Mesh.xdd"
		// together give one, with the path ending in "Rock".
		if (meta)
			outChildInstances.push_back(new LocalInstance(m_context, Path(file->getPath().getPathNameNoExtension())));
		else if (core::compareIgnoreCase(extension, L"xil") == 0)
		{
			Path linkedPath;
			// The linked path loses its extension, so a link to "Rock.xdm" gives the instance path
			// ending in "Rock".
			if (readLink(file->getPath(), L"Local instance link", true, linkedPath))
				outChildInstances.push_back(new LocalInstance(m_context, Path(linkedPath.getPathNameNoExtension())));
		}
	}
	return true;
}

// component only labels the error lines. instance selects what is checked for leaving the root:
// the meta file of an instance, or the folder of a group. outLinkedPath may be filled although the
// answer is false, so callers use it only on true.
bool LocalGroup::readLink(const Path& linkPath, const wchar_t* component, bool instance, Path& outLinkedPath)
{
	// An unreadable link is skipped silently; one that leads out of the root is refused aloud.
	Ref<LocalFileLink> link = readFileLink(m_context->getRoot(), linkPath);
	if (!link)
		return false;
	if (!resolveLinkPath(link->getPath(), m_context->getRootPath(), outLinkedPath))
	{
		log::error << component << L" failed; \"" << link->getPath() << L"\" is not inside the database folder" << Endl;
		return false;
	}
	// Its text may stay inside while a symbolic link on its way leads out.
	return m_context->checkInside(instance ? getInstanceMetaPath(Path(outLinkedPath.getPathNameNoExtension())) : outLinkedPath, component);
}

bool LocalGroup::isListable(const Path& entryPath) const
{
	// An entry that is a symbolic link leading out of the folder is refused, not followed.
	return m_context->checkInside(entryPath, L"Local group listing");
}

bool LocalGroup::list(RefArray<File>& outFiles)
{
	// A folder that cannot be listed gives nothing; an empty one gives "." and "..".
	FileSystem& fileSystem = FileSystem::getInstance();
	Ref<File> folder = fileSystem.get(m_groupPath);
	// This is how the child queries tell a missing folder, which answers false, from an empty one,
	// which answers true with no children.
	if (!folder || !folder->isDirectory())
		return false;
	fileSystem.find(Path(m_groupPath.getPathName() + L"/*.*"), outFiles);
	return true;
}

}
