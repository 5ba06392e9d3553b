/*
 * Reads an instance straight from its files and collects changes as actions in a transaction that
 * is carried out on commit. openTransaction, or internalCreate for a new instance, has to come
 * before any change; without a transaction the changing methods answer false or null. Reads show
 * what is on disk, not what is queued. A new instance is also registered with the context as a
 * pending creation, so that the removal of an older instance at the same path can be committed
 * together with it.
 */
#include "Database/Local/LocalInstance.h"

#include <cstring>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/System/Mutex.h"
#include "Database/Local/ActionRemove.h"
#include "Database/Local/ActionSetGuid.h"
#include "Database/Local/ActionSetName.h"
#include "Database/Local/ActionWriteData.h"
#include "Database/Local/ActionWriteObject.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"
#include "Database/Local/RootFolder.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.LocalInstance", LocalInstance, IProviderInstance)

LocalInstance::LocalInstance(Context* context, const Path& instancePath)
:	m_context(context)
,	m_instancePath(instancePath)
{
}

LocalInstance::~LocalInstance()
{
	// First of all: the context must not hand anything to an instance being destroyed.
	endPendingCreation();
}

// The meta file is asked for on each call and no copy is kept here. When it cannot be read this
// gives an empty name, and getGuid a default Guid.
std::wstring LocalInstance::getPrimaryTypeName()
{
	Ref<LocalInstanceMeta> meta = readMeta();
	return meta ? meta->getPrimaryType() : std::wstring();
}

bool LocalInstance::openTransaction()
{
	// One transaction at a time. A commit does not end it, so closeTransaction has to come before
	// the next open.
	if (m_transaction)
		return false;
	m_transaction = new Transaction();
	m_transaction->create(getGuid());
	m_transactionName.clear();
	return true;
}

bool LocalInstance::commitTransaction()
{
	if (!m_transaction)
	{
		log::error << L"commitTransaction failed; no pending transaction" << Endl;
		return false;
	}

	// The removal of an instance that a pending creation replaces belongs to that creation.
	if (!m_creationPending && m_transaction->removesInstance() && m_context->handOverToPendingCreation(m_instancePath.getPathName(), this, m_transaction))
	{
		// Answers success although nothing was committed here: the removal is carried out with the
		// replacement's commit.
		log::debug << L"Removal of \"" << m_instancePath.getPathName() << L"\" handed to its replacement" << Endl;
		return true;
	}

	// The lock that LocalDatabase::open tries before it repairs the journal. Holding it for the
	// whole commit keeps a connection opened meanwhile from treating this journal as left behind.
	Mutex& databaseLock = m_context->getDatabaseLock();
	databaseLock.wait();
	const bool committed = m_transaction->commit(m_context);
	databaseLock.release();

	// A failed commit leaves the transaction, the pending creation and the path as they were; the
	// caller still has to close it.
	if (!committed)
	{
		log::error << L"commitTransaction failed; commit failed" << Endl;
		return false;
	}

	// The path follows a rename only now that the files have moved: after setName with "Stone",
	// ".../Rock" becomes ".../Stone". Until then getName and the reads use the old path.
	endPendingCreation();
	if (!m_transactionName.empty())
		m_instancePath = Path(m_instancePath.getPathOnly() + L"/" + m_transactionName);
	return true;
}

bool LocalInstance::closeTransaction()
{
	if (!m_transaction)
		return false;
	// Closing without a commit gives up the queued actions and, for a new instance, its creation.
	endPendingCreation();
	m_transaction = nullptr;
	return true;
}

std::wstring LocalInstance::getName()
{
	return m_instancePath.getFileNameNoExtension();
}

bool LocalInstance::setName(const std::wstring& name)
{
	if (!m_transaction || name.empty())
		return false;
	if (!isFreeName(name))
	{
		log::error << L"Local instance setName failed; unsafe name \"" << name << L"\"" << Endl;
		return false;
	}
	m_transaction->add(new ActionSetName(m_instancePath, name));
	m_transactionName = name;
	return true;
}

Guid LocalInstance::getGuid()
{
	Ref<LocalInstanceMeta> meta = readMeta();
	return meta ? meta->getGuid() : Guid();
}

bool LocalInstance::setGuid(const Guid& guid)
{
	if (!m_transaction)
		return false;
	m_transaction->add(new ActionSetGuid(m_instancePath, guid, false));
	return true;
}

bool LocalInstance::remove()
{
	if (!m_transaction)
		return false;

	// Removing an instance whose creation never reached the disk takes the creation back: the
	// files at its path, should there be any, belong to another instance.
	if (m_creationPending)
	{
		// The transaction stays open with its actions cleared, so the caller can commit or close
		// it as after any other removal.
		m_transaction->clear();
		endPendingCreation();
		return true;
	}

	m_transaction->add(new ActionRemove(m_instancePath));
	return true;
}

Ref<IStream> LocalInstance::readObject(const TypeInfo*& outSerializerType)
{
	const Path objectPath = getInstanceObjectPath(m_instancePath);
	if (!m_context->checkInside(objectPath, L"Local instance readObject"))
		return nullptr;
	Ref<IStream> stream = m_context->getRoot()->openRead(objectPath);
	if (!stream)
		return nullptr;

	uint8_t head[5];
	// Looks at the same five bytes as readObjectFile to choose the reader, then rewinds so that
	// the caller gets the object from its start. outSerializerType is set only on success.
	if (stream->read(head, sizeof(head)) != int32_t(sizeof(head)) || stream->seek(IStream::SeekSet, 0) != 0)
	{
		stream->close();
		return nullptr;
	}

	if (std::memcmp(head, "<?xml", 5) == 0)
		outSerializerType = &xml::XmlDeserializer::getClassTypeInfo();
	else
		outSerializerType = &BinarySerializer::getClassTypeInfo();
	return stream;
}

Ref<IStream> LocalInstance::writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType)
{
	if (!m_transaction)
		return nullptr;

	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	// The action and the caller share this stream: the caller fills it after the return and must
	// be finished before the commit.
	m_transaction->add(new ActionWriteObject(stream, m_instancePath, primaryTypeName));
	// The connection's setting decides, whatever form the present file has. Reading goes by
	// content, so both forms can lie in one folder.
	if (m_context->getBinary())
		outSerializerType = &BinarySerializer::getClassTypeInfo();
	else
		outSerializerType = &xml::XmlSerializer::getClassTypeInfo();
	return stream;
}

uint32_t LocalInstance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	Ref<LocalInstanceMeta> meta = readMeta();
	// outDataNames is left untouched here, so a caller that reuses a vector must go by the
	// returned count.
	if (!meta)
		return 0;
	outDataNames = meta->getBlobs();
	return uint32_t(outDataNames.size());
}

Ref<IStream> LocalInstance::readData(const std::wstring& dataName)
{
	// The name becomes part of a file name, so it is checked before the path is built.
	if (!isSafeName(dataName))
		return nullptr;
	const Path dataPath = getInstanceDataPath(m_instancePath, dataName);
	if (!m_context->checkInside(dataPath, L"Local instance readData"))
		return nullptr;
	return m_context->getRoot()->openRead(dataPath);
}

Ref<IStream> LocalInstance::writeData(const std::wstring& dataName)
{
	if (!m_transaction)
		return nullptr;
	if (!isSafeName(dataName))
	{
		log::error << L"Local instance writeData failed; unsafe name \"" << dataName << L"\"" << Endl;
		return nullptr;
	}
	Ref<ActionWriteData> action = new ActionWriteData(m_instancePath, dataName);
	m_transaction->add(action);
	return action->getStream();
}

bool LocalInstance::internalCreate(const Guid& instanceGuid)
{
	m_transaction = new Transaction();
	m_transaction->create(instanceGuid);
	m_transactionName.clear();
	// Queued first, ahead of whatever the caller adds before committing.
	m_transaction->add(new ActionSetGuid(m_instancePath, instanceGuid, true));

	m_creationPending = true;
	// The key the creation is registered under, kept so that endPendingCreation withdraws the same
	// one independently of m_instancePath.
	m_pendingPath = m_instancePath.getPathName();
	m_context->addPendingCreation(m_pendingPath, this);
	return true;
}

bool LocalInstance::takeOverActions(Transaction* transaction)
{
	if (!m_creationPending || !m_transaction)
		return false;
	// The older instance has the same path, so its removal must run before this creation's
	// actions; run after them it would take the new files away.
	m_transaction->takeInFront(transaction);
	return true;
}

Ref<LocalInstanceMeta> LocalInstance::readMeta()
{
	const Path metaPath = getInstanceMetaPath(m_instancePath);
	if (!m_context->checkInside(metaPath, L"Local instance"))
		return nullptr;
	return readInstanceMeta(m_context->getRoot(), metaPath);
}

void LocalInstance::endPendingCreation()
{
	// Commit, close, remove and the destructor all come here, so a creation already withdrawn must
	// be passed over.
	if (!m_creationPending)
		return;
	m_creationPending = false;
	m_context->removePendingCreation(m_pendingPath, this);
}

}
