#pragma once

#include "Core/Io/File.h"
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Database/Local/Context.h"
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{

/*! One folder of a folder database. Its child groups are its sub-folders and the folders its
 * group links (".xgl") name; its instances are the meta files (".xdm") in it and the instances
 * its instance links (".xil") name. Names that would leave the folder, and links that point out
 * of the root folder, are refused.
 */
class LocalGroup : public IProviderGroup
{
	KORVANE_RTTI_CLASS;

public:
	LocalGroup(Context* context, const Path& groupPath);

	std::wstring getName() override;

	bool rename(const std::wstring& name) override;

	//! Only an empty folder can be removed.
	bool remove() override;

	Ref<IProviderGroup> createGroup(const std::wstring& groupName) override;

	//! Returned inside its creation transaction: nothing is on disk until that commits.
	Ref<IProviderInstance> createInstance(const std::wstring& instanceName, const Guid& instanceGuid) override;

	bool getChildGroups(RefArray<IProviderGroup>& outChildGroups) override;

	bool getChildInstances(RefArray<IProviderInstance>& outChildInstances) override;

	const Path& getGroupPath() const { return m_groupPath; }

private:
	Ref<Context> m_context;
	Path m_groupPath;

	bool list(RefArray<File>& outFiles);

	//! The path a group or instance link names, when it and the file it leads to stay inside the database folder.
	bool readLink(const Path& linkPath, const wchar_t* component, bool instance, Path& outLinkedPath);

	//! Whether a listed entry stays inside the database folder; an error line when not.
	bool isListable(const Path& entryPath) const;
};

}
