#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Database/Local/Context.h"
#include "Database/Local/Transaction.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

class LocalInstanceMeta;

/*! One instance of a folder database, addressed by its instance path (folder, "/", name; the
 * files add ".xdm", ".xdi" and "_" stream ".xdd"). Reads go to the files as they are, without the
 * commit lock: while another process commits a replacement of the instance (or until the next
 * commit repairs one that a killed process left half done), its meta file is gone, so it has no
 * GUID and cannot be replaced keeping its GUID. Every change is recorded in the open transaction
 * and reaches the disk only at commit, under the folder's commit lock.
 *
 * Replacing an instance: the asset database creates the new instance before it removes the
 * old one, and both use the same files. So a removal committed while a creation at the same
 * path is pending is not carried out at once but handed to that creation, and the old files
 * are removed by the creation's own commit, which brings them back when any step fails.
 */
class LocalInstance : public IProviderInstance
{
	KORVANE_RTTI_CLASS;

public:
	LocalInstance(Context* context, const Path& instancePath);

	~LocalInstance() override;

	std::wstring getPrimaryTypeName() override;

	bool openTransaction() override;

	bool commitTransaction() override;

	bool closeTransaction() override;

	std::wstring getName() override;

	bool setName(const std::wstring& name) override;

	Guid getGuid() override;

	bool setGuid(const Guid& guid) override;

	bool remove() override;

	Ref<IStream> readObject(const TypeInfo*& outSerializerType) override;

	Ref<IStream> writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType) override;

	uint32_t getDataNames(std::vector<std::wstring>& outDataNames) override;

	Ref<IStream> readData(const std::wstring& dataName) override;

	Ref<IStream> writeData(const std::wstring& dataName) override;

	//! Opens the creation transaction of a new instance (LocalGroup::createInstance).
	bool internalCreate(const Guid& instanceGuid);

	//! Takes another transaction's actions in front of this pending creation's (see Context).
	bool takeOverActions(Transaction* transaction);

	const Path& getInstancePath() const { return m_instancePath; }

private:
	Ref<Context> m_context;
	Path m_instancePath;
	Ref<Transaction> m_transaction;
	std::wstring m_transactionName;
	//! The creation transaction is open and has not reached the disk yet.
	bool m_creationPending = false;
	//! The path under which the pending creation is listed in the context.
	std::wstring m_pendingPath;

	void endPendingCreation();

	//! The meta file's object; null when it cannot be read or leads out of the database folder.
	Ref<LocalInstanceMeta> readMeta();
};

}
