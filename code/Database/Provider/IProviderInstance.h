#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

/*! One instance of a provider's store: name, GUID, primary type, one serialized object and
 * named data streams. Changes (setName, setGuid, remove, writeObject, writeData) belong inside
 * a transaction; a provider without transactions applies them at once and answers true to the
 * three transaction calls.
 */
class IProviderInstance : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Type name of the stored object.
	virtual std::wstring getPrimaryTypeName() = 0;

	//! False when a transaction is already open here or the instance cannot be taken.
	virtual bool openTransaction() = 0;

	//! Makes the changes so far permanent; the transaction stays open.
	virtual bool commitTransaction() = 0;

	//! Ends the transaction, dropping changes that were not committed.
	virtual bool closeTransaction() = 0;

	virtual std::wstring getName() = 0;

	virtual bool setName(const std::wstring& name) = 0;

	virtual Guid getGuid() = 0;

	virtual bool setGuid(const Guid& guid) = 0;

	//! Deletes the instance with its object and data streams.
	virtual bool remove() = 0;

	/*! A readable stream at the start of the stored object, and the type record of the
	 * serializer that reads it; null when there is no object or it cannot be read.
	 */
	virtual Ref<IStream> readObject(const TypeInfo*& outSerializerType) = 0;

	/*! A writable stream that replaces the stored object; `primaryTypeName` becomes the
	 * instance's primary type. `outSerializerType` names the serializer that must write it.
	 */
	virtual Ref<IStream> writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType) = 0;

	//! Fills the vector with the names of the data streams; returns their number.
	virtual uint32_t getDataNames(std::vector<std::wstring>& outDataNames) = 0;

	//! Null when the stream does not exist.
	virtual Ref<IStream> readData(const std::wstring& dataName) = 0;

	//! Creates or replaces the named data stream.
	virtual Ref<IStream> writeData(const std::wstring& dataName) = 0;
};

}
