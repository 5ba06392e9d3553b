#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Thread/CriticalSection.h"
#include "Core/Thread/Semaphore.h"
#include "Database/Provider/ProviderEvent.h"

namespace korvane::db
{

class Database;
class Group;
class IProviderBus;
class IProviderInstance;

//! Flags of commit.
enum CommitFlags : uint32_t
{
	CfDefault = 0,
	//! Commit the changes and keep the instance checked out.
	CfKeepCheckedOut = 1
};

/*! One asset: a name, a GUID, a primary type, one serialized object and named data streams,
 * over one provider instance. Changes are made between checkout and commit (or revert);
 * commit and revert publish change events on the database's bus.
 *
 * An instance that has been torn down (its removal was committed, or the database closed)
 * answers every call with failure.
 */
class Instance : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Instance(Database* database);

	~Instance() override;

	virtual std::wstring getName();

	//! The parent group's path, "/" and the name (so an instance in the root begins with "/").
	virtual std::wstring getPath();

	//! Remembered once read; an invalid GUID (the provider could not read one) is not.
	virtual Guid getGuid();

	virtual std::wstring getPrimaryTypeName();

	//! Null when no type of that name is registered.
	virtual const TypeInfo* getPrimaryType();

	virtual bool checkout();

	virtual bool commit(uint32_t flags = CfDefault);

	//! Ends the checkout; a provider that keeps transactions drops the changes.
	virtual bool revert();

	//! Takes effect with the next commit.
	virtual bool setName(const std::wstring& name);

	//! Takes effect with the next commit, which also takes the instance out of its group.
	virtual bool remove();

	virtual Ref<ISerializable> getObject();

	//! The object when it is a T (or derived from one); null as well for an object of another type.
	template <typename T>
	Ref<T> getObject()
	{
		return checkedCast<T>(getObject());
	}

	virtual bool setObject(ISerializable* object);

	virtual uint32_t getDataNames(std::vector<std::wstring>& outDataNames);

	//! Buffered; null when there is no such stream.
	virtual Ref<IStream> readData(const std::wstring& dataName);

	virtual Ref<IStream> writeData(const std::wstring& dataName);

	virtual Ref<Group> getParent();

	bool initialize(IProviderInstance* providerInstance, Group* parent, IProviderBus* providerBus);

	void destroy();

	//! Makes name, GUID and primary type name be read from the provider again.
	void forgetRemembered();

private:
	enum RememberedBits : uint32_t
	{
		RbName = 1,
		RbGuid = 2,
		RbPrimaryTypeName = 4
	};

	Database* m_database;
	IProviderBus* m_providerBus = nullptr;
	Ref<IProviderInstance> m_providerInstance;
	Ref<Group> m_parent;
	//! Guards checkout, commit, revert and the object's reads and writes of this instance.
	Semaphore m_lock;
	uint8_t m_renamed = 0;
	uint8_t m_removed = 0;
	uint32_t m_remembered = 0;
	std::wstring m_name;
	Guid m_guid;
	std::wstring m_primaryTypeName;
	//! Guards the remembered values, which are read from any thread without the instance's lock.
	mutable CriticalSection m_rememberedLock;

	//! The remembered value, asked of the provider instance first when its bit is clear (or the value was not known).
	template <typename T>
	T remember(uint32_t bit, T& value, T (IProviderInstance::*ask)());

	void publish(ProviderEvent event);
};

}
