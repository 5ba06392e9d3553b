#pragma once

#include <string>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

//! One group (folder) of a provider's store.
class IProviderGroup : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The root group answers the provider's own name, which never shows in paths.
	virtual std::wstring getName() = 0;

	virtual bool rename(const std::wstring& name) = 0;

	//! Deletes the group itself; the front end removes its children first.
	virtual bool remove() = 0;

	virtual Ref<IProviderGroup> createGroup(const std::wstring& groupName) = 0;

	//! The front end always passes a valid GUID. Null on failure.
	virtual Ref<IProviderInstance> createInstance(const std::wstring& instanceName, const Guid& instanceGuid) = 0;

	//! Appends the child groups to the array.
	virtual bool getChildGroups(RefArray<IProviderGroup>& outChildGroups) = 0;

	//! Appends the child instances to the array.
	virtual bool getChildInstances(RefArray<IProviderInstance>& outChildInstances) = 0;
};

}
