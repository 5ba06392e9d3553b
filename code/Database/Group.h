#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

class Database;
class IProviderBus;
class IProviderGroup;
class Instance;

//! Flags of createInstance.
enum CreateInstanceFlags : uint32_t
{
	CifDefault = 0,
	//! Replace an instance of the same name in the group.
	CifReplaceExisting = 1,
	//! With CifReplaceExisting: the new instance takes the replaced one's GUID.
	CifKeepExistingGuid = 2
};

/*! A folder of the asset database, mirroring one provider group. Groups hold their children
 * and children hold their parent; the cycles are broken by destroy, which closing the database
 * runs over the whole tree.
 */
class Group : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Group(Database* database, IProviderBus* providerBus);

	~Group() override;

	virtual std::wstring getName() const;

	//! Empty for the root; names joined by "/" below it.
	virtual std::wstring getPath() const;

	virtual bool rename(const std::wstring& name);

	//! Removes every child instance and group, then the group itself.
	virtual bool remove();

	virtual Ref<Group> getGroup(const std::wstring& groupName);

	//! The child of that name, created when there is none.
	virtual Ref<Group> createGroup(const std::wstring& groupName);

	//! With a type, only when the instance's primary type is it or derives from it.
	virtual Ref<Instance> getInstance(const std::wstring& instanceName, const TypeInfo* primaryType = nullptr);

	//! Without a GUID a new one is made. The new instance is not checked out.
	virtual Ref<Instance> createInstance(const std::wstring& instanceName, uint32_t flags = CifDefault, const Guid* guid = nullptr);

	virtual Ref<Group> getParent();

	virtual RefArray<Group>::iterator childGroupsBegin();

	virtual RefArray<Group>::iterator childGroupsEnd();

	virtual RefArray<Instance>::iterator childInstancesBegin();

	virtual RefArray<Instance>::iterator childInstancesEnd();

	//! Binds the group and reads its whole subtree from the provider.
	bool initialize(IProviderGroup* providerGroup, Group* parent);

	//! Reads the direct children again, making new objects for the whole subtree.
	bool refresh();

	//! Unbinds the group and its whole subtree.
	void destroy();

	void removeChildGroup(Group* childGroup);

	void removeChildInstance(Instance* childInstance);

private:
	Database* m_database;
	IProviderBus* m_providerBus;
	Ref<IProviderGroup> m_providerGroup;
	Ref<Group> m_parent;
	std::wstring m_name;
	RefArray<Group> m_childGroups;
	RefArray<Instance> m_childInstances;

	void releaseChildren();
};

}
