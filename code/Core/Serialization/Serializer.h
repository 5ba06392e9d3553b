#pragma once

#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

class OutputStream;
class StringOutputStream;

/*! Base of the serializers: keeps the stack of objects being serialized with their versions,
 * and reads or writes a whole graph as its top-level member "object".
 */
class Serializer : public ISerializer
{
	KORVANE_RTTI_CLASS;

public:
	/*! Objects nest no deeper than this: every level costs stack, and damaged data could
	 * otherwise nest objects until the stack runs out.
	 */
	static constexpr uint32_t MaxObjectDepth = 1000;

	int32_t getVersion() const override;

	ISerializable* getCurrentObject() const override;

	ISerializable* getOuterObject() const override;

	//! Serializes the object with `version` on top of the stack; false for null.
	bool serializeObject(ISerializable* object, int32_t version);

	//! Writes the object (null allowed) as the top-level member "object"; false unless writing.
	bool writeObject(ISerializable* object);

	//! Reads the top-level member "object"; empty unless reading or when reading fails.
	Ref<ISerializable> readObject();

	/*! Reads the top-level member "object" only when it is of `allowedType` (or derived from
	 * it): data that names another type fails before anything is made from it.
	 */
	Ref<ISerializable> readObject(const TypeInfo& allowedType);

	/*! While quiet, the serializer's error lines are kept instead of written to the error log,
	 * for a caller that reports the failure in its own words.
	 */
	void setQuiet(bool quiet) { m_quiet = quiet; }

	//! The error lines kept while quiet, in order; empty when there were none.
	std::wstring getKeptErrors() const;

protected:
	//! Where an error line goes: the error log, or the kept lines while quiet.
	OutputStream& errorLog() const;

	/*! Whether an object of `type` read from data may go into the member: it must be
	 * serializable and of the member's type; writes the error line when not.
	 */
	bool acceptType(const ObjectRefMember<void>& m, const TypeInfo& type) const;

private:
	struct Entry
	{
		ISerializable* object;
		int32_t version;
	};

	std::vector<Entry> m_stack;
	bool m_quiet = false;
	mutable Ref<StringOutputStream> m_keptErrors;
};

}
