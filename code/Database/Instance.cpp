/*
 * Serves one asset from a provider instance: name, GUID and type name are asked for and
 * remembered, while the object and the data pass through streams the provider opens. Between
 * checkout and commit or revert, setName and remove hand the request to the provider and leave a
 * flag, which commit turns into events, a fresh name or the teardown. One lock covers transactions
 * and object access; a second covers the remembered values and is taken inside the first where
 * both are needed.
 */
#include "Core/Assert.h"
#include "Core/Io/BufferedStream.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Thread/ScopedLock.h"
#include "Database/Database.h"
#include "Database/Group.h"
#include "Database/Instance.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderInstance.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::db
{
namespace
{

/*! A GUID that the provider could not read is asked for again: a folder database's instance has
 * none for a moment while another process replaces it, and remembered, that moment would last.
 */
bool isKnown(const Guid& guid)
{
	return guid.isValid();
}

// A string counts as known even when empty, so an empty type name is not asked for again until
// forgetRemembered.
bool isKnown(const std::wstring&)
{
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Instance", Instance, Object)

Instance::Instance(Database* database)
:	m_database(database)
{
}

Instance::~Instance() = default;

std::wstring Instance::getName()
{
	return remember(RbName, m_name, &IProviderInstance::getName);
}

std::wstring Instance::getPath()
{
	Ref<Group> parent = m_parent;
	// Without a parent, as after destroy, the path is empty; in group "Props/Stone" an instance
	// "Rock" gives "Props/Stone/Rock".
	if (!parent)
		return std::wstring();
	return parent->getPath() + L"/" + getName();
}

Guid Instance::getGuid()
{
	return remember(RbGuid, m_guid, &IProviderInstance::getGuid);
}

std::wstring Instance::getPrimaryTypeName()
{
	return remember(RbPrimaryTypeName, m_primaryTypeName, &IProviderInstance::getPrimaryTypeName);
}

const TypeInfo* Instance::getPrimaryType()
{
	const std::wstring primaryTypeName = getPrimaryTypeName();
	return !primaryTypeName.empty() ? TypeInfo::find(primaryTypeName) : nullptr;
}

bool Instance::checkout()
{
	ScopedLock lock(m_lock);
	if (!m_providerInstance || !m_providerInstance->openTransaction())
		return false;
	// Cleared only once the transaction is open, so a refused checkout leaves the flags of one
	// already under way.
	m_renamed = 0;
	m_removed = 0;
	return true;
}

bool Instance::commit(uint32_t flags)
{
	// A committed removal takes the instance out of its group, which may hold the last reference.
	Ref<Instance> self(this);
	bool removed = false;
	{
		ScopedLock lock(m_lock);
		if (!m_providerInstance)
			return false;

		const bool keepCheckedOut = (flags & CfKeepCheckedOut) != 0;
		// Refused before commitTransaction, so nothing is committed: a removed instance is torn
		// down below and could not stay checked out.
		if (keepCheckedOut && m_removed)
		{
			log::error << L"Instance commit failed; cannot keep checked out as instance was removed" << Endl;
			return false;
		}
		if (!m_providerInstance->commitTransaction())
		{
			log::error << L"Instance commit failed; commitTransaction failed" << Endl;
			return false;
		}
		if (!keepCheckedOut && !m_providerInstance->closeTransaction())
		{
			log::error << L"Instance commit failed; closeTransaction failed" << Endl;
			return false;
		}

		// Events go out before destroy, which drops the bus and the provider instance that publish
		// relies on. A rename and a removal in one commit give PeRemoved, then PeRenamed.
		if (m_removed)
		{
			publish(PeRemoved);
			if (m_renamed)
				publish(PeRenamed);
		}
		else
			publish(m_renamed ? PeRenamed : PeCommited);

		// The provider is asked directly, so the new name replaces a remembered old one.
		if (m_renamed)
		{
			ScopedLock rememberedLock(m_rememberedLock);
			m_name = m_providerInstance->getName();
			m_remembered |= RbName;
		}

		if (m_removed)
		{
			// Must come before destroy, which clears m_parent; the local reference keeps the group
			// alive through the call.
			if (Ref<Group> parent = m_parent)
				parent->removeChildInstance(this);
			destroy();
			removed = true;
		}
	}

	// The database's lock comes before an instance's, so the cache is emptied only now.
	if (removed && m_database)
		m_database->flushInstanceCache();
	return true;
}

bool Instance::revert()
{
	ScopedLock lock(m_lock);
	// Closing without commitTransaction ends the checkout; the rename and remove flags stay until
	// the next checkout clears them.
	if (!m_providerInstance || !m_providerInstance->closeTransaction())
		return false;
	publish(PeReverted);
	return true;
}

bool Instance::setName(const std::wstring& name)
{
	Ref<IProviderInstance> providerInstance = m_providerInstance;
	if (!providerInstance || !providerInstance->setName(name))
		return false;
	// A name already remembered is left alone, so getName keeps giving it until commit reads the
	// new one.
	m_renamed = 1;
	return true;
}

bool Instance::remove()
{
	Ref<IProviderInstance> providerInstance = m_providerInstance;
	if (!providerInstance || !providerInstance->remove())
		return false;
	m_removed = 1;
	return true;
}

Ref<ISerializable> Instance::getObject()
{
	ScopedLock lock(m_lock);
	if (!m_providerInstance)
		return nullptr;

	const TypeInfo* serializerType = nullptr;
	Ref<IStream> providerStream = m_providerInstance->readObject(serializerType);
	if (!providerStream)
		return nullptr;

	Ref<IStream> stream = new BufferedStream(providerStream);
	Ref<ISerializable> object;
	// The provider picks the format through serializerType. One that is neither of these leaves
	// the object null, and the stream is still closed.
	if (serializerType == &BinarySerializer::getClassTypeInfo())
		object = BinarySerializer(stream).readObject();
	else if (serializerType == &xml::XmlDeserializer::getClassTypeInfo())
		object = xml::XmlDeserializer(stream).readObject();

	stream->close();
	return object;
}

bool Instance::setObject(ISerializable* object)
{
	// Held for the call, so an object handed over without a reference is freed on every path.
	Ref<ISerializable> held(object);
	ScopedLock lock(m_lock);
	if (!object || !m_providerInstance)
		return false;

	const TypeInfo* serializerType = nullptr;
	Ref<IStream> stream = m_providerInstance->writeObject(object->getTypeInfo().getName(), serializerType);
	if (!stream)
		return false;

	bool result = false;
	if (serializerType == &BinarySerializer::getClassTypeInfo())
		result = BinarySerializer(stream).writeObject(object);
	else if (serializerType == &xml::XmlSerializer::getClassTypeInfo())
		result = xml::XmlSerializer(stream).writeObject(object);
	else
	{
		stream->close();
		return false;
	}

	// A stream that stopped writing did not take everything: the object must not count as stored.
	stream->flush();
	// Asked after flush, which can itself fail to write, and before close, after which the stream
	// could no longer tell.
	const bool taken = stream->canWrite();
	stream->close();
	if (!taken)
	{
		log::error << L"Instance setObject failed; the provider did not take the whole object" << Endl;
		return false;
	}
	return result;
}

uint32_t Instance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	Ref<IProviderInstance> providerInstance = m_providerInstance;
	return providerInstance ? providerInstance->getDataNames(outDataNames) : 0;
}

Ref<IStream> Instance::readData(const std::wstring& dataName)
{
	Ref<IProviderInstance> providerInstance = m_providerInstance;
	if (!providerInstance)
		return nullptr;
	Ref<IStream> stream = providerInstance->readData(dataName);
	return stream ? Ref<IStream>(new BufferedStream(stream)) : nullptr;
}

Ref<IStream> Instance::writeData(const std::wstring& dataName)
{
	Ref<IProviderInstance> providerInstance = m_providerInstance;
	return providerInstance ? providerInstance->writeData(dataName) : nullptr;
}

Ref<Group> Instance::getParent()
{
	return m_parent;
}

bool Instance::initialize(IProviderInstance* providerInstance, Group* parent, IProviderBus* providerBus)
{
	// The test stands beside the assertion so that null is refused before a member changes, even
	// where assertions are off.
	KORVANE_ASSERT_M(providerInstance, L"No provider instance");
	if (!providerInstance)
		return false;
	m_providerBus = providerBus;
	m_providerInstance = providerInstance;
	m_parent = parent;
	return true;
}

// Does not take m_lock, as commit calls it with that lock held. With the provider gone and the
// bits cleared, the getters fall back to empty values.
void Instance::destroy()
{
	m_providerBus = nullptr;
	m_providerInstance = nullptr;
	m_parent = nullptr;
	m_renamed = 0;
	m_removed = 0;
	forgetRemembered();
}

void Instance::forgetRemembered()
{
	ScopedLock lock(m_rememberedLock);
	m_remembered = 0;
}

template <typename T>
T Instance::remember(uint32_t bit, T& value, T (IProviderInstance::*ask)())
{
	ScopedLock lock(m_rememberedLock);
	// With m_remembered at 5 (name and type name), the GUID's bit 2 is clear, so the provider is
	// asked. A valid GUID makes it 7; an invalid one is returned but leaves 5, and the next call
	// asks again.
	if ((m_remembered & bit) == 0)
	{
		if (!m_providerInstance)
			return T();
		value = (m_providerInstance.ptr()->*ask)();
		if (isKnown(value))
			m_remembered |= bit;
	}
	return value;
}

void Instance::publish(ProviderEvent event)
{
	if (m_providerBus)
		m_providerBus->putEvent(event, getGuid());
}

}
