/*
 * Runs whole graphs through the derived serializer's object-reference operator and tracks the
 * objects being visited. serializeObject pushes an object with its version, lets it pass its
 * members and pops it again; the version and object getters look at the two ends of that stack.
 * Error lines go through errorLog, which picks the log or the kept text.
 */
#include "Core/Io/StringOutputStream.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/Serializer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Serializer", Serializer, ISerializer)

int32_t Serializer::getVersion() const
{
	return m_stack.empty() ? 0 : m_stack.back().version;
}

ISerializable* Serializer::getCurrentObject() const
{
	return m_stack.empty() ? nullptr : m_stack.back().object;
}

ISerializable* Serializer::getOuterObject() const
{
	return m_stack.empty() ? nullptr : m_stack.front().object;
}

bool Serializer::serializeObject(ISerializable* object, int32_t version)
{
	if (!object)
		return false;
	// Checked before the push: with 1000 objects on the stack, the next one is refused and its
	// serialize is not called.
	if (m_stack.size() >= MaxObjectDepth)
	{
		errorLog() << L"Unable to serialize \"" << object->getTypeInfo().getName() << L"\"; objects nested deeper than " << MaxObjectDepth << Endl;
		return false;
	}
	m_stack.push_back({ object, version });
	const bool result = object->serialize(*this);
	m_stack.pop_back();
	return result;
}

bool Serializer::writeObject(ISerializable* object)
{
	if (getDirection() != Direction::Write)
		return false;
	Object* pointer = object;
	return *this >> ObjectRefMember<>(L"object", pointer, nullptr);
}

Ref<ISerializable> Serializer::readObject()
{
	if (getDirection() != Direction::Read)
		return nullptr;
	Object* pointer = nullptr;
	// The null type lets the member take any serializable class.
	if (!(*this >> ObjectRefMember<>(L"object", pointer, nullptr)))
		return nullptr;
	return checkedCast<ISerializable>(pointer);
}

Ref<ISerializable> Serializer::readObject(const TypeInfo& allowedType)
{
	if (getDirection() != Direction::Read)
		return nullptr;
	Object* pointer = nullptr;
	if (!(*this >> ObjectRefMember<>(L"object", pointer, &allowedType)))
		return nullptr;
	return checkedCast<ISerializable>(pointer);
}

std::wstring Serializer::getKeptErrors() const
{
	return m_keptErrors ? m_keptErrors->str() : std::wstring();
}

OutputStream& Serializer::errorLog() const
{
	if (!m_quiet)
		return log::error;
	// Made on the first quiet error and then reused, so lines add up in order.
	if (!m_keptErrors)
		m_keptErrors = new StringOutputStream();
	return *m_keptErrors;
}

bool Serializer::acceptType(const ObjectRefMember<void>& m, const TypeInfo& type) const
{
	const TypeInfo* required = m.getType();
	// A type that is not serializable fails whatever the member asks for, and the error line then
	// names ISerializable as the missing type.
	if (!isTypeOf(type, ISerializable::getClassTypeInfo()))
		required = &ISerializable::getClassTypeInfo();
	else if (!required || isTypeOf(type, *required))
		return true;
	errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; type \"" << type.getName() << L"\" is not of type \"" << required->getName() << L"\"" << Endl;
	return false;
}

}
